#pragma once

#include <SDL2/SDL.h>

#include <chrono>

namespace kav::window {

/// The first window's size on a desktop whose usable area (the screen less
/// its panels) is `usable_w` x `usable_h`: the largest 4:3 size that fits in
/// nine tenths of it, or a whole multiple of the picture's frame within 5%
/// of that, where one fits in the usable area (so that the picture is shown
/// at a whole step). Never larger than the usable area, never smaller than
/// one pixel.
SDL_Point first_window_size(int usable_w, int usable_h);

/// The first window's size on the first display (its usable area, else the
/// whole screen; one frame when SDL can say neither).
void initial_window_size(int& w, int& h);

/// The time between two pictures: one refresh of the display `window` is on.
std::chrono::microseconds frame_interval(SDL_Window* window);

}  // namespace kav::window
