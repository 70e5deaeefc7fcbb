#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "console/clock.hpp"
#include "host/common/blink.hpp"

namespace kav::window {

/// Sends small parts of a window's SDL surface to the X server without
/// waiting for it. SDL's own update of the window's pixels waits for the
/// server's reply each time, which wakes the program a second time for every
/// picture; a blink or a typed character needs no such wait. Only where the
/// window is on X11 and its pixels are the server's own 32-bit format;
/// elsewhere `put` declines and SDL's update does the work.
///
/// A blink shows the same few cells in two phases, turn after turn: the
/// pixels of each phase go to the server once, into a pixmap of that phase,
/// and every later turn to that phase copies them from there into the window
/// (a request of a few dozen bytes instead of the pixels). Once it keeps
/// both phases, the server can make the turns by itself for the next
/// seconds (`ServerTurns`), and the program sleeps meanwhile.
class X11Pixels {
  public:
    /// A blink turn: the snapshot stays, its phase turns from `from` to
    /// `phase`; the same turn again changes the same pixels the same way.
    struct Shown {
        std::uint64_t generation = 0;
        host::BlinkPhase from;
        host::BlinkPhase phase;
    };

    explicit X11Pixels(SDL_Window* window);
    X11Pixels(const X11Pixels&) = delete;
    X11Pixels& operator=(const X11Pixels&) = delete;
    ~X11Pixels();

    /// Queues `rects` of `surface` (the window's own) for the server and
    /// returns true (the loop's next wait sends them: `EventWait`), or
    /// returns false having sent nothing: not on X11, another pixel format,
    /// or more pixels than are worth sending through the connection.
    bool put(SDL_Surface* surface, const SDL_Rect* rects, int count);
    /// The same for a blink turn, whose pixels are those of `shown`: the
    /// server keeps them, and when it already holds these rectangles of
    /// `shown` they are copied there instead of sent.
    bool put(SDL_Surface* surface, const SDL_Rect* rects, int count, const Shown& shown);
    /// Makes the turn `shown` in the window from what the server keeps, and
    /// returns true; false, having sent nothing, when it keeps nothing of it.
    bool show(const Shown& shown);

    /// Hands the server the turns of the blink of `generation` after `now`
    /// for the next seconds (its only blinking part is in `parts`; it counts
    /// from `origin`), when it keeps the pixels of both phases; returns the
    /// time by which to hand on the next, or nothing when the server cannot
    /// make them.
    std::optional<Micros> turn_ahead(std::uint64_t generation, host::BlinkPhase parts,
                                     Micros origin, Micros now);
    /// The server makes the turns.
    bool turning() const;
    /// Stops the server's turns and forgets the pixels it kept; returns the
    /// rectangles they change, which the window shows in one phase or the
    /// other.
    std::vector<SDL_Rect> stop_turns();

  private:
    /// On X11, in the server's format, and few enough pixels.
    bool sendable(SDL_Surface* surface, const SDL_Rect* rects, int count) const;
    /// Queues `rects` of `surface` into `drawable` (the window or a pixmap:
    /// an X id); false when nothing could be.
    bool send(SDL_Surface* surface, const SDL_Rect* rects, int count, unsigned long drawable);

    struct State;
    struct Kept;
    void copy_kept(const Kept& kept);
    /// The rectangles `kept` holds, inside the pixmaps.
    std::vector<SDL_Rect> kept_rects(const Kept& kept) const;
    std::unique_ptr<State> state_;
};

}  // namespace kav::window
