/*
 * Turns a picture made of cells into the escape sequences that update a terminal from the picture
 * drawn before. The encoder keeps the last frame and what it knows of the terminal's cursor and
 * colours; drawing compares cell by cell, writes moves and colours only where this state differs,
 * then places or hides the cursor and stores the frame. State that is unknown counts as different,
 * so it is written again. Free functions map PC colours to terminal ones and set or restore the
 * palette.
 */
#include "host/terminal/drawing/frame_encoder.hpp"

#include <algorithm>

#include "host/common/cp437.hpp"
#include "host/common/palette.hpp"

namespace kav::terminal {

namespace {

constexpr char32_t full_block = U'\u2588';

/// The ANSI colour number (0-7) of a PC colour's dark form: the PC counts
/// blue, green, red in bits 0-2, ANSI red, green, blue.
constexpr int ansi_of_pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

/// DECSCUSR styles: a blinking underline for overwrite, a blinking block for
/// insert, as a PC cursor grows from its bottom line to half the cell.
constexpr int style_overwrite = 3;
constexpr int style_insert = 1;

void append_number(std::string& out, int value) {
    out += std::to_string(value);
}

}  // namespace

// PC colour 12 has low bits 4, which map to 1, and is bright, so it gives 9. Values from 16 up
// keep only their low three bits.
int ansi_index(std::uint8_t pc_colour) {
    return ansi_of_pc[pc_colour & 7] + (pc_colour >= 8 && pc_colour < 16 ? 8 : 0);
}

std::string pc_palette_bytes() {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t colour = 0; colour < 16; ++colour) {
        out += "\x1b]4;";
        append_number(out, ansi_index(colour));
        out += ";rgb:";
        for (int shift : {16, 8, 0}) {
            const std::uint32_t value = (host::pc_colour(colour) >> shift) & 0xFF;
            out += digits[value >> 4];
            out += digits[value & 15];
            if (shift != 0) out += '/';
        }
        out += "\x1b\\";
    }
    return out;
}

std::string palette_restore_bytes(const TerminalFeatures& features) {
    // The reset comes first: sent after the single colours, it would undo them again on terminals
    // that take it.
    std::string out = "\x1b]104\x1b\\";
    for (int index = 0; index < 16; ++index) {
        const std::string& said = features.palette_at_start[static_cast<std::size_t>(index)];
        if (said.empty()) continue;
        out += "\x1b]4;";
        append_number(out, index);
        out += ';';
        out += said;
        out += "\x1b\\";
    }
    return out;
}

// Inverts `ansi_index` by search; each index from 0 to 15 has exactly one PC colour, and an index
// outside that range gives 0.
std::uint32_t pc_colour_at_ansi(int index) {
    for (std::uint8_t colour = 0; colour < 16; ++colour)
        if (ansi_index(colour) == index) return host::pc_colour(colour);
    return 0;
}

// Takes the smallest squared distance over red, green and blue. On a tie the earlier entry stays,
// so the cube wins over the greys.
std::uint8_t nearest_256(std::uint8_t colour) {
    const std::uint32_t rgb = host::pc_colour(colour);
    const int r = static_cast<int>(rgb >> 16) & 0xFF;
    const int g = static_cast<int>(rgb >> 8) & 0xFF;
    const int b = static_cast<int>(rgb) & 0xFF;
    static constexpr int levels[6] = {0, 95, 135, 175, 215, 255};
    int best = 16;
    long best_distance = -1;
    auto consider = [&](int index, int cr, int cg, int cb) {
        const long d = static_cast<long>(r - cr) * (r - cr) + static_cast<long>(g - cg) * (g - cg) +
                       static_cast<long>(b - cb) * (b - cb);
        if (best_distance < 0 || d < best_distance) {
            best_distance = d;
            best = index;
        }
    };
    // Red steps every 36 entries, green every 6, blue every one: levels 175, 0, 0 are i = 108,
    // entry 124.
    for (int i = 0; i < 216; ++i)
        consider(16 + i, levels[i / 36], levels[i / 6 % 6], levels[i % 6]);
    for (int i = 0; i < 24; ++i) consider(232 + i, 8 + 10 * i, 8 + 10 * i, 8 + 10 * i);
    return static_cast<std::uint8_t>(best);
}

void FrameEncoder::invalidate() {
    valid_ = false;
    x_.reset();
    y_.reset();
    fg_.reset();
    bg_.reset();
    cursor_shown_.reset();
    cursor_style_.reset();
}

// Clips the rectangle to the stored frame. Without a valid frame there is nothing to mark, as the
// next one is drawn whole anyway.
void FrameEncoder::forget(int x, int y, int width, int height) {
    if (!valid_) return;
    for (int row = std::max(y, 0); row < std::min(y + height, shown_.height); ++row)
        for (int column = std::max(x, 0); column < std::min(x + width, shown_.width); ++column)
            shown_.at(column, row).glyph = U'\0';  // no cell drawn looks so
}

void FrameEncoder::terminal_reset() {
    invalidate();
    // Set after `invalidate`, which clears it: the cursor is known to be hidden, so the next frame
    // need not hide it again.
    cursor_shown_ = false;
}

// On a known row a move to the right is relative: from column 5 to 8 it writes 3 and `C`, and a
// step of one drops the number. Moves to the left, to another row or from an unknown place are
// absolute.
void FrameEncoder::move_to(std::string& out, int x, int y) {
    if (x_ && y_ && *y_ == y) {
        if (*x_ == x) return;
        if (x > *x_) {
            const int n = x - *x_;
            out += "\x1b[";
            if (n > 1) append_number(out, n);
            out += 'C';
            x_ = x;
            return;
        }
    }
    out += "\x1b[";
    // The sequence counts from 1 and missing numbers mean 1, so the top left corner needs none and
    // column 0 needs only the row.
    if (y != 0 || x != 0) append_number(out, y + 1);
    if (x != 0) {
        out += ';';
        append_number(out, x + 1);
    }
    out += 'H';
    x_ = x;
    y_ = y;
}

// Writes only the parameters; `set_colours` puts the start and the final `m` around them.
void FrameEncoder::append_colour(std::string& out, std::uint8_t colour, bool background) {
    const bool bright = colour >= 8;
    switch (features_.colours) {
        case ColourMode::ansi8:
            // Bold stands for brightness, so a dark foreground has to switch it off with 22. A
            // bright background falls back to its dark form.
            if (!background) out += bright ? "1;" : "22;";
            out += background ? '4' : '3';
            append_number(out, ansi_of_pc[colour & 7]);
            break;
        case ColourMode::ansi16:
            if (bright) {
                out += background ? "10" : "9";
            } else {
                out += background ? '4' : '3';
            }
            append_number(out, ansi_of_pc[colour & 7]);
            break;
        case ColourMode::indexed256:
            out += background ? "48;5;" : "38;5;";
            append_number(out, nearest_256(colour));
            break;
        case ColourMode::truecolor: {
            const std::uint32_t rgb = host::pc_colour(colour);
            out += background ? "48;2;" : "38;2;";
            append_number(out, static_cast<int>(rgb >> 16) & 0xFF);
            out += ';';
            append_number(out, static_cast<int>(rgb >> 8) & 0xFF);
            out += ';';
            append_number(out, static_cast<int>(rgb) & 0xFF);
            break;
        }
    }
}

// A colour that the glyph doesn't show is neither written nor recorded, so `fg_` and `bg_` keep
// what the terminal really has.
void FrameEncoder::set_colours(std::string& out, const TermCell& cell) {
    // A blank shows no foreground, a full block no background.
    const bool need_fg = cell.glyph != U' ' && fg_ != cell.fg;
    const bool need_bg = cell.glyph != full_block && bg_ != cell.bg;
    if (!need_fg && !need_bg) return;
    out += "\x1b[";
    if (need_fg) {
        append_colour(out, cell.fg, false);
        fg_ = cell.fg;
    }
    if (need_bg) {
        if (need_fg) out += ';';
        append_colour(out, cell.bg, true);
        bg_ = cell.bg;
    }
    out += 'm';
}

std::string FrameEncoder::encode(const Frame& next) {
    return synchronized(draw(next), features_);
}

std::string synchronized(std::string body, const TerminalFeatures& features) {
    if (body.empty() || !features.synchronized_output) return body;
    return "\x1b[?2026h" + body + "\x1b[?2026l";
}

std::string FrameEncoder::draw(const Frame& next) {
    // When the sizes differ this must be true, as the stored frame can't then be indexed by the
    // new one's coordinates.
    const bool whole = !valid_ || shown_.width != next.width || shown_.height != next.height;
    std::string body;
    bool hidden_for_drawing = false;
    for (int y = 0; y < next.height; ++y) {
        for (int x = 0; x < next.width; ++x) {
            if (!whole && shown_.at(x, y) == next.at(x, y)) continue;
            // A full block the charset lacks is a blank on its colour.
            const TermCell cell = next.at(x, y).glyph == full_block && !glyphs_.has(full_block)
                                      ? make_cell(U' ', next.at(x, y).fg, next.at(x, y).fg)
                                      : next.at(x, y);
            // An unknown cursor state also passes this test, so the cursor is hidden before the
            // first changed cell.
            if (!hidden_for_drawing && cursor_shown_ != false) {
                // The cursor would flicker across the screen while it is drawn.
                body += "\x1b[?25l";
                cursor_shown_ = false;
            }
            hidden_for_drawing = true;
            move_to(body, x, y);
            set_colours(body, cell);
            glyphs_.append(body, cell.glyph);
            // Writing a glyph moves the cursor one column on, so a changed neighbour to the right
            // needs no move.
            if (x + 1 < next.width) {
                x_ = x + 1;
            } else {
                x_.reset();  // at the right margin the terminals disagree
            }
        }
    }
    // A cursor outside the frame is treated as hidden.
    if (next.cursor_visible && next.cursor_x >= 0 && next.cursor_x < next.width &&
        next.cursor_y >= 0 && next.cursor_y < next.height) {
        const int style = next.cursor_insert ? style_insert : style_overwrite;
        if (features_.cursor_shape && cursor_style_ != style) {
            body += "\x1b[";
            append_number(body, style);
            body += " q";
            cursor_style_ = style;
        }
        // Comes after the cells, which leave the cursor behind the last one drawn, and before the
        // cursor is shown, so that it appears in its place.
        move_to(body, next.cursor_x, next.cursor_y);
        if (cursor_shown_ != true) {
            body += "\x1b[?25h";
            cursor_shown_ = true;
        }
    } else if (cursor_shown_ != false) {
        body += "\x1b[?25l";
        cursor_shown_ = false;
    }
    // Stores the frame as given, not the blanks put in for full blocks; those would differ from
    // the same frame next time and be drawn again. The bytes count as shown from here on, so a
    // caller that drops them has to call `invalidate`.
    shown_ = next;
    valid_ = true;
    return body;
}

}  // namespace kav::terminal
