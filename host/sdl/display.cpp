#include "host/sdl/display.hpp"

#include <algorithm>
#include <string_view>

#include "host/sdl/display_probe.hpp"
#include "host/sdl/renderer_screen.hpp"
#include "host/sdl/surface_screen.hpp"
#include "host/sdl/window_icon.hpp"
#include "host/sdl/window_size.hpp"
#include "host/sdl/x_faults.hpp"

namespace kav::window {

namespace {

constexpr const char* window_title = "Kavalorium";

}  // namespace

Display::Display() {
    if (!video_.ok()) {
        problem_ = SDL_GetError();
        return;
    }
    int width = 0;
    int height = 0;
    initial_window_size(width, height);
    window_.reset(SDL_CreateWindow(window_title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   width, height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN));
    if (!window_) {
        problem_ = SDL_GetError();
        return;
    }
    // Where the graphics library could only draw on the processor, the
    // picture goes straight into the window's pixels: without loading
    // that library at all when the X server says so up front, else in a
    // window made again without it.
    bool software =
        std::string_view(SDL_GetCurrentVideoDriver()) == "x11" && !x11_may_render_directly();
    if (!software) {
        renderer_.reset(SDL_CreateRenderer(window_.get(), -1,
                                           SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC));
        software = !renderer_ || rasterises_in_software(renderer_.get());
        if (software) {
            renderer_.reset();
            window_.reset(SDL_CreateWindow(window_title, SDL_WINDOWPOS_CENTERED,
                                           SDL_WINDOWPOS_CENTERED, width, height,
                                           SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN));
            if (!window_) {
                problem_ = SDL_GetError();
                return;
            }
        }
    }
    if (software) {
        // The window's own pixels, not a texture of a renderer.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (SDL_GetWindowSurface(window_.get()) == nullptr) {
            problem_ = SDL_GetError();
            return;
        }
        screen_ = std::make_unique<SurfaceScreen>(window_.get());
    } else {
        screen_ = std::make_unique<RendererScreen>(window_.get(), renderer_.get());
    }
    wake_event_ = SDL_RegisterEvents(1);
    if (wake_event_ == static_cast<Uint32>(-1)) {
        problem_ = "no user events";
        return;
    }
    // No smaller than a quarter of the picture's unit, unless the screen is.
    SDL_SetWindowMinimumSize(window_.get(), std::min(320, width), std::min(240, height));
    set_window_icon(window_.get());
    watch_window(window_.get());
}

void Display::close() {
    screen_.reset();
    renderer_.reset();
    window_.reset();
}

}  // namespace kav::window
