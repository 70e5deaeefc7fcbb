#include "host/sdl/x11_pixels.hpp"

#include <SDL2/SDL_syswm.h>
// Xlib's macros (None, Bool, Status) stay in this file.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace kav::window {

namespace {

/// Above this many pixels SDL's update (through shared memory) is cheaper
/// than the pixels through the connection: a whole picture, not a blink.
constexpr long most_pixels = 256 * 256;

}  // namespace

struct X11Pixels::State {
    ::Display* display = nullptr;
    ::Window window = 0;
    ::Visual* visual = nullptr;
    int depth = 0;
    GC gc = nullptr;
};

X11Pixels::X11Pixels(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
    auto state = std::make_unique<State>();
    state->display = info.info.x11.display;
    state->window = info.info.x11.window;
    // One round trip, once: the window's visual and depth.
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(state->display, state->window, &attributes) == 0) return;
    if (attributes.depth != 24 && attributes.depth != 32) return;
    state->visual = attributes.visual;
    state->depth = attributes.depth;
    state->gc = XCreateGC(state->display, state->window, 0, nullptr);
    if (state->gc == nullptr) return;
    state_ = std::move(state);
}

X11Pixels::~X11Pixels() {
    if (state_) XFreeGC(state_->display, state_->gc);
}

bool X11Pixels::put(SDL_Surface* surface, const SDL_Rect* rects, int count) {
    if (!state_ || surface->format->BytesPerPixel != 4 ||
        surface->format->Rmask != state_->visual->red_mask ||
        surface->format->Gmask != state_->visual->green_mask ||
        surface->format->Bmask != state_->visual->blue_mask)
        return false;
    long pixels = 0;
    for (int i = 0; i < count; ++i) pixels += static_cast<long>(rects[i].w) * rects[i].h;
    if (pixels > most_pixels) return false;
    XImage* image =
        XCreateImage(state_->display, state_->visual, static_cast<unsigned>(state_->depth), ZPixmap,
                     0, static_cast<char*>(surface->pixels), static_cast<unsigned>(surface->w),
                     static_cast<unsigned>(surface->h), 32, surface->pitch);
    if (image == nullptr) return false;
    for (int i = 0; i < count; ++i) {
        const SDL_Rect& r = rects[i];
        const int x0 = std::max(r.x, 0);
        const int y0 = std::max(r.y, 0);
        const int x1 = std::min(r.x + r.w, surface->w);
        const int y1 = std::min(r.y + r.h, surface->h);
        if (x1 <= x0 || y1 <= y0) continue;
        XPutImage(state_->display, state_->window, state_->gc, image, x0, y0, x0, y0,
                  static_cast<unsigned>(x1 - x0), static_cast<unsigned>(y1 - y0));
    }
    image->data = nullptr;  // the surface's own
    XDestroyImage(image);
    return true;
}

}  // namespace kav::window
