/*
 * Settles how the program draws on a terminal and reads its keys, weighing what the environment
 * forces, what the terminal answered and what was guessed beforehand. The functions keep no state
 * and do no input or output: each works from its arguments alone. The PC's palette takes two
 * passes: `palette_worth_trying` judges the first answers, `palette_trial` gives the modes to set,
 * and `choose_modes` keeps the palette once the answers also hold the colours read back. Settings
 * that are not understood stay empty, so the answers and the guess decide as if nothing had been
 * forced.
 */
#include "host/terminal/asking/terminal_modes.hpp"

#include <cstring>
#include <string>
#include <string_view>

#include "host/common/shown_text.hpp"

namespace kav::terminal {

namespace {

// An exact match, case included; neither pointer may be null, so callers test for that first.
bool is(const char* value, const char* word) {
    return std::strcmp(value, word) == 0;
}

void unknown(ForcedModes& forced, const char* name, const char* value, const char* choices) {
    forced.problems.push_back(std::string(name) + "=" + host::shown_text(value) +
                              " is not one of " + choices + "; ignored");
}

// Null matches nothing, so an unset TERM can be passed as it is.
bool starts_with(const char* text, const char* prefix) {
    return text != nullptr && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

// The three settings are read independently: a bad value in one leaves the others in force. Unset
// and empty mean the same, and neither is reported as a problem.
ForcedModes forced_modes(const char* graphics, const char* keys, const char* colours) {
    ForcedModes forced;
    if (graphics != nullptr && *graphics != '\0') {
        if (is(graphics, "sixel")) {
            forced.graphics = ImageProtocol::sixel;
        } else if (is(graphics, "kitty")) {
            forced.graphics = ImageProtocol::kitty;
        } else if (is(graphics, "cells")) {
            // A value of `none` differs from an empty optional: it stops `choose_modes` from
            // looking at the answers.
            forced.graphics = ImageProtocol::none;
        } else {
            unknown(forced, "KAVALORIUM_GRAPHICS", graphics, "sixel, kitty, cells");
        }
    }
    if (keys != nullptr && *keys != '\0') {
        if (is(keys, "kitty")) {
            forced.kitty_keyboard = true;
        } else if (is(keys, "legacy")) {
            forced.kitty_keyboard = false;
        } else {
            unknown(forced, "KAVALORIUM_KEYS", keys, "kitty, legacy");
        }
    }
    if (colours != nullptr && *colours != '\0') {
        if (is(colours, "24bit")) {
            forced.colours = ColourMode::truecolor;
            forced.palette = false;
        } else if (is(colours, "palette")) {
            // `palette` and `16` share this colour mode; the flag alone tells them apart.
            forced.colours = ColourMode::ansi16;
            forced.palette = true;
        } else if (is(colours, "256")) {
            forced.colours = ColourMode::indexed256;
            forced.palette = false;
        } else if (is(colours, "16")) {
            forced.colours = ColourMode::ansi16;
            forced.palette = false;
        } else if (is(colours, "8")) {
            forced.colours = ColourMode::ansi8;
            forced.palette = false;
        } else {
            unknown(forced, "KAVALORIUM_COLOURS", colours, "24bit, palette, 256, 16, 8");
        }
    }
    return forced;
}

TerminalModes choose_modes(const TerminalAnswers& answers, const TerminalFeatures& guessed,
                           const ForcedModes& forced, bool multiplexer) {
    TerminalModes modes;
    modes.features = guessed;
    // A forced protocol holds inside a multiplexer too, where the answers would not be looked at.
    if (forced.graphics) {
        modes.images = *forced.graphics;
    } else if (!multiplexer) {
        // Sixel where there are both: its images need no answers of their
        // own and the terminals that have both draw it the same.
        if (answers.sixel) {
            modes.images = ImageProtocol::sixel;
        } else if (answers.kitty_graphics) {
            modes.images = ImageProtocol::kitty;
        }
    }
    if (modes.images == ImageProtocol::sixel) {
        // The limits come from the sixel geometry answer, so they stay 0 for kitty images.
        modes.image_max_width = answers.sixel_max_width.value_or(0);
        modes.image_max_height = answers.sixel_max_height.value_or(0);
    }
    TerminalFeatures& f = modes.features;
    f.kitty_images = modes.images == ImageProtocol::kitty;
    // An answer of 0 flags still counts, since it shows that the terminal knows the protocol.
    f.kitty_keyboard = forced.kitty_keyboard.value_or(answers.kitty_keyboard.has_value());
    f.palette_at_start = answers.palette_said;
    if (const auto sixel_colours = sixel_colours_of_version(answers.version))
        f.sixel_colours = *sixel_colours;
    // The order matters: a forced mode comes first and skips the read-back check, then 24-bit
    // colour, then the palette. Where none applies, the guessed colours stand.
    if (forced.colours) {
        f.colours = *forced.colours;
        f.pc_palette = forced.palette.value_or(false);
    } else if ((!multiplexer && answers.shows_truecolor()) ||
               guessed.colours == ColourMode::truecolor) {
        f.colours = ColourMode::truecolor;
        f.pc_palette = false;
    } else if (palette_read_back_right(answers)) {
        // The terminal's own 16 colours become the PC's, and are used even
        // where the 256-colour cube has colours near them, or where the
        // terminfo entry counts only 8.
        f.pc_palette = true;
        f.colours = ColourMode::ansi16;
    }
    // A terminal that takes a byte a character in a locale of UTF-8: the
    // locale says nothing of its charset, so look-alikes in ASCII.
    if (f.charset.empty() && answers.takes_bytes()) f.charset = "ASCII";
    return modes;
}

std::string describe_modes(const TerminalModes& modes) {
    const TerminalFeatures& f = modes.features;
    std::string text = "graphics=";
    text += modes.images == ImageProtocol::sixel   ? "sixel"
            : modes.images == ImageProtocol::kitty ? "kitty"
                                                   : "cells";
    text += f.kitty_keyboard ? " keys=kitty" : " keys=legacy";
    text += " colours=";
    // The palette is tested first because its colour mode is `ansi16`, which would otherwise be
    // described as `16`.
    text += f.pc_palette                          ? "palette"
            : f.colours == ColourMode::truecolor  ? "24bit"
            : f.colours == ColourMode::indexed256 ? "256"
            : f.colours == ColourMode::ansi16     ? "16"
                                                  : "8";
    if (!f.charset.empty()) text += " charset=" + f.charset;
    return text;
}

bool palette_worth_trying(const TerminalAnswers& answers, const TerminalFeatures& guessed,
                          const ForcedModes& forced) {
    return answers.palette_known() && !answers.shows_truecolor() &&
           guessed.colours != ColourMode::truecolor && !forced.colours;
}

TerminalModes palette_trial(const TerminalModes& modes) {
    TerminalModes trial = modes;
    trial.features.pc_palette = true;
    trial.features.colours = ColourMode::ansi16;
    return trial;
}

bool palette_read_back_right(const TerminalAnswers& answers) {
    // The match must be exact. A colour never read back is an empty optional and equals no colour,
    // so one missing answer fails the whole palette.
    for (int index = 0; index < 16; ++index)
        if (answers.palette_read_back[static_cast<std::size_t>(index)] != pc_colour_at_ansi(index))
            return false;
    return true;
}

bool in_multiplexer(const char* term, const char* tmux, const char* sty) {
    // One sign is enough; TERM is matched by its start, so `screen-256color` counts.
    return (tmux != nullptr && *tmux != '\0') || (sty != nullptr && *sty != '\0') ||
           starts_with(term, "tmux") || starts_with(term, "screen");
}

CellGeometry cell_geometry(int columns, int rows, int pixel_width, int pixel_height,
                           const TerminalAnswers& answers) {
    CellGeometry geometry{columns, rows, 0, 0};
    // Keeps the divisions below from dividing by zero.
    if (columns <= 0 || rows <= 0) return geometry;
    // Both sizes must be known, or the answer is used instead. 804 pixels over 80 columns give
    // cells 10 wide, the 4 left over being dropped.
    if (pixel_width > 0 && pixel_height > 0) {
        // Some terminals count a border of a few pixels in: the whole cells
        // are what is left after it.
        geometry.cell_width = pixel_width / columns;
        geometry.cell_height = pixel_height / rows;
    } else if (answers.cell_width && answers.cell_height) {
        geometry.cell_width = *answers.cell_width;
        geometry.cell_height = *answers.cell_height;
    }
    return geometry;
}

}  // namespace kav::terminal
