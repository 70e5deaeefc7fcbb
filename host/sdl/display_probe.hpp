#pragma once

namespace kav::window {

/// Whether the X server `display_name` (null: $DISPLAY) lets its clients
/// render on a graphics processor (it offers DRI3 or DRI2). Without, any
/// OpenGL there rasterises on the processor, as under a virtual X server or
/// over a remote connection. True when it cannot be told.
bool x11_may_render_directly(const char* display_name = nullptr);

}  // namespace kav::window
