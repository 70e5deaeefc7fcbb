#pragma once

#include <functional>
#include <stdexcept>

#include "console/clock.hpp"

namespace kav {

/// A clock that moves only when the game hands the processor back: every
/// `sleep_until` jumps straight to its deadline (or to the moment `on_sleep`
/// brings something forward); a sleep with `no_deadline` must be woken by
/// `on_sleep`. Single-threaded: the game and the script that
/// plays it run on the test's thread.
class VirtualClock : public Clock {
  public:
    explicit VirtualClock(Micros start = 12 * 3600 * micros_per_second) : now_(start) {}

    Micros now() override { return now_; }

    /// Called at the start of every sleep with its deadline; it may press
    /// keys and move the clock itself (`advance_to`), never past the deadline.
    std::function<void(Micros deadline)> on_sleep;

    void sleep_until(Micros deadline) override {
        if (woken_) {
            woken_ = false;
            return;
        }
        if (on_sleep) on_sleep(deadline);
        if (woken_) {
            woken_ = false;
            return;
        }
        // Nothing will ever wake a sleep without a deadline here: in a real
        // run the program would hang, so the test fails instead.
        if (deadline == no_deadline)
            throw std::logic_error("a sleep without a deadline that nothing wakes");
        if (deadline > now_) now_ = deadline;
    }

    void wake() override { woken_ = true; }

    void advance_to(Micros time) {
        if (time > now_) now_ = time;
    }

  private:
    Micros now_;
    bool woken_ = false;
};

}  // namespace kav
