#pragma once

#include <SDL2/SDL.h>

#include <memory>
#include <string>

#include "host/sdl/sdl_handles.hpp"
#include "host/sdl/window_screen.hpp"

namespace kav::window {

/// SDL's video, the window, its renderer (or none: the window's own
/// pixels), the screen that draws into it and the event that wakes the main
/// thread, made in that order. `problem` says what failed, if anything; the
/// parts are given back in the opposite order.
class Display {
  public:
    Display();

    /// Why there is no window; empty when there is one.
    const std::string& problem() const { return problem_; }
    SDL_Window* window() const { return window_.get(); }
    Screen& screen() const { return *screen_; }
    Uint32 wake_event() const { return wake_event_; }

    /// Closes the window (the video subsystem goes with the object).
    void close();

  private:
    VideoSubsystem video_;
    WindowPtr window_;
    RendererPtr renderer_;
    std::unique_ptr<Screen> screen_;
    Uint32 wake_event_ = static_cast<Uint32>(-1);
    std::string problem_;
};

}  // namespace kav::window
