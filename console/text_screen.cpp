/*
 * Keeps a grid of character cells with a cursor and applies the printing rules to it. `write_text`
 * acts on control codes and hands other bytes to `put_glyph`, which stores the cell through
 * `write_cell` and moves on through `place_cursor`. These two count a revision only for a visible
 * difference, while `scroll_up` and `reset` change the grid in bulk and count it themselves.
 */
#include "console/text_screen.hpp"

#include <algorithm>

namespace kav {

namespace {
constexpr std::uint8_t reverse = 0x70;  // black on white
constexpr std::uint8_t white_on_black = 0x07;
}  // namespace

TextScreen::TextScreen() : cells_(screen_rows * 80) {}

void TextScreen::set_colours(int foreground, int background, int border) {
    foreground_ = foreground;
    background_ = background;
    border_ = border;
}

std::uint8_t TextScreen::attribute() const {
    // Bit 3 of the background does not reach the cells: 8-15 show as 0-7.
    return make_attribute(foreground_, background_);
}

void TextScreen::write_cell(int row, int column, Cell value) {
    Cell& cell = at(row, column);
    if (cell != value) {
        cell = value;
        changed();
    }
    if (observer_) observer_->cell_written(row, column, value.character);
}

void TextScreen::blank_row(int row, std::uint8_t attribute) {
    for (int column = 1; column <= width_; ++column) write_cell(row, column, {' ', attribute});
}

void TextScreen::draw_key_line() {
    blank_row(key_row, reverse);
}

void TextScreen::place_cursor(int row, int column) {
    if (row == row_ && column == column_) return;
    row_ = row;
    column_ = column;
    // The position is part of the picture only while the cursor is shown.
    if (cursor_visible_) changed();
}

void TextScreen::reset(int width) {
    width_ = width;
    // `width_` is set first because the cell index uses it; 40 columns give 25 * 40 = 1000 cells.
    // The key line is drawn afterwards, since this fill wipes row 25 too.
    cells_.assign(screen_rows * width, Cell{' ', white_on_black});
    foreground_ = 7;
    background_ = 0;
    row_ = 1;
    column_ = 1;
    if (key_line_on_) draw_key_line();
    continued_.fill(false);
    ++screens_;
    changed();
}

void TextScreen::clear() {
    const std::uint8_t blank = attribute();
    const int last = key_line_on_ ? window_bottom : screen_rows;
    for (int row = 1; row <= last; ++row) blank_row(row, blank);
    continued_.fill(false);
    ++screens_;
    place_cursor(1, 1);
}

void TextScreen::move_to(int row, int column) {
    place_cursor(row, column);
}

void TextScreen::set_cell(int row, int column, std::uint8_t character) {
    write_cell(row, column, {character, attribute()});
}

void TextScreen::put_glyph(std::uint8_t character) {
    // A glyph in the last column leaves the cursor at `width_ + 1`, so a full row 24 scrolls only
    // when another glyph follows. The flag is set after `newline`, which may shift the flags, and
    // so lands on the new row.
    if (column_ > width_) {
        newline();
        continued_[static_cast<std::size_t>(row_ - 1)] = true;
    } else if (column_ == 1) {
        continued_[static_cast<std::size_t>(row_ - 1)] = false;
    }
    write_cell(row_, column_, {character, attribute()});
    place_cursor(row_, column_ + 1);
}

// The test follows the blank, so a tab from a stop still advances: column 9 fills 9 to 16 and ends
// at 17.
void TextScreen::tab_stop() {
    // Blanks up to the next column 8k + 1, or to the end of the row.
    do {
        put_glyph(' ');
    } while ((column_ - 1) % 8 != 0 && column_ <= width_);
}

void TextScreen::write_text(const Bytes& text) {
    // At column 76 of 80 the room is 5: five bytes stay, six start a new row, control codes
    // included in the count. With a wrap pending the room is 0, so non-empty text takes a plain
    // line end and its row is not marked as continued.
    const int room = width_ - column_ + 1;
    if (static_cast<long long>(text.size()) > room && column_ != 1) newline();
    for (const char byte : text) {
        const auto code = static_cast<std::uint8_t>(byte);
        switch (code) {
            case 7:
                break;
            case 9:
                tab_stop();
                break;
            case 10:
            case 13:
                newline();
                break;
            case 11:
                place_cursor(1, 1);
                break;
            case 12:
                clear();
                break;
            case 28:
                place_cursor(row_, std::min(column_ + 1, width_));
                break;
            case 29:
                // A pending wrap counts as the last column, so column 81 of 80 goes to 79.
                place_cursor(row_, std::max(std::min(column_, width_) - 1, 1));
                break;
            case 30:
                place_cursor(std::max(row_ - 1, 1), std::min(column_, width_));
                break;
            case 31:
                place_cursor(row_ < window_bottom ? row_ + 1 : row_, std::min(column_, width_));
                break;
            default:
                put_glyph(code);
                break;
        }
    }
}

void TextScreen::newline() {
    // A line end on row 25 is treated as one on row 24: the window scrolls and the cursor returns
    // to it.
    int row = row_ == key_row ? window_bottom : row_;
    if (row == window_bottom) {
        scroll_up();
    } else {
        ++row;
    }
    place_cursor(row, 1);
}

void TextScreen::scroll_up() {
    const auto row_start = [this](int row) { return cells_.begin() + (row - 1) * width_; };
    // Rows 2 to 24 move over rows 1 to 23, and row 25 stays. The target starts before the source,
    // so the forward copy reads each cell before overwriting it.
    std::copy(row_start(2), row_start(window_bottom + 1), row_start(1));
    std::fill(row_start(window_bottom), row_start(window_bottom + 1), Cell{' ', attribute()});
    std::copy(continued_.begin() + 1, continued_.begin() + window_bottom, continued_.begin());
    continued_[window_bottom - 1] = false;
    changed();
    if (observer_) observer_->rows_scrolled();
}

void TextScreen::spaces(int count) {
    if (count <= 0) return;
    for (int i = count % width_; i > 0; --i) put_glyph(' ');
}

void TextScreen::tab_to(int column) {
    // Columns past the width wrap around: 85 at width 80 becomes 5, and 0 or less becomes 1. A
    // target left of the cursor is reached on the next row.
    const int target = std::max(column - 1, 0) % width_ + 1;
    if (target < column_) newline();
    while (column_ < target) put_glyph(' ');
}

void TextScreen::set_key_line(bool on) {
    if (on == key_line_on_) return;
    key_line_on_ = on;
    if (on) {
        draw_key_line();
    } else {
        blank_row(key_row, attribute());
    }
}

void TextScreen::show_cursor(bool visible, bool insert) {
    if (visible == cursor_visible_ && insert == insert_cursor_) return;
    cursor_visible_ = visible;
    insert_cursor_ = insert;
    changed();
}

}  // namespace kav
