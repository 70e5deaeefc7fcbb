// Placeholder: the text screen model.
#include "console/text_screen.hpp"

namespace kav {

TextScreen::TextScreen() : cells_(screen_rows * 80) {}
void TextScreen::set_colours(int f, int b, int r) { foreground_ = f; background_ = b; border_ = r; }
std::uint8_t TextScreen::attribute() const { return 7; }
void TextScreen::reset(int width) { width_ = width; cells_.assign(screen_rows * width, Cell{}); row_ = column_ = 1; changed(); }
void TextScreen::clear() {}
void TextScreen::move_to(int row, int column) { row_ = row; column_ = column; }
void TextScreen::write_text(const Bytes&) {}
void TextScreen::put_glyph(std::uint8_t) {}
void TextScreen::set_cell(int, int, std::uint8_t) {}
void TextScreen::newline() {}
void TextScreen::spaces(int) {}
void TextScreen::tab_to(int) {}
void TextScreen::set_key_line(bool on) { key_line_on_ = on; }
void TextScreen::show_cursor(bool visible, bool insert) { cursor_visible_ = visible; insert_cursor_ = insert; changed(); }
void TextScreen::scroll_up() {}

Bytes format_number(float) { return " 0"; }

}  // namespace kav
