#pragma once

#include "console/clock.hpp"

namespace kav::web {

/// The clock of the page: the local time of day when the page started the
/// game, carried on by the browser's monotonic clock (`performance.now`)
/// without the time the tab was hidden, so that a hidden tab stops the game
/// where it is (page_clock.js).
///
/// The game runs on the page's only thread, so a wait cannot block it: a
/// sleep unwinds the game's stack (Asyncify), hands the page back to the
/// browser and resumes from a timer, or earlier when a key press or the audio
/// calls `wake`. A sleep with `no_deadline` sets no timer: a page that waits
/// for a key costs the browser nothing until the key.
class BrowserClock final : public Clock {
  public:
    BrowserClock();

    Micros now() override;
    void sleep_until(Micros deadline) override;
    void wake() override;

    /// The page's time (kavPage.now), in milliseconds, of clock time `at`.
    double page_time_ms(Micros at) const;

  private:
    Micros start_;  // the time of day at page time `page_start_ms_`
    double page_start_ms_;
};

}  // namespace kav::web
