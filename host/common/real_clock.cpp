/*
 * Keeps time in microseconds from a starting time of day, adding what Steady has measured since
 * construction. Sleepers wait on a condition variable until their deadline or a wake from another
 * thread.
 */
#include "host/common/real_clock.hpp"

#include <ctime>

namespace kav::host {

Micros local_time_of_day() {
    const auto now = std::chrono::system_clock::now();
    const auto since_epoch =
        std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(since_epoch / micros_per_second);
    std::tm local{};
    // Without a local time, the time of day falls back to UTC.
    if (localtime_r(&seconds, &local) == nullptr) return since_epoch % micros_per_day;
    const Micros whole = (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) % 86400;
    return whole * micros_per_second + since_epoch % micros_per_second;
}

RealClock::RealClock() : RealClock(local_time_of_day()) {}

RealClock::RealClock(Micros start) : steady_start_(Steady::now()), start_(start) {}

// Does not wrap at midnight: it counts on past a full day.
Micros RealClock::now() {
    const auto elapsed = Steady::now() - steady_start_;
    return start_ + std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
}

void RealClock::sleep_until(Micros deadline) {
    std::unique_lock lock(mutex_);
    if (deadline == no_deadline) {
        woken_cv_.wait(lock, [this] { return woken_; });
    } else {
        const auto until = steady_start_ + std::chrono::microseconds(deadline - start_);
        woken_cv_.wait_until(lock, until, [this] { return woken_; });
    }
    // Uses up the wake-up. One that came before the sleep makes that sleep return at once, so it
    // is not lost.
    woken_ = false;
}

void RealClock::wake() {
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
    }
    woken_cv_.notify_all();
}

}  // namespace kav::host
