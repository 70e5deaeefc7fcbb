#include "host/sdl/desktop_identity.hpp"

#include <SDL2/SDL.h>

#include <cstdlib>

namespace kav::window {

void name_window_by_desktop_id() {
    // SDL reads these when its video starts; without them it would take the
    // program file's name.
    setenv("SDL_VIDEO_X11_WMCLASS", desktop_id, 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", desktop_id, 0);
    // What the sound server and the desktop show as the program's name.
    SDL_SetHint(SDL_HINT_APP_NAME, "Kavalorium");
}

}  // namespace kav::window
