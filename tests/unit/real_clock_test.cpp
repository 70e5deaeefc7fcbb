#include "host/common/real_clock.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace kav {
namespace {

TEST(RealClock, ASleepWithoutADeadlineEndsOnlyOnAWake) {
    host::RealClock clock;
    // A wake that comes first is kept: the sleep returns at once.
    clock.wake();
    clock.sleep_until(no_deadline);

    // Otherwise only the wake ends it, however late it comes.
    std::atomic<bool> waking{false};
    std::thread waker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        waking = true;
        clock.wake();
    });
    clock.sleep_until(no_deadline);
    EXPECT_TRUE(waking.load()) << "the sleep ended before anything woke it";
    waker.join();
}

}  // namespace
}  // namespace kav
