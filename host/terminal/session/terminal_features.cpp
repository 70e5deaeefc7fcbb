#include "host/terminal/session/terminal_features.hpp"

#include <cstring>

#include "host/common/shown_text.hpp"
#include "host/terminal/session/terminfo.hpp"

namespace kav::terminal {

namespace {

bool starts_with(const char* text, const char* prefix) {
    return text != nullptr && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

TerminalFeatures detect_features(const char* term, const char* colorterm, bool multiplexer) {
    TerminalFeatures features;
    const bool linux_console = starts_with(term, "linux");
    // The Linux console takes neither DECSCUSR nor its space intermediate:
    // it would print the final letter.
    features.cursor_shape = !linux_console;
    features.sixel_colours = sixel_colours_of_term(term);
    if (!multiplexer && colorterm != nullptr &&
        (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0)) {
        features.colours = ColourMode::truecolor;
        return features;
    }
    const std::optional<TerminfoEntry> entry = terminfo_entry(term);
    if (entry && entry->direct_colour) {
        features.colours = ColourMode::truecolor;
        return features;
    }
    std::optional<int> colours = entry ? entry->colours : std::nullopt;
    if (!colours && term != nullptr) {
        // No terminfo entry: judge by the name.
        if (std::strstr(term, "256color") != nullptr) {
            colours = 256;
        } else if (multiplexer || linux_console || starts_with(term, "vt") ||
                   starts_with(term, "dumb")) {
            colours = 8;
        } else {
            colours = 16;
        }
    }
    const int n = colours.value_or(8);
    features.colours = n >= 256  ? ColourMode::indexed256
                       : n >= 16 ? ColourMode::ansi16
                                 : ColourMode::ansi8;
    return features;
}

std::string enter_bytes(const TerminalFeatures& features) {
    if (features.plain_text) return {};
    std::string bytes =
        "\x1b[?1049h"  // the alternate screen, the cursor saved
        "\x1b[?7l"     // no line wrap at the right margin
        "\x1b[?25l"    // cursor hidden
        "\x1b[0m\x1b[H\x1b[2J";
    bytes += mode_bytes(features);
    return bytes;
}

std::string mode_bytes(const TerminalFeatures& features, const TerminalFeatures& before) {
    std::string bytes;
    if (features.plain_text) return bytes;
    // The kitty keyboard protocol's own stack of flags, one for each screen:
    // pushed here on the alternate screen, popped before leaving it.
    if (features.kitty_keyboard && !before.kitty_keyboard) bytes += "\x1b[>1u";
    if (!features.kitty_keyboard && before.kitty_keyboard) bytes += "\x1b[<u";
    if (features.pc_palette && !before.pc_palette) bytes += pc_palette_bytes();
    if (!features.pc_palette && before.pc_palette) bytes += palette_restore_bytes(before);
    return bytes;
}

std::string restore_bytes(const TerminalFeatures& features) {
    if (features.plain_text) return {};
    std::string bytes =
        "\x18"         // cancels a sequence cut off by a signal
        "\x1b[?2026l"  // ends a frame cut off by a signal
        "\x1b[0m"
        // A blank alternate screen with the cursor at the top: a terminal
        // that was resized meanwhile (tmux) may otherwise carry lines of the
        // game's picture over into the normal screen it restores.
        "\x1b[H\x1b[2J";
    if (features.cursor_shape) bytes += "\x1b[0 q";                     // the user's cursor shape
    if (features.kitty_images) bytes += "\x1b_Ga=d,d=A,q=2\x1b\\";      // every image gone
    if (features.kitty_keyboard) bytes += "\x1b[<u";                    // the keys as they were
    if (features.pc_palette) bytes += palette_restore_bytes(features);  // the terminal's colours
    bytes +=
        "\x1b[?7h"
        "\x1b[?25h"
        "\x1b[?1049l";  // back to the normal screen, the cursor where it was
    return bytes;
}

std::optional<std::string> unsupported_terminal(const char* term) {
    if (term == nullptr || *term == '\0')
        return "TERM is not set; the game needs a cursor it can move";
    const std::optional<TerminfoEntry> entry = terminfo_entry(term);
    const bool addressable = entry ? entry->cursor_addressing : std::strcmp(term, "dumb") != 0;
    if (addressable) return std::nullopt;
    return "TERM=" + host::shown_text(term) + " cannot move the cursor; the game needs that";
}

}  // namespace kav::terminal
