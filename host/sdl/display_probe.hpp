#pragma once

#include <SDL2/SDL.h>

namespace kav::window {

/// Whether the X server `display_name` (null: $DISPLAY) lets its clients
/// render on a graphics processor (it offers DRI3 or DRI2). Without, any
/// OpenGL there rasterises on the processor, as under a virtual X server or
/// over a remote connection. True when it cannot be told.
bool x11_may_render_directly(const char* display_name = nullptr);

/// Whether a window manager on the X server of `window` makes windows full
/// screen when they ask (an EWMH window manager that supports
/// _NET_WM_STATE_FULLSCREEN). True where `window` is on no X server, or
/// when it cannot be told.
bool x11_full_screen_by_window_manager(SDL_Window* window);

}  // namespace kav::window
