#pragma once

namespace kav::window {

/// The desktop id of the window program: its menu entry's name
/// (org.kavalorium.Kavalorium.desktop), its icon's and its metadata's.
inline constexpr const char* desktop_id = "org.kavalorium.Kavalorium";

/// Tells SDL, before its video starts, to name the window by the desktop id:
/// X11's WM_CLASS and Wayland's app id, by which docks and task bars find
/// the menu entry and its icon (the entry's StartupWMClass says the same).
/// A name the user has set in SDL_VIDEO_X11_WMCLASS or
/// SDL_VIDEO_WAYLAND_WMCLASS is kept.
void name_window_by_desktop_id();

}  // namespace kav::window
