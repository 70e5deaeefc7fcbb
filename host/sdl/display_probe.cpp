#include "host/sdl/display_probe.hpp"

// Xlib's macros (None, Bool, Status) stay in this file.
#include <X11/Xlib.h>

namespace kav::window {

bool x11_may_render_directly(const char* display_name) {
    Display* display = XOpenDisplay(display_name);
    if (display == nullptr) return true;  // not known: the graphics library decides
    int opcode = 0;
    int event = 0;
    int error = 0;
    const bool direct = XQueryExtension(display, "DRI3", &opcode, &event, &error) ||
                        XQueryExtension(display, "DRI2", &opcode, &event, &error);
    XCloseDisplay(display);
    return direct;
}

}  // namespace kav::window
