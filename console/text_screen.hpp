#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "console/bytes.hpp"
#include "console/snapshot.hpp"

namespace kav {

/// Told about every character the text grid writes (also every blank written
/// by clearing) and every scroll, so that the graphics screen can draw the
/// glyphs into its pixels. A cell is reported even when its character and
/// attribute stay the same, since pixels may have been drawn over it.
class TextObserver {
  public:
    virtual void cell_written(int row, int column, std::uint8_t character) = 0;
    /// Rows 2-24 moved up one row; row 24 is blank.
    virtual void rows_scrolled() = 0;

  protected:
    ~TextObserver() = default;
};

/// The character screen: 25 rows of 80 or 40 cells, the cursor with its
/// pending-wrap state (column `width() + 1`), the current colours and the
/// printing rules. Rows and columns count from 1. Pure model: no I/O, no
/// range checks beyond what its callers guarantee (the console checks the
/// arguments of the operations before it calls in).
class TextScreen {
  public:
    /// The last row that scrolls, and the row of the key line.
    static constexpr int window_bottom = 24;
    static constexpr int key_row = 25;

    TextScreen();

    int width() const { return width_; }
    int row() const { return row_; }
    int column() const { return column_; }
    Cell cell(int row, int column) const { return cells_[(row - 1) * width_ + (column - 1)]; }
    const std::vector<Cell>& cells() const { return cells_; }

    /// Grows whenever a cell, the cursor shape or the width changes, and when
    /// the shown cursor moves. Writes that leave a cell as it was do not count,
    /// so an unchanged screen is not published again.
    std::uint64_t revision() const { return revision_; }
    /// Grows with every new screen: a clear and a new mode or width.
    std::uint64_t screens() const { return screens_; }
    /// Per row (from row 1): true when the row's text goes on from the row
    /// above, because a print ran past the last column and wrapped there.
    const std::array<bool, screen_rows>& continued() const { return continued_; }

    // Colours: foreground 0-31, background 0-15, border 0-15.
    int foreground() const { return foreground_; }
    int background() const { return background_; }
    int border() const { return border_; }
    void set_colours(int foreground, int background, int border);
    /// The attribute byte derived from the current colours.
    std::uint8_t attribute() const;

    /// A new blank screen of `width` columns, white on black, cursor at 1, 1.
    /// The current colours become 7, 0 (the border stays); the key line stays
    /// as it was and is drawn again.
    void reset(int width);
    /// Rows 1-24 (and 25 while the key line is off) blanked in the current
    /// attribute; cursor at 1, 1.
    void clear();
    /// Column `width() + 1` is the pending-wrap state.
    void move_to(int row, int column);

    /// `print_text` without its line end: the fit test, then the characters,
    /// control codes acted on, not shown: 7 nothing (the bell is the sound
    /// unit's), 9 blanks up to the next tab stop (columns 9, 17, ...), 10 and
    /// 13 a line end, 11 home, 12 clear, 28-31 cursor right, left, up, down
    /// (staying inside the text window).
    void write_text(const Bytes& text);
    /// One character shown as its glyph at the cursor, whatever its code,
    /// with a pending wrap carried out first (the way `print_spaces` and
    /// line input write).
    void put_glyph(std::uint8_t character);
    /// Writes `character` in the cell at `row`, `column` in the current
    /// attribute without moving the cursor.
    void set_cell(int row, int column, std::uint8_t character);
    void newline();
    /// `count` (taken modulo the width; negative counts as 0) blanks.
    void spaces(int count);
    void tab_to(int column);

    bool key_line_on() const { return key_line_on_; }
    /// Switching on shows row 25 as the key line (a blank row in reverse
    /// colours) and keeps it out of clearing; switching off blanks row 25 in
    /// the current attribute. Nothing happens when the state does not change.
    void set_key_line(bool on);

    /// The line-input cursor, shown only while a line is edited.
    bool cursor_visible() const { return cursor_visible_; }
    bool insert_cursor() const { return insert_cursor_; }
    void show_cursor(bool visible, bool insert);

    void set_observer(TextObserver* observer) { observer_ = observer; }

  private:
    Cell& at(int row, int column) { return cells_[(row - 1) * width_ + (column - 1)]; }
    /// Writes one cell, counting a change only when it differs, and tells the
    /// observer.
    void write_cell(int row, int column, Cell value);
    void blank_row(int row, std::uint8_t attribute);
    void draw_key_line();
    void place_cursor(int row, int column);
    void tab_stop();
    void scroll_up();
    void changed() { ++revision_; }

    int width_ = 80;
    std::vector<Cell> cells_;
    int row_ = 1;
    int column_ = 1;
    int foreground_ = 7;
    int background_ = 0;
    int border_ = 0;
    bool key_line_on_ = false;
    bool cursor_visible_ = false;
    bool insert_cursor_ = false;
    std::uint64_t revision_ = 0;
    std::uint64_t screens_ = 0;
    std::array<bool, screen_rows> continued_{};
    TextObserver* observer_ = nullptr;  // not owned
};

}  // namespace kav
