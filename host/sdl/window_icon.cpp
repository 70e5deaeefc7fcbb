/*
 * Draws the icon and hands it to SDL through a temporary surface.
 */
#include "host/sdl/window_icon.hpp"

#include "host/common/icon.hpp"

namespace kav::window {

void set_window_icon(SDL_Window* window) {
    constexpr int icon_size = 64;
    host::IconImage icon = host::draw_icon(icon_size);
    // The surface borrows icon's pixels, so icon must outlive it; a row is 64 * 4 = 256 bytes.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        icon.rgba.data(), icon.size, icon.size, 32, icon.size * 4, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) return;
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}

}  // namespace kav::window
