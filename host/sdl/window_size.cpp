/*
 * Works out the first window's size from the display's measurements, and the time per picture from
 * its refresh rate, with a fallback wherever SDL has no answer.
 */
#include "host/sdl/window_size.hpp"

#include <algorithm>
#include <cstdlib>

#include "host/common/picture.hpp"

namespace kav::window {

SDL_Point first_window_size(int usable_w, int usable_h) {
    const int unit_w = host::frame_unit_width;
    const int unit_h = host::frame_unit_height;
    // The height limit is turned into a width and the smaller wins: for a 4:3 frame, 1000 x 500
    // usable gives min(900, 600) = 600.
    const int w = std::max(1, std::min(usable_w * 9 / 10, usable_h * 9 / 10 * unit_w / unit_h));
    // Rounds to the nearest step, so the result can exceed nine tenths; hence the check against
    // the whole usable area.
    const int step = (w + unit_w / 2) / unit_w;
    if (step >= 1 && unit_w * step <= usable_w && unit_h * step <= usable_h &&
        std::abs(w - unit_w * step) * 20 <= unit_w * step)
        return {unit_w * step, unit_h * step};
    return {w, std::max(1, w * unit_h / unit_w)};
}

void initial_window_size(int& w, int& h) {
    w = host::frame_unit_width;
    h = host::frame_unit_height;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
        // Without the panels' part, the whole screen.
        SDL_DisplayMode mode{};
        // On failure `w` and `h` keep the one frame set above.
        if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return;
        usable.w = mode.w;
        usable.h = mode.h;
    }
    const SDL_Point size = first_window_size(usable.w, usable.h);
    w = size.x;
    h = size.y;
}

std::chrono::microseconds frame_interval(SDL_Window* window) {
    SDL_DisplayMode mode{};
    const int index = SDL_GetWindowDisplayIndex(window);
    int rate = 60;
    if (index >= 0 && SDL_GetCurrentDisplayMode(index, &mode) == 0 && mode.refresh_rate > 0)
        rate = mode.refresh_rate;
    // Whole microseconds, rounded down: 60 Hz gives 16666.
    return std::chrono::microseconds(1'000'000 / rate);
}

}  // namespace kav::window
