#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "console/clock.hpp"

struct _XDisplay;

namespace kav::window {

/// Turns of a blink that the X server makes by itself at their times, so
/// that the program need not wake for them: on a connection of its own, each
/// turn waits on the server's clock (the SYNC extension's SERVERTIME
/// counter) and then copies a phase's pixels, which the server already
/// keeps in a pixmap, into the window. The connection does nothing else, so
/// its waits hold up no other request of the program. Stopping kills that
/// connection on the server through the program's own, which drops every
/// turn not yet made before any later request of the program is carried out.
class ServerTurns {
  public:
    /// The server's clock counter, found once through `display`; 0 when the
    /// server has none.
    static std::uint32_t find_clock(_XDisplay* display);
    /// A connection to `display`'s server for `window`'s turns; nothing when
    /// it cannot be had. `clock`: `find_clock`'s answer.
    static std::unique_ptr<ServerTurns> open(_XDisplay* display, unsigned long window,
                                             std::uint32_t clock);
    ServerTurns(const ServerTurns&) = delete;
    ServerTurns& operator=(const ServerTurns&) = delete;
    /// Stops: the turns not yet made are dropped.
    ~ServerTurns();

    /// A turn at the steady time `at` (microseconds): `rects` of `pixmap`
    /// copied into the window.
    void add(Micros at, unsigned long pixmap, const std::vector<SDL_Rect>& rects);
    /// Sends the turns added; false when the connection is lost.
    bool send();

  private:
    struct Connection;
    explicit ServerTurns(std::unique_ptr<Connection> connection);
    std::unique_ptr<Connection> connection_;
};

}  // namespace kav::window
