// The graphics screen operations of the console.
#include <cmath>
#include <limits>

#include "console/console.hpp"

namespace kav {

namespace {

/// A real coordinate rounded to the nearest whole pixel, an exact half going
/// to the even neighbour (10.5 -> 10, 11.5 -> 12); nothing when it does not
/// fit a 16-bit coordinate.
std::optional<std::int16_t> to_coordinate(float value) {
    // NaN must go first: both range comparisons below are false for it, so it would reach the
    // cast, which is undefined there.
    if (!std::isfinite(value)) return std::nullopt;
    const double v = value;
    double whole = std::floor(v);
    const double fraction = v - whole;
    // For example, -2.5 has floor -3 and fraction 0.5; -3 is odd, so the result is -2.
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
    // Tested after rounding: 32767.5 becomes 32768 and is refused, while -32768.5 becomes -32768
    // and fits.
    if (whole < std::numeric_limits<std::int16_t>::min() ||
        whole > std::numeric_limits<std::int16_t>::max())
        return std::nullopt;
    return static_cast<std::int16_t>(whole);
}

}  // namespace

// The observer is attached last, once both screens have been reset.
void Console::enter_graphics_mode() {
    graphics_mode_ = true;
    graphics_.reset();
    text_.reset(GraphicsScreen::text_columns);
    text_.set_observer(&graphics_);
}

// Leaves the text grid as it is; set_text_mode and set_width reset it afterwards.
void Console::leave_graphics_mode() {
    text_.set_observer(nullptr);
    graphics_mode_ = false;
}

void Console::clear_graphics_screen() {
    graphics_.clear();
}

void Console::set_graphics_mode() {
    service_break();
    enter_graphics_mode();
}

void Console::set_graphics_colours(int background, int palette) {
    service_break();
    // Any palette number is accepted, as the screen uses only its lowest bit.
    if (!graphics_mode_ || background < 0 || background > 15) illegal_function_call();
    graphics_.set_colours(background, palette);
}

void Console::draw_line(float x1, float y1, float x2, float y2, std::optional<int> colour) {
    service_break();
    const int c = colour.value_or(3);
    const auto ax = to_coordinate(x1), ay = to_coordinate(y1);
    const auto bx = to_coordinate(x2), by = to_coordinate(y2);
    // Points off the screen are legal as long as they fit 16 bits; the screen clips them. The
    // dereferences below rely on illegal_function_call not returning.
    if (!graphics_mode_ || c < 0 || c > 3 || !ax || !ay || !bx || !by) illegal_function_call();
    graphics_.draw_line({*ax, *ay}, {*bx, *by}, c);
}

void Console::set_point(float x, float y, int colour) {
    service_break();
    const auto px = to_coordinate(x), py = to_coordinate(y);
    if (!graphics_mode_ || colour < 0 || colour > 3 || !px || !py) illegal_function_call();
    graphics_.set_point({*px, *py}, colour);
}

void Console::draw_path(const Bytes& path) {
    service_break();
    // Outside graphics mode the path is not parsed at all; a refused path leaves pen, colour and
    // pixels untouched.
    if (!graphics_mode_ || !graphics_.draw_path(path)) illegal_function_call();
}

}  // namespace kav
