#pragma once

#include <SDL2/SDL.h>

#include <memory>

namespace kav::window {

/// Sends small parts of a window's SDL surface to the X server without
/// waiting for it. SDL's own update of the window's pixels waits for the
/// server's reply each time, which wakes the program a second time for every
/// picture; a blink or a typed character needs no such wait. Only where the
/// window is on X11 and its pixels are the server's own 32-bit format;
/// elsewhere `put` declines and SDL's update does the work.
class X11Pixels {
  public:
    explicit X11Pixels(SDL_Window* window);
    X11Pixels(const X11Pixels&) = delete;
    X11Pixels& operator=(const X11Pixels&) = delete;
    ~X11Pixels();

    /// Queues `rects` of `surface` (the window's own) for the server and
    /// returns true (the loop's next wait sends them: `EventWait`), or
    /// returns false having sent nothing: not on X11, another pixel format,
    /// or more pixels than are worth sending through the connection.
    bool put(SDL_Surface* surface, const SDL_Rect* rects, int count);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace kav::window
