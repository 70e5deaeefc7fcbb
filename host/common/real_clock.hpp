#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "console/clock.hpp"

namespace kav::host {

/// The clock of a real run: the local time of day when the program started,
/// carried on by the steady clock, so that it never jumps when the system
/// time is set or the summer time begins. Shared by every host that runs the
/// game in real time.
class RealClock : public Clock {
  public:
    RealClock();
    /// For tests: a clock that reads `start` now.
    explicit RealClock(Micros start);

    Micros now() override;
    void sleep_until(Micros deadline) override;
    void wake() override;

  private:
    using Steady = std::chrono::steady_clock;

    Steady::time_point steady_start_;
    Micros start_;  // the time of day at `steady_start_`

    std::mutex mutex_;
    std::condition_variable woken_cv_;
    bool woken_ = false;  // guarded by mutex_
};

/// Microseconds since the last local midnight, from the system clock.
Micros local_time_of_day();

}  // namespace kav::host
