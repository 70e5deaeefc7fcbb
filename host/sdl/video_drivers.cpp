/*
 * Reads the session's environment to choose SDL's drivers and to tell whether a window is
 * possible.
 */
#include "host/sdl/video_drivers.hpp"

#include <cstdlib>

namespace kav::window {

namespace {

bool is_set(const char* name) {
    const char* value = std::getenv(name);
    // A variable set to nothing counts as unset.
    return value != nullptr && *value != '\0';
}

}  // namespace

std::string video_drivers() {
    if (is_set("SDL_VIDEODRIVER")) return {};
    std::string drivers;
    if (is_set("DISPLAY")) drivers = "x11";
    // With both displays the list is "x11,wayland", which SDL tries in order.
    if (is_set("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
    return drivers;
}

bool display_available() {
    return is_set("DISPLAY") || is_set("WAYLAND_DISPLAY") || is_set("SDL_VIDEODRIVER");
}

}  // namespace kav::window
