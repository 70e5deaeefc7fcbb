#pragma once

#include <SDL2/SDL.h>

#include <chrono>

namespace kav::window {

/// The first window's size: the largest whole multiple of the picture's
/// frame that fits in nine tenths of the desktop, at least the frame itself.
void initial_window_size(int& w, int& h);

/// The time between two pictures: one refresh of the display `window` is on.
std::chrono::microseconds frame_interval(SDL_Window* window);

}  // namespace kav::window
