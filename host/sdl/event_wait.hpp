#pragma once

#include <SDL2/SDL.h>

#include <memory>

#include "host/sdl/input_method_follow_up.hpp"

namespace kav::window {

/// How the window's loop sleeps and is woken. On X11 it sleeps in one poll()
/// on the X server's connection and a wake-up of its own, and leaves SDL
/// alone until the connection has something: SDL's own wait reads the
/// connection a dozen times and more every time it wakes, a blink's wake-up
/// needs none of that. Elsewhere it is SDL's wait, woken by an SDL event.
class EventWait {
  public:
    /// `wake_event`: the SDL event that wakes SDL's wait.
    EventWait(SDL_Window* window, Uint32 wake_event);
    EventWait(const EventWait&) = delete;
    EventWait& operator=(const EventWait&) = delete;
    ~EventWait();

    /// Wakes the loop; safe from any thread. False when it could not.
    bool wake();

    /// What ended a wait.
    struct Woken {
        bool events = false;  // SDL may have events: poll them
        bool wake = false;    // `wake` was called (SDL's wait: its event is among them)
    };
    /// Sleeps for at most `timeout_ms` (-1: until something comes); `now`:
    /// the loop's steady time in microseconds.
    Woken wait(int timeout_ms, Micros now);

    /// A key went down or up, or an input method reported text: for a short
    /// while the wait lets SDL pump its events (InputMethodFollowUp).
    void key_seen(Micros now);

  private:
    struct X11;
    Uint32 wake_event_;
    std::unique_ptr<X11> x11_;  // none: SDL's wait
    InputMethodFollowUp follow_up_;
};

}  // namespace kav::window
