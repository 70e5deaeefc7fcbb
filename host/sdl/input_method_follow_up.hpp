#pragma once

#include <algorithm>
#include <optional>

#include "console/clock.hpp"

namespace kav::window {

/// How long the window keeps SDL pumping after a key. An input method
/// (ibus, fcitx) answers a key over D-Bus, and SDL reads its answer (the text
/// the key made) only as it pumps its events; a loop that sleeps on the X
/// connection alone would leave that text waiting for the next X event. So
/// for a short while after each key the wait comes back every few
/// milliseconds to let SDL pump, and then sleeps as before: the follow-up
/// costs a handful of wake-ups a key and none at rest.
class InputMethodFollowUp {
  public:
    static constexpr Micros span = 60'000;  ///< how long after a key SDL is pumped
    static constexpr Micros step = 5'000;   ///< how often meanwhile

    /// A key went down or up (or an input method reported its text) at `now`.
    void key_seen(Micros now) { until_ = now + span; }

    /// Whether SDL is to be pumped at `now` (the follow-up is on).
    bool pumping(Micros now) const { return until_ && now < *until_; }

    /// The wait's time limit in ms (-1: none) at `now`, given the loop's own.
    int timeout_ms(Micros now, int loop_timeout_ms) const {
        if (!pumping(now)) return loop_timeout_ms;
        const int step_ms = static_cast<int>(step / 1000);
        return loop_timeout_ms < 0 ? step_ms : std::min(loop_timeout_ms, step_ms);
    }

  private:
    std::optional<Micros> until_;
};

}  // namespace kav::window
