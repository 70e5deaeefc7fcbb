// The line editor behind every typed answer of `input_line`.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/console.hpp"

namespace kav {

namespace {

constexpr std::size_t max_line_length = 255;

bool is_word_character(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

/// One line being edited: the buffer, the cursor index, the insert mode and
/// where on screen the line starts. It draws through the text screen and
/// reads keys straight from the keyboard, so that a break press stays
/// pending until the line is done.
class Console::LineEditor {
  public:
    explicit LineEditor(Console& console)
        : c_(console),
          text_(console.text_),
          width_(text_.width()),
          anchor_row_(text_.row()),
          anchor_column_(text_.column()),
          bottom_(std::max(TextScreen::window_bottom, anchor_row_)) {}

    /// Edits until Enter and returns the whole line; the cursor is then at
    /// column 1 of the row below the one the editing cursor stood on.
    Bytes edit() {
        struct HideCursor {
            TextScreen& text;
            ~HideCursor() { text.show_cursor(false, false); }
        } hide{text_};
        redraw(0, 0);
        for (;;) {
            const Bytes key = next_key();
            if (key.size() == 1) {
                if (character_key(static_cast<unsigned char>(key[0]))) break;
            } else if (key.size() == 2) {
                scan_key(static_cast<unsigned char>(key[1]));
            }
        }
        const Position at = position(cursor_);
        text_.move_to(at.row, at.column);
        text_.newline();
        return line_;
    }

  private:
    struct Position {
        int row;
        int column;
    };

    Bytes next_key() { return c_.next_line_key(); }

    /// Acts on a character key; true for Enter.
    bool character_key(unsigned char key) {
        switch (key) {
            case 13:  // Enter
                return true;
            case 29:  // Left (Ctrl+])
                insert_off();
                if (cursor_ > 0) move_cursor(cursor_ - 1);
                break;
            case 28:  // Right (Ctrl+\)
                right();
                break;
            case 11:  // Home (Ctrl+K)
                insert_off();
                move_cursor(0);
                break;
            case 14:  // End (Ctrl+N)
                insert_off();
                move_cursor(line_.size());
                break;
            case 6:  // word right (Ctrl+F)
                insert_off();
                move_cursor(next_word_start());
                break;
            case 2:  // word left (Ctrl+B)
                insert_off();
                move_cursor(previous_word_start());
                break;
            case 5:  // erase to the end (Ctrl+E)
                insert_off();
                erase_to_end();
                break;
            case 27:  // Esc
            case 21:  // erase the line (Ctrl+U)
                insert_off();
                erase_line();
                break;
            case 10:  // Ctrl+J
                insert_off();
                break;
            case 3:  // Ctrl+C
                insert_off();
                interrupt();  // does not return
            case 8:           // Backspace
                backspace();
                break;
            case 9:  // Tab
                tab();
                break;
            case 18:  // insert mode (Ctrl+R)
                toggle_insert();
                break;
            case 20:  // key line (Ctrl+T)
                toggle_key_line();
                break;
            case 7:   // Ctrl+G
            case 12:  // Ctrl+L
            case 30:
            case 31:
                c_.ring_bell();
                break;
            default:
                type(key);
                break;
        }
        return false;
    }

    void scan_key(unsigned char code) {
        switch (code) {
            case scan::left:
                character_key(29);
                break;
            case scan::right:
                character_key(28);
                break;
            case scan::home:
                character_key(11);
                break;
            case scan::end:
                character_key(14);
                break;
            case scan::ctrl_right:
                character_key(6);
                break;
            case scan::ctrl_left:
                character_key(2);
                break;
            case scan::ctrl_end:
                character_key(5);
                break;
            case scan::insert:
                toggle_insert();
                break;
            case scan::del:
                if (cursor_ < line_.size()) {
                    const std::size_t old_length = line_.size();
                    line_.erase(cursor_, 1);
                    redraw(cursor_, old_length);
                }
                break;
            default:
                // Function keys without a text do nothing; every other key
                // has no meaning here.
                if ((code >= scan::f1 && code <= scan::f10) || code == scan::f11 ||
                    code == scan::f12)
                    break;
                c_.ring_bell();
                break;
        }
    }

    /// Types one character in the current mode; false (with a beep) when
    /// the line is full.
    bool type(unsigned char character) {
        const std::size_t old_length = line_.size();
        if (insert_ || cursor_ == line_.size()) {
            if (line_.size() >= max_line_length) {
                c_.ring_bell();
                return false;
            }
            line_.insert(line_.begin() + static_cast<std::ptrdiff_t>(cursor_),
                         static_cast<char>(character));
        } else {
            line_[cursor_] = static_cast<char>(character);
        }
        ++cursor_;
        redraw(cursor_ - 1, old_length);
        return true;
    }

    void right() {
        insert_off();
        if (cursor_ < line_.size())
            move_cursor(cursor_ + 1);
        else
            type(' ');
    }

    void tab() {
        const std::size_t blanks = 8 - cursor_ % 8;
        for (std::size_t i = 0; i < blanks; ++i)
            if (!type(' ')) break;
    }

    void backspace() {
        const std::size_t old_length = line_.size();
        if (cursor_ > 0) {
            --cursor_;
            line_.erase(cursor_, 1);
        } else if (!line_.empty()) {
            line_.erase(0, 1);
        } else {
            return;
        }
        redraw(cursor_, old_length);
    }

    void erase_to_end() {
        const std::size_t old_length = line_.size();
        line_.resize(cursor_);
        redraw(cursor_, old_length);
    }

    void erase_line() {
        const std::size_t old_length = line_.size();
        line_.clear();
        cursor_ = 0;
        redraw(0, old_length);
    }

    std::size_t next_word_start() const {
        for (std::size_t i = cursor_ + 1; i < line_.size(); ++i)
            if (word_start(i)) return i;
        return line_.size();
    }

    std::size_t previous_word_start() const {
        for (std::size_t i = cursor_; i-- > 0;)
            if (word_start(i)) return i;
        return 0;
    }

    bool word_start(std::size_t i) const {
        const auto at = [this](std::size_t k) { return static_cast<unsigned char>(line_[k]); };
        return is_word_character(at(i)) && (i == 0 || !is_word_character(at(i - 1)));
    }

    /// Ctrl+C: the queued keys are thrown away, "*Break*" follows the line,
    /// and the program ends normally, leaving "*Break*" as its last words for
    /// the host to show once its screen is gone.
    [[noreturn]] void interrupt() {
        c_.keyboard_.discard_all();
        make_visible(line_.size());
        const Position at = position(line_.size());
        text_.move_to(at.row, at.column);
        for (const char ch : Bytes{"*Break*"}) text_.put_glyph(static_cast<std::uint8_t>(ch));
        text_.show_cursor(false, false);
        c_.publish_if_changed();
        throw ProgramEnd{0, "*Break*"};
    }

    void insert_off() {
        if (!insert_) return;
        insert_ = false;
        text_.show_cursor(true, false);
    }

    void toggle_insert() {
        insert_ = !insert_;
        text_.show_cursor(true, insert_);
    }

    void toggle_key_line() {
        if (text_.key_line_on()) {
            text_.set_key_line(false);
        } else {
            text_.set_key_line(true);
            c_.draw_key_line();
        }
        place_cursor();
    }

    /// Where index `i` of the line shows: the line runs on from the anchor,
    /// continuing in column 1 of the next row at the right edge.
    Position position(std::size_t i) const {
        const long linear = static_cast<long>(anchor_column_ - 1) + static_cast<long>(i);
        return {anchor_row_ + static_cast<int>(linear / width_),
                static_cast<int>(linear % width_) + 1};
    }

    /// Scrolls the text window until index `i` shows above the bottom;
    /// true if it scrolled.
    bool make_visible(std::size_t i) {
        bool scrolled = false;
        while (position(i).row > bottom_ && anchor_row_ > 1) {
            text_.move_to(TextScreen::window_bottom, 1);
            text_.newline();
            --anchor_row_;
            scrolled = true;
        }
        return scrolled;
    }

    void put(std::size_t i, unsigned char character) {
        const Position at = position(i);
        if (at.row < 1 || at.row > TextScreen::key_row) return;
        text_.set_cell(at.row, at.column, character);
    }

    /// Shows the line again from index `from`, blanks the cells it no
    /// longer covers (it was `old_length` long), and puts the cursor back.
    void redraw(std::size_t from, std::size_t old_length) {
        const std::size_t last = std::max(cursor_, line_.empty() ? 0 : line_.size() - 1);
        if (make_visible(last)) from = 0;
        for (std::size_t i = from; i < line_.size(); ++i)
            put(i, static_cast<unsigned char>(line_[i]));
        for (std::size_t i = line_.size(); i < old_length; ++i) put(i, ' ');
        place_cursor();
    }

    void move_cursor(std::size_t index) {
        cursor_ = index;
        if (make_visible(cursor_)) redraw(0, line_.size());
        place_cursor();
    }

    void place_cursor() {
        const Position at = position(cursor_);
        text_.move_to(at.row, at.column);
        text_.show_cursor(true, insert_);
    }

    Console& c_;
    TextScreen& text_;
    const int width_;
    int anchor_row_;
    int anchor_column_;
    const int bottom_;
    Bytes line_;
    std::size_t cursor_ = 0;
    bool insert_ = false;
};

Bytes Console::edit_line() {
    return LineEditor(*this).edit();
}

}  // namespace kav
