// Placeholder: the graphics screen operations.
#include "console/console.hpp"

namespace kav {

// The break is serviced before the mode changes, so its handler still sees the old mode.
void Console::set_graphics_mode() { service_break(); enter_graphics_mode(); }
void Console::set_graphics_colours(int, int) { service_break(); }
void Console::draw_line(float, float, float, float, std::optional<int>) { service_break(); }
void Console::set_point(float, float, int) { service_break(); }
void Console::draw_path(const Bytes&) { service_break(); }
// Sets the flag without servicing the break, which is left to the public operation that calls it.
void Console::enter_graphics_mode() { graphics_mode_ = true; }
void Console::leave_graphics_mode() { graphics_mode_ = false; }
void Console::clear_graphics_screen() {}

}  // namespace kav
