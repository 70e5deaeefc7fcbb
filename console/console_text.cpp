// The text display operations of the console, and the key line on row 25.
// On the graphics screen the same printing rules run on its 40-column text
// grid, whose observer (the graphics screen) draws the glyphs into the
// pixels.
#include <string>

#include "console/console.hpp"
#include "console/number_format.hpp"

namespace kav {

namespace {
bool in_range(int value, int low, int high) {
    return value >= low && value <= high;
}
}  // namespace

void Console::set_text_mode(int mode, int colour_switch, int page) {
    service_break();
    // One display page; the colour switch only matters to composite
    // monitors, so every value of it shows the same colour screen.
    if (!in_range(mode, 0, 1) || !in_range(colour_switch, 0, 255) || page != 0)
        illegal_function_call();
    if (mode == 1) {
        if (!graphics_mode_) set_graphics_mode();
        return;
    }
    if (!graphics_mode_) return;  // already the text screen: nothing happens
    leave_graphics_mode();
    text_.reset(40);
    if (text_.key_line_on()) draw_key_line();
}

void Console::set_width(int columns) {
    service_break();
    if (columns != 40 && columns != 80) illegal_function_call();
    if (graphics_mode_) {
        // The graphics screen has 40 columns of text.
        if (columns == 40) return;
        leave_graphics_mode();
    } else if (text_.width() == columns) {
        return;
    }
    text_.reset(columns);
    if (text_.key_line_on()) draw_key_line();
}

void Console::set_colour(std::optional<int> foreground, std::optional<int> background,
                         std::optional<int> border) {
    service_break();
    if (!foreground && !background && !border) illegal_function_call();
    if ((foreground && !in_range(*foreground, 0, 31)) ||
        (background && !in_range(*background, 0, 15)) || (border && !in_range(*border, 0, 15)))
        illegal_function_call();
    // The graphics screen takes its colours from set_graphics_colours.
    if (graphics_mode_) return;
    text_.set_colours(foreground.value_or(text_.foreground()),
                      background.value_or(text_.background()), border.value_or(text_.border()));
}

void Console::clear_screen() {
    service_break();
    if (graphics_mode_) clear_graphics_screen();
    text_.clear();
}

void Console::locate(std::optional<int> row, std::optional<int> column) {
    service_break();
    const int last_row = text_.key_line_on() ? screen_rows - 1 : screen_rows;
    if ((row && !in_range(*row, 1, last_row)) || (column && !in_range(*column, 1, text_.width())))
        illegal_function_call();
    text_.move_to(row.value_or(text_.row()), column.value_or(text_.column()));
}

void Console::hide_key_line() {
    service_break();
    text_.set_key_line(false);
}

void Console::print_text(const Bytes& text, LineEnd end) {
    service_break();
    text_.write_text(text);
    if (end == LineEnd::newline) text_.newline();
}

void Console::print_number(float value, LineEnd end) {
    service_break();
    text_.write_text(kav::format_number(value) + " ");
    if (end == LineEnd::newline) text_.newline();
}

void Console::print_spaces(std::int16_t count) {
    service_break();
    text_.spaces(count);
}

void Console::tab_to(std::int16_t column) {
    service_break();
    text_.tab_to(column);
}

void Console::newline() {
    service_break();
    text_.newline();
}

Bytes Console::format_number(float value) {
    service_break();
    return kav::format_number(value);
}

void Console::draw_key_line() {
    // Labels of eight cells in reverse colours: the key number, as much of
    // its text as fits, and a blank; as many keys as the width holds (F1-F10
    // on 80 columns, F1-F5 on 40).
    const int foreground = text_.foreground();
    const int background = text_.background();
    text_.set_colours(0, 7, text_.border());
    for (int column = 1; column <= text_.width(); ++column)
        text_.set_cell(TextScreen::key_row, column, ' ');
    for (int key = 0; key < text_.width() / 8 && key < 10; ++key) {
        Bytes label = std::to_string(key + 1);
        label += keyboard_.soft_key(key).substr(0, 7 - label.size());
        int column = key * 8 + 1;
        for (const char ch : label) {
            const auto code = static_cast<std::uint8_t>(ch);
            text_.set_cell(TextScreen::key_row, column++, code == 13 ? ' ' : code);
        }
    }
    text_.set_colours(foreground, background, text_.border());
}

}  // namespace kav
