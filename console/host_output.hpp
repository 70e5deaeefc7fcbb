#pragma once

#include <cstdint>

#include "console/clock.hpp"

namespace kav {

/// What the console tells its host. The console calls these on the game
/// thread; a host that draws or sounds on another thread hands the news over.
class HostOutput {
  public:
    virtual ~HostOutput() = default;

    /// A new picture is ready in `Console::snapshot()`.
    virtual void screen_changed() = 0;

    /// From time `at` on (the console's clock) the speaker sounds `frequency`
    /// Hz, or nothing when it is 0. Calls come in order of `at`, at most a few
    /// milliseconds after `at` (or before it), so a host renders the timeline
    /// a fixed latency behind the clock.
    virtual void speaker(Micros at, std::uint16_t frequency) = 0;

    /// The console bell: code 7 to the system's console output.
    virtual void bell() = 0;
};

}  // namespace kav
