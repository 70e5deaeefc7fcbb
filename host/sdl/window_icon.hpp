#pragma once

#include <SDL2/SDL.h>

namespace kav::window {

/// Gives `window` the program's icon, for its title bar and the task
/// switcher; SDL keeps a copy. Without the memory for it the window has none.
void set_window_icon(SDL_Window* window);

}  // namespace kav::window
