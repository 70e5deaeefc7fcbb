// The window's X11 parts where the build has no Xlib (KAV_WINDOW_X11 off):
// SDL alone draws the window and keeps its connection, on X11 as on any
// other display. The display is not probed (the graphics library decides),
// X faults are SDL's to handle, and every picture goes through SDL's own
// update.
#include "host/sdl/display_probe.hpp"
#include "host/sdl/x11_pixels.hpp"
#include "host/sdl/x_faults.hpp"

namespace kav::window {

bool x11_may_render_directly(const char*) {
    return true;
}

void take_x_faults() {}

bool window_lost() {
    return false;
}

void watch_window(SDL_Window*) {}

struct X11Pixels::State {};
struct X11Pixels::Kept {};

X11Pixels::X11Pixels(SDL_Window*) {}

X11Pixels::~X11Pixels() = default;

bool X11Pixels::put(SDL_Surface*, const SDL_Rect*, int) {
    return false;
}

bool X11Pixels::put(SDL_Surface*, const SDL_Rect*, int, const Shown&) {
    return false;
}

bool X11Pixels::show(const Shown&) {
    return false;
}

std::optional<Micros> X11Pixels::turn_ahead(std::uint64_t, host::BlinkPhase, Micros, Micros) {
    return std::nullopt;
}

bool X11Pixels::turning() const {
    return false;
}

std::vector<SDL_Rect> X11Pixels::stop_turns() {
    return {};
}

}  // namespace kav::window
