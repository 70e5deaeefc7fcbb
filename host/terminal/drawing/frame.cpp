#include "host/terminal/drawing/frame.hpp"

#include <algorithm>
#include <string>

#include "console/glyphs.hpp"
#include "host/common/cp437.hpp"

namespace kav::terminal {

using host::cp437_to_unicode;

namespace {

constexpr char32_t full_block = U'\u2588';
constexpr char32_t upper_half = U'\u2580';
constexpr char32_t light_horizontal = U'\u2500';
constexpr char32_t double_horizontal = U'\u2550';

/// Quadrant blocks by mask: bit 0 top left, 1 top right, 2 bottom left,
/// 3 bottom right.
constexpr char32_t quadrants[16] = {
    U' ',      U'\u2598', U'\u259D', U'\u2580', U'\u2596', U'\u258C', U'\u259E', U'\u259B',
    U'\u2597', U'\u259A', U'\u2590', U'\u259C', U'\u2584', U'\u2599', U'\u259F', U'\u2588',
};

/// A blank frame of the terminal's size in `colour`.
Frame blank_frame(int width, int height, std::uint8_t colour) {
    Frame frame;
    frame.width = std::max(width, 0);
    frame.height = std::max(height, 0);
    frame.cells.assign(static_cast<std::size_t>(frame.width) * frame.height,
                       make_cell(U' ', colour, colour));
    return frame;
}

Cell snapshot_cell(const Snapshot& snapshot, int row, int column) {
    const std::size_t index = static_cast<std::size_t>(row - 1) * snapshot.width + (column - 1);
    return index < snapshot.cells.size() ? snapshot.cells[index] : Cell{};
}

std::uint8_t pixel(const Snapshot& snapshot, int x, int y) {
    const std::size_t index = static_cast<std::size_t>(y) * graphics_width + x;
    return index < snapshot.pixels.size() ? snapshot.pixels[index] & 3 : 0;
}

bool text_intact(const Snapshot& snapshot, int row, int column) {
    const std::size_t index = static_cast<std::size_t>(row - 1) * 40 + (column - 1);
    return index < snapshot.text_intact.size() && snapshot.text_intact[index];
}

/// Whether the pixel at (x, y) is other than the character printed in its
/// text cell put there: drawn over it (or over the blank of a cell with no
/// character).
bool drawn_over_text(const Snapshot& snapshot, int x, int y) {
    const int row = y / 8 + 1;
    const int column = x / 8 + 1;
    const Glyph& glyph = glyph_table()[snapshot_cell(snapshot, row, column).character];
    const std::uint8_t printed = (glyph[y % 8] & (0x80 >> (x % 8))) ? 3 : 0;
    return pixel(snapshot, x, y) != printed;
}

/// The colour a block of pixels shows when it is drawn as one: the colour
/// that covers most of it apart from the background, so that a line one
/// pixel wide still shows in a block four pixels wide; the background when
/// there is nothing else. What was drawn over a character (a horse running
/// over a letter) comes first, as it covers the letter on the screen:
/// among the pixels drawn over it, when there are any. Between equal counts
/// the higher colour number wins.
std::uint8_t block_colour(const Snapshot& snapshot, int x0, int y0, int w, int h) {
    const auto& palette = snapshot.palette;
    const std::uint8_t background = palette[0] & 15;
    int counts[4] = {};
    int drawn[4] = {};
    bool any_drawn = false;
    for (int y = y0; y < y0 + h; ++y) {
        for (int x = x0; x < x0 + w; ++x) {
            const std::uint8_t p = pixel(snapshot, x, y);
            ++counts[p];
            if ((palette[p] & 15) != background && drawn_over_text(snapshot, x, y)) {
                ++drawn[p];
                any_drawn = true;
            }
        }
    }
    int by_colour[16] = {};
    for (int n = 0; n < 4; ++n) by_colour[palette[n] & 15] += any_drawn ? drawn[n] : counts[n];
    int best = -1;
    for (int n = 3; n >= 0; --n) {
        const int colour = palette[n] & 15;
        if (colour == background || by_colour[colour] == 0) continue;
        if (best < 0 || by_colour[colour] > by_colour[best]) best = colour;
    }
    return best < 0 ? background : static_cast<std::uint8_t>(best);
}

/// One terminal cell from the colours of its four quadrants (top left, top
/// right, bottom left, bottom right). The background is the screen's when it
/// is among them; a third colour is shown as the cell's foreground.
TermCell quadrant_cell(const std::uint8_t (&q)[4], std::uint8_t screen_background) {
    auto count = [&q](std::uint8_t colour) {
        return static_cast<int>(std::count(std::begin(q), std::end(q), colour));
    };
    std::uint8_t bg = q[0];
    if (count(screen_background) > 0) {
        bg = screen_background;
    } else {
        for (std::uint8_t colour : q)
            if (count(colour) > count(bg)) bg = colour;
    }
    int fg = -1;
    for (std::uint8_t colour : q)
        if (colour != bg && (fg < 0 || count(colour) > count(static_cast<std::uint8_t>(fg))))
            fg = colour;
    int mask = 0;
    for (int i = 0; i < 4; ++i)
        if (q[i] != bg) mask |= 1 << i;
    return make_cell(quadrants[mask], static_cast<std::uint8_t>(fg < 0 ? bg : fg), bg);
}

void compose_text(const Snapshot& snapshot, bool doubled, bool blink_on, Frame& frame) {
    const int columns = snapshot.width * (doubled ? 2 : 1);
    const int x0 = (frame.width - columns) / 2;
    const int y0 = (frame.height - screen_rows) / 2;
    const auto& glyphs = cp437_to_unicode();
    for (int row = 1; row <= screen_rows; ++row) {
        for (int column = 1; column <= snapshot.width; ++column) {
            const Cell cell = snapshot_cell(snapshot, row, column);
            const std::uint8_t fg = cell.foreground();
            const std::uint8_t bg = cell.background();
            auto [first, second] =
                doubled ? doubled_glyphs(cell.character) : std::pair{glyphs[cell.character], U' '};
            const TermCell shown = make_cell(first, fg, bg);
            const TermCell shown_second = make_cell(second, fg, bg);
            const bool visible = shown.glyph != U' ' || (doubled && shown_second.glyph != U' ');
            if (cell.blinks() && visible) {
                frame.blinking = true;
                if (!blink_on) first = second = U' ';
            }
            const int x = x0 + (column - 1) * (doubled ? 2 : 1);
            frame.at(x, y0 + row - 1) = make_cell(first, fg, bg);
            if (doubled) frame.at(x + 1, y0 + row - 1) = make_cell(second, fg, bg);
        }
    }
    if (snapshot.cursor_visible) {
        frame.cursor_visible = true;
        frame.cursor_insert = snapshot.insert_mode;
        frame.cursor_x =
            x0 + (std::clamp(snapshot.cursor_column, 1, snapshot.width) - 1) * (doubled ? 2 : 1);
        frame.cursor_y = y0 + std::clamp(snapshot.cursor_row, 1, screen_rows) - 1;
    }
}

/// 320 x 100 cells: the upper half block in the colour of the upper pixel on
/// the background of the lower one.
void compose_pixels(const Snapshot& snapshot, Frame& frame) {
    const int x0 = (frame.width - graphics_width) / 2;
    const int y0 = (frame.height - graphics_height / 2) / 2;
    for (int y = 0; y < graphics_height / 2; ++y) {
        for (int x = 0; x < graphics_width; ++x) {
            const std::uint8_t top = snapshot.palette[pixel(snapshot, x, 2 * y)] & 15;
            const std::uint8_t bottom = snapshot.palette[pixel(snapshot, x, 2 * y + 1)] & 15;
            frame.at(x0 + x, y0 + y) = make_cell(top == bottom ? U' ' : upper_half, top, bottom);
        }
    }
}

/// Each cell covers `scale` x 2`scale` pixels, drawn as four quadrants. At
/// scale 4 the text cells that hold only their character are shown as that
/// character, two terminal columns wide.
void compose_scaled(const Snapshot& snapshot, int scale, Frame& frame) {
    const int columns = graphics_width / scale;
    const int rows = graphics_height / (2 * scale);
    const int x0 = (frame.width - columns) / 2;
    const int y0 = (frame.height - rows) / 2;
    const std::uint8_t background = snapshot.palette[0] & 15;
    const int half = scale / 2;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            const int px = x * scale;
            const int py = y * 2 * scale;
            const std::uint8_t q[4] = {
                block_colour(snapshot, px, py, half, scale),
                block_colour(snapshot, px + half, py, half, scale),
                block_colour(snapshot, px, py + scale, half, scale),
                block_colour(snapshot, px + half, py + scale, half, scale),
            };
            frame.at(x0 + x, y0 + y) = quadrant_cell(q, background);
        }
    }
    if (scale != 4) return;
    const std::uint8_t text_colour = snapshot.palette[3] & 15;
    for (int row = 1; row <= screen_rows; ++row) {
        for (int column = 1; column <= 40; ++column) {
            if (!text_intact(snapshot, row, column)) continue;
            const auto [first, second] =
                doubled_glyphs(snapshot_cell(snapshot, row, column).character);
            const int x = x0 + 2 * (column - 1);
            frame.at(x, y0 + row - 1) = make_cell(first, text_colour, background);
            frame.at(x + 1, y0 + row - 1) = make_cell(second, text_colour, background);
        }
    }
}

std::u32string widen(const std::string& ascii) {
    return {ascii.begin(), ascii.end()};
}

/// The words of `text` in lines of at most `width` characters.
std::vector<std::u32string> wrap(const std::u32string& text, int width) {
    std::vector<std::u32string> lines;
    std::u32string line;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(U' ', start);
        if (end == std::u32string::npos) end = text.size();
        std::u32string word = text.substr(start, end - start);
        start = end + 1;
        while (static_cast<int>(word.size()) > width && width > 0) {
            if (!line.empty()) lines.push_back(std::move(line)), line.clear();
            lines.push_back(word.substr(0, width));
            word.erase(0, width);
        }
        if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > width)
            lines.push_back(std::move(line)), line.clear();
        if (!line.empty()) line += U' ';
        line += word;
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

void compose_too_small(const Snapshot& snapshot, Frame& frame) {
    const auto [need_w, need_h] = minimum_size(snapshot);
    const std::string need = std::to_string(need_w) + " x " + std::to_string(need_h);
    const std::string now = std::to_string(frame.width) + " x " + std::to_string(frame.height);
    std::vector<std::u32string> lines =
        wrap(U"Terminale troppo piccolo: servono almeno " + widen(need) + U" caratteri (ora " +
                 widen(now) + U").",
             frame.width);
    const std::vector<std::u32string> english = wrap(
        U"Terminal too small: " + widen(need) + U" needed (now " + widen(now) + U").", frame.width);
    // The keys typed meanwhile are dropped (see `KeyGate`): the player
    // is told so.
    const std::vector<std::u32string> keys =
        wrap(U"Finch\u00E9 non si vede il gioco, i tasti non contano.", frame.width);
    const std::vector<std::u32string> english_keys =
        wrap(U"Keys do nothing until the game shows.", frame.width);
    lines.insert(lines.end(), keys.begin(), keys.end());
    lines.push_back(U"");
    lines.insert(lines.end(), english.begin(), english.end());
    lines.insert(lines.end(), english_keys.begin(), english_keys.end());
    const int top = std::max(0, (frame.height - static_cast<int>(lines.size())) / 2);
    for (std::size_t i = 0; i < lines.size() && top + static_cast<int>(i) < frame.height; ++i) {
        const std::u32string& line = lines[i];
        const int left = std::max(0, (frame.width - static_cast<int>(line.size())) / 2);
        for (std::size_t k = 0; k < line.size() && left + static_cast<int>(k) < frame.width; ++k)
            frame.at(left + static_cast<int>(k), top + static_cast<int>(i)) =
                make_cell(line[k], 7, 0);
    }
}

}  // namespace

TermCell make_cell(char32_t glyph, std::uint8_t fg, std::uint8_t bg) {
    if (glyph == U' ' || glyph == U'\u00A0') return {U' ', bg, bg};
    if (glyph == full_block) return {full_block, fg, fg};
    return {glyph, fg, bg};
}

std::pair<char32_t, char32_t> doubled_glyphs(std::uint8_t code) {
    const char32_t glyph = cp437_to_unicode()[code];
    switch (code) {
        case 0xDD:  // left half block
            return {full_block, U' '};
        case 0xDE:  // right half block
            return {U' ', full_block};
        case 0xB0:
        case 0xB1:
        case 0xB2:
        case 0xDB:
        case 0xDC:
        case 0xDF:
            return {glyph, glyph};
        // A single horizontal stroke to the right edge.
        case 0xC0:
        case 0xC1:
        case 0xC2:
        case 0xC3:
        case 0xC4:
        case 0xC5:
        case 0xC7:
        case 0xD0:
        case 0xD2:
        case 0xD3:
        case 0xD6:
        case 0xD7:
        case 0xDA:
            return {glyph, light_horizontal};
        // A double one.
        case 0xC6:
        case 0xC8:
        case 0xC9:
        case 0xCA:
        case 0xCB:
        case 0xCC:
        case 0xCD:
        case 0xCE:
        case 0xCF:
        case 0xD1:
        case 0xD4:
        case 0xD5:
        case 0xD8:
            return {glyph, double_horizontal};
        default:
            return {glyph, U' '};
    }
}

std::pair<int, int> minimum_size(const Snapshot& snapshot) {
    if (!snapshot.graphics && snapshot.width == 40) return {40, screen_rows};
    return {80, screen_rows};
}

Layout choose_layout(const Snapshot& snapshot, int term_width, int term_height) {
    if (snapshot.graphics) {
        if (term_width >= graphics_width && term_height >= graphics_height / 2)
            return Layout::graphics_pixels;
        if (term_width >= 80 && term_height >= screen_rows) return Layout::graphics_quarter;
        return Layout::too_small;
    }
    if (term_height < screen_rows) return Layout::too_small;
    if (snapshot.width == 40) {
        if (term_width >= 80) return Layout::text_doubled;
        if (term_width >= 40) return Layout::text;
        return Layout::too_small;
    }
    return term_width >= 80 ? Layout::text : Layout::too_small;
}

Frame compose_frame(const Snapshot& snapshot, int term_width, int term_height, bool blink_on) {
    const Layout layout = choose_layout(snapshot, term_width, term_height);
    if (layout == Layout::too_small) {
        Frame frame = blank_frame(term_width, term_height, 0);
        compose_too_small(snapshot, frame);
        return frame;
    }
    Frame frame = blank_frame(term_width, term_height, snapshot.border & 15);
    switch (layout) {
        case Layout::text:
            compose_text(snapshot, false, blink_on, frame);
            break;
        case Layout::text_doubled:
            compose_text(snapshot, true, blink_on, frame);
            break;
        case Layout::graphics_pixels:
            compose_pixels(snapshot, frame);
            break;
        case Layout::graphics_quarter:
            compose_scaled(snapshot, 4, frame);
            break;
        case Layout::too_small:
            break;
    }
    return frame;
}

}  // namespace kav::terminal
