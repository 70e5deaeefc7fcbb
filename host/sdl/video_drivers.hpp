#pragma once

#include <string>

namespace kav::window {

/// The SDL video drivers for the displays this session has: X11 when
/// DISPLAY is set, Wayland when WAYLAND_DISPLAY is. Never a driver that
/// would take over the console's screen or draw off screen, unless the user
/// chose one through SDL's own SDL_VIDEODRIVER (then empty: SDL's choice).
std::string video_drivers();

/// True when the session has a display to open a window on, or the user
/// chose a video driver.
bool display_available();

}  // namespace kav::window
