#include "host/sdl/display_probe.hpp"

#include <SDL2/SDL_syswm.h>
// Xlib's macros (None, Bool, Status) stay in this file.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>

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

namespace {

/// The values of the property `name` of `window`, of `type` and 32 bits
/// each; nothing when it has none.
std::unique_ptr<unsigned long[], int (*)(void*)> property(Display* display, Window window,
                                                          const char* name, Atom type,
                                                          unsigned long& count) {
    Atom actual = 0;
    int format = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    count = 0;
    const Atom atom = XInternAtom(display, name, True);
    if (atom == None ||
        XGetWindowProperty(display, window, atom, 0, 4096, False, type, &actual, &format, &count,
                           &after, &data) != Success ||
        data == nullptr || actual != type || format != 32) {
        if (data != nullptr) XFree(data);
        count = 0;
        return {nullptr, &XFree};
    }
    // Xlib hands 32-bit values as longs.
    return {reinterpret_cast<unsigned long*>(data), &XFree};
}

}  // namespace

bool x11_full_screen_by_window_manager(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return true;
    Display* display = info.info.x11.display;
    const Window root = DefaultRootWindow(display);
    // A window manager names its own window on the root and on that window;
    // one that left names nothing, or a window that no longer says so.
    unsigned long count = 0;
    const auto check = property(display, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, count);
    if (count == 0) return false;
    const Window own = check[0];
    const auto again = property(display, own, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, count);
    if (count == 0 || again[0] != own) return false;
    const Atom full_screen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", True);
    const auto supported = property(display, root, "_NET_SUPPORTED", XA_ATOM, count);
    for (unsigned long i = 0; i < count; ++i)
        if (supported[i] == full_screen) return true;
    return false;
}

}  // namespace kav::window
