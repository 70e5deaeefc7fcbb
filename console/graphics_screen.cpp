/*
 * Keeps the picture as one colour number per pixel, with a separate palette that says what the
 * four numbers show. Points, lines and turtle paths all reach the pixels through `plot`, which
 * clips them and marks the text cell they touch as no longer intact. Written text goes straight to
 * the pixels of its cell, records the character and makes the cell intact again. Pen and drawing
 * colour carry over between drawing calls, so a path starts where the last one ended. Changes to
 * pixels, palette or cell records raise the revision; moving the pen alone does not.
 */
#include "console/graphics_screen.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "console/glyphs.hpp"

namespace kav {

namespace {

constexpr PenPoint centre{graphics_width / 2, graphics_height / 2};
// The same colours that `set_colours` gives for background 0 and an even palette.
constexpr std::array<std::uint8_t, 4> start_palette{0, 2, 4, 6};
constexpr int text_rows = screen_rows;
/// Pixel rows of the text window (text rows 1-24); row 25 never scrolls.
constexpr int window_pixel_rows = (text_rows - 1) * GraphicsScreen::cell_size;

/// One parsed turtle-path command: a move (u, d, l, r) by `count` pixels,
/// possibly blind, or a colour change.
struct PathCommand {
    char op = 0;  // 'u', 'd', 'l', 'r' or 'c'
    // For 'c' this holds the colour number instead of a distance.
    int count = 0;
    bool blind = false;
};

// Checked after each digit, so the number never passes 327679 and cannot overflow an int.
constexpr int max_path_number = std::numeric_limits<std::int16_t>::max();

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

/// Splits a path into commands; false when it holds anything else.
bool parse_path(const Bytes& path, std::vector<PathCommand>& commands) {
    // Stays set until the next move, also across a colour change: in "bc2r5" the move r5 is blind.
    bool blind_next = false;
    std::size_t i = 0;
    while (i < path.size()) {
        const char c = lower(path[i++]);
        if (is_blank(c)) continue;
        if (c == 'b') {
            blind_next = true;
            continue;
        }
        if (c != 'u' && c != 'd' && c != 'l' && c != 'r' && c != 'c') return false;
        bool has_digits = false;
        int number = 0;
        // Digits must follow the letter directly. "u 5" is refused: u becomes a move by 1, and the
        // 5 then stands where a command should.
        while (i < path.size() && is_digit(path[i])) {
            number = number * 10 + (path[i++] - '0');
            if (number > max_path_number) return false;
            has_digits = true;
        }
        if (c == 'c') {
            if (!has_digits) return false;
            // Larger colours are capped, not refused: "c7" selects 3.
            commands.push_back({'c', std::min(number, 3), false});
            continue;
        }
        // A missing count means 1, but an explicit 0 is kept: "r0" plots just the pen's own pixel.
        commands.push_back({c, has_digits ? number : 1, blind_next});
        blind_next = false;
    }
    return true;
}

/// Where a move takes the pen, in plain ints (so that it may be checked
/// against the 16-bit range before it is stored).
void step(const PathCommand& move, int& x, int& y) {
    // Rows count downwards from the top, so up subtracts.
    switch (move.op) {
        case 'u':
            y -= move.count;
            break;
        case 'd':
            y += move.count;
            break;
        case 'l':
            x -= move.count;
            break;
        case 'r':
            x += move.count;
            break;
        default:
            break;
    }
}

bool fits_int16(int v) {
    return v >= std::numeric_limits<std::int16_t>::min() &&
           v <= std::numeric_limits<std::int16_t>::max();
}

}  // namespace

GraphicsScreen::GraphicsScreen()
    : pixels_(graphics_width * graphics_height),
      text_intact_(text_rows * text_columns, true),
      characters_(text_rows * text_columns, ' ') {}

// Raises the revision even when the screen was already blank.
void GraphicsScreen::blank_everything() {
    std::fill(pixels_.begin(), pixels_.end(), std::uint8_t{0});
    std::fill(text_intact_.begin(), text_intact_.end(), true);
    std::fill(characters_.begin(), characters_.end(), std::uint8_t{' '});
    pen_ = centre;
    drawing_colour_ = 3;
    ++revision_;
}

void GraphicsScreen::reset() {
    blank_everything();
    palette_ = start_palette;
}

// Unlike `reset`, keeps the palette.
void GraphicsScreen::clear() {
    blank_everything();
}

void GraphicsScreen::set_colours(int background, int palette) {
    const bool bright = background >= 8;
    const bool odd = (palette & 1) != 0;
    // Colours 1-3 are green, red, brown (even) or cyan, magenta, light grey
    // (odd); the bright forms lie 8 further on in the PC palette.
    const std::uint8_t first = static_cast<std::uint8_t>((odd ? 3 : 2) + (bright ? 8 : 0));
    // Background 9 with palette 1 gives 9, 11, 13, 15. Pixels hold only colour numbers, so a new
    // palette recolours what is already drawn.
    const std::array<std::uint8_t, 4> next{static_cast<std::uint8_t>(background), first,
                                           static_cast<std::uint8_t>(first + 2),
                                           static_cast<std::uint8_t>(first + 4)};
    if (next == palette_) return;
    palette_ = next;
    ++revision_;
}

void GraphicsScreen::plot(int x, int y, std::uint8_t colour) {
    if (x < 0 || x >= graphics_width || y < 0 || y >= graphics_height) return;
    std::uint8_t& p = pixels_[y * graphics_width + x];
    // Pixel (17, 9) lies in cell 1 * 40 + 2 = 42.
    const std::size_t cell =
        static_cast<std::size_t>((y / cell_size) * text_columns + x / cell_size);
    // A pixel that already has the colour still counts while its cell is intact, because drawing
    // there ends the cell's standing as plain text.
    if (p == colour && !text_intact_[cell]) return;
    p = colour;
    text_intact_[cell] = false;
    ++revision_;
}

void GraphicsScreen::draw_clipped_line(int x1, int y1, int x2, int y2, std::uint8_t colour) {
    // Bresenham's line: every pixel from the first end to the second, both
    // included; pixels off the screen are skipped by `plot`.
    const int dx = std::abs(x2 - x1);
    // Kept negative, so that `error` balances both directions. From (0, 0) to (2, 1) it starts at
    // 2 - 1 = 1, and the pixels are (0, 0), (1, 1) and (2, 1).
    const int dy = -std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1;
    const int sy = y1 < y2 ? 1 : -1;
    int error = dx + dy;
    int x = x1;
    int y = y1;
    for (;;) {
        plot(x, y, colour);
        if (x == x2 && y == y2) break;
        // Taken once for both tests: the second must not see the error the first has just changed,
        // or diagonal steps would go wrong.
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += sx;
        }
        if (twice <= dx) {
            error += dx;
            y += sy;
        }
    }
}

void GraphicsScreen::set_point(PenPoint at, int colour) {
    plot(at.x, at.y, static_cast<std::uint8_t>(colour));
    // The pen moves even when the point is off the screen and nothing is plotted.
    pen_ = at;
    drawing_colour_ = colour;
}

void GraphicsScreen::draw_line(PenPoint from, PenPoint to, int colour) {
    draw_clipped_line(from.x, from.y, to.x, to.y, static_cast<std::uint8_t>(colour));
    pen_ = to;
    drawing_colour_ = colour;
}

bool GraphicsScreen::draw_path(const Bytes& path) {
    std::vector<PathCommand> commands;
    if (!parse_path(path, commands)) return false;

    // Refuse the whole path before drawing anything when a move would take
    // the pen beyond what its coordinates can hold.
    int x = pen_.x;
    int y = pen_.y;
    for (const PathCommand& command : commands) {
        // Each stop is checked before the next step, so the ints cannot overflow either.
        step(command, x, y);
        if (!fits_int16(x) || !fits_int16(y)) return false;
    }

    for (const PathCommand& command : commands) {
        if (command.op == 'c') {
            // Outlasts the path: later paths draw in this colour until something changes it.
            drawing_colour_ = command.count;
            continue;
        }
        x = pen_.x;
        y = pen_.y;
        step(command, x, y);
        // With the pen at (10, 10), "r5bd2l5" draws row 10 from 10 to 15, drops to row 12 unseen,
        // then draws back to 10.
        if (!command.blind)
            draw_clipped_line(pen_.x, pen_.y, x, y, static_cast<std::uint8_t>(drawing_colour_));
        // The casts lose nothing, since the first pass found every stop within 16 bits.
        pen_ = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
    }
    return true;
}

void GraphicsScreen::cell_written(int row, int column, std::uint8_t character) {
    if (row < 1 || row > text_rows || column < 1 || column > text_columns) return;
    const std::size_t cell = static_cast<std::size_t>((row - 1) * text_columns + (column - 1));
    const Glyph& glyph = glyph_table()[character];
    // Writing the same character into an intact cell leaves the revision alone, so it does not
    // count as a new picture.
    bool changed = !text_intact_[cell] || characters_[cell] != character;
    const int left = (column - 1) * cell_size;
    const int top = (row - 1) * cell_size;
    for (int gy = 0; gy < cell_size; ++gy) {
        std::uint8_t* line = &pixels_[(top + gy) * graphics_width + left];
        for (int gx = 0; gx < cell_size; ++gx) {
            // Text is drawn in colour 3 on 0, whatever the drawing colour is.
            const std::uint8_t colour = (glyph[gy] & (0x80 >> gx)) ? 3 : 0;
            if (line[gx] != colour) {
                line[gx] = colour;
                changed = true;
            }
        }
    }
    characters_[cell] = character;
    text_intact_[cell] = true;
    if (changed) ++revision_;
}

void GraphicsScreen::rows_scrolled() {
    // Text rows 2-24 move up one row: pixel rows 8..191 to 0..183; text row
    // 24 (pixel rows 184..191) becomes blank.
    const auto row_pixels = static_cast<std::ptrdiff_t>(cell_size * graphics_width);
    // Copying forwards is right for this overlap, as the destination lies before the source.
    std::copy(pixels_.begin() + row_pixels, pixels_.begin() + window_pixel_rows * graphics_width,
              pixels_.begin());
    std::fill(pixels_.begin() + (window_pixel_rows - cell_size) * graphics_width,
              pixels_.begin() + window_pixel_rows * graphics_width, std::uint8_t{0});

    // Marks and characters move with their pixels, so a drawn-over cell stays marked in its new
    // row. Cells 40 to 959 go to 0 to 919, and 920 to 959 become intact blanks.
    const int window_cells = (text_rows - 1) * text_columns;
    std::copy(text_intact_.begin() + text_columns, text_intact_.begin() + window_cells,
              text_intact_.begin());
    std::fill(text_intact_.begin() + (window_cells - text_columns),
              text_intact_.begin() + window_cells, true);
    std::copy(characters_.begin() + text_columns, characters_.begin() + window_cells,
              characters_.begin());
    std::fill(characters_.begin() + (window_cells - text_columns),
              characters_.begin() + window_cells, std::uint8_t{' '});
    ++revision_;
}

}  // namespace kav
