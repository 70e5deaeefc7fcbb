#include "host/sdl/window_size.hpp"

#include <algorithm>

#include "host/common/picture.hpp"

namespace kav::window {

void initial_window_size(int& w, int& h) {
    w = host::frame_unit_width;
    h = host::frame_unit_height;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return;
    const int whole = std::min(usable.w * 9 / 10 / host::frame_unit_width,
                               usable.h * 9 / 10 / host::frame_unit_height);
    if (whole > 1) {
        w *= whole;
        h *= whole;
    }
}

std::chrono::microseconds frame_interval(SDL_Window* window) {
    SDL_DisplayMode mode{};
    const int index = SDL_GetWindowDisplayIndex(window);
    int rate = 60;
    if (index >= 0 && SDL_GetCurrentDisplayMode(index, &mode) == 0 && mode.refresh_rate > 0)
        rate = mode.refresh_rate;
    return std::chrono::microseconds(1'000'000 / rate);
}

}  // namespace kav::window
