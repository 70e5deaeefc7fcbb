// Placeholder: the text display operations of the console.
#include "console/console.hpp"

namespace kav {

// The arguments are unnamed because nothing reads them: the void operations here call
// service_break() and leave the text screen as it is.
void Console::set_text_mode(int, int, int) { service_break(); }
void Console::set_width(int) { service_break(); }
void Console::set_colour(std::optional<int>, std::optional<int>, std::optional<int>) { service_break(); }
void Console::clear_screen() { service_break(); }
void Console::locate(std::optional<int>, std::optional<int>) { service_break(); }
void Console::hide_key_line() { service_break(); }
void Console::print_text(const Bytes&, LineEnd) { service_break(); }
void Console::print_number(float, LineEnd) { service_break(); }
void Console::print_spaces(std::int16_t) { service_break(); }
void Console::tab_to(std::int16_t) { service_break(); }
void Console::newline() { service_break(); }
// The kav:: qualifier selects the free function; without it the name would find this member and
// recurse without end.
Bytes Console::format_number(float value) { service_break(); return kav::format_number(value); }

}  // namespace kav
