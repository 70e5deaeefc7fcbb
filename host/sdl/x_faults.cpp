#include "host/sdl/x_faults.hpp"

#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "host/common/command_line.hpp"

namespace kav::window {

namespace {

// Xlib's handlers are plain functions called from inside Xlib: what they
// need to know is kept here, in the only form they can reach.
std::atomic<unsigned long> watched{0};  // the window's X id
std::atomic<bool> gone{false};          // its loss is reported once

int on_x_error(Display*, XErrorEvent* error) {
    const unsigned long window = watched.load();
    if (window != 0 && error->resourceid == window &&
        (error->error_code == BadWindow || error->error_code == BadDrawable) &&
        !gone.exchange(true)) {
        // The window loop takes this as the window closed.
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
    return 0;
}

int on_x_io_error(Display* display) {
    std::fprintf(stderr, "%s: the connection to the display %s is lost; ending.\n",
                 host::program_name().data(), DisplayString(display));
    std::fflush(stderr);
    // Xlib cannot go on, and the other threads must not run destructors
    // into a dead connection.
    _exit(1);
}

}  // namespace

void take_x_faults() {
    XSetErrorHandler(on_x_error);
    XSetIOErrorHandler(on_x_io_error);
}

bool window_lost() {
    return gone.load();
}

void watch_window(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
        watched = info.info.x11.window;
}

}  // namespace kav::window
