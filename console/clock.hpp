#pragma once

#include <cstdint>
#include <limits>

namespace kav {

/// Microseconds. Every time in the console is one of these.
using Micros = std::int64_t;

inline constexpr Micros micros_per_second = 1'000'000;
inline constexpr Micros micros_per_day = 86'400 * micros_per_second;
/// The deadline of a sleep that only a wake ends.
inline constexpr Micros no_deadline = std::numeric_limits<Micros>::max();

/// The one clock that everything which waits or sounds reads. The window and
/// terminal hosts pass a real clock; tests pass a virtual one that moves only
/// while the game waits, so that a whole game runs in milliseconds.
class Clock {
  public:
    virtual ~Clock() = default;

    /// Microseconds since the local midnight of the day the program started.
    /// Steady: it never goes back, and it runs on past `micros_per_day` after
    /// midnight (the time of day is `now() % micros_per_day`).
    virtual Micros now() = 0;

    /// Hands the processor back until `deadline`, or until `wake` is called
    /// from any thread, whichever comes first; `no_deadline` waits for the
    /// wake alone, with no wake-up before it. A wake that arrives while
    /// nobody sleeps makes the next call return at once.
    virtual void sleep_until(Micros deadline) = 0;

    /// Ends a `sleep_until` early. Safe from any thread.
    virtual void wake() = 0;
};

}  // namespace kav
