#include <gtest/gtest.h>

#include "console/console.hpp"
#include "support/machine.hpp"

namespace kav {
namespace {

constexpr Micros at(int hours, int minutes, int seconds, int hundredths = 0) {
    return ((hours * 60 + minutes) * 60 + seconds) * micros_per_second +
           hundredths * (micros_per_second / 100);
}

using test::Machine;

TEST(ConsoleClock, TimerSecondsCountsFromMidnightInHundredths) {
    struct Case {
        Micros now;
        float seconds;
    };
    const Case cases[] = {
        {at(0, 0, 0), 0.0f},
        {at(9, 5, 7, 25), 32707.25f},
        {at(12, 0, 0) + 4999, 43200.0f},  // below a hundredth: not yet counted
        {at(23, 59, 59, 99), 86399.99f},
        {micros_per_day + at(0, 0, 0, 50), 0.5f},  // the next day starts again at 0
    };
    for (const auto& c : cases) {
        Machine m(c.now);
        EXPECT_FLOAT_EQ(m.console.timer_seconds(), c.seconds) << c.now;
    }
}

TEST(ConsoleClock, ClockTextRoundsToTheNearestSecond) {
    struct Case {
        Micros now;
        const char* text;
    };
    const Case cases[] = {
        {at(9, 5, 7), "09:05:07"},
        {at(9, 5, 7, 49), "09:05:07"},
        {at(9, 5, 7, 50), "09:05:08"},
        {at(9, 59, 59, 50), "10:00:00"},  // carries into minutes and hours
        {at(13, 0, 0), "13:00:00"},
        {at(23, 59, 59, 50), "00:00:00"},  // rounds over midnight
        {micros_per_day + at(0, 0, 1), "00:00:01"},
    };
    for (const auto& c : cases) {
        Machine m(c.now);
        EXPECT_EQ(m.console.clock_text(), c.text) << c.now;
    }
}

TEST(ConsoleClock, RepeatedTimerPollWaitsForTheNextHundredth) {
    Machine m(at(10, 0, 0) + 3000);
    const float first = m.console.timer_seconds();
    const float second = m.console.timer_seconds();
    EXPECT_FLOAT_EQ(first, 36000.0f);
    EXPECT_FLOAT_EQ(second, 36000.01f);
    EXPECT_EQ(m.clock.now(), at(10, 0, 0, 1));
}

TEST(ConsoleClock, EmptyKeyReadsTakeFiveMillisecondsAndPausePassesOne) {
    Machine m(at(10, 0, 0));
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(m.console.read_key(), "");
    EXPECT_EQ(m.clock.now(), at(10, 0, 5));
    for (int i = 0; i < 500; ++i) m.console.pause_pass();
    EXPECT_EQ(m.clock.now(), at(10, 0, 5, 50));
}

TEST(ConsoleClock, TimedWaitAcrossMidnightSeesTheValueFallBack) {
    // A wait polls timer_seconds; just before midnight the value runs up to
    // 86399.99 and then starts again at 0, so a wait can tell that the day
    // turned over.
    Machine m(at(23, 59, 59, 98));
    EXPECT_FLOAT_EQ(m.console.timer_seconds(), 86399.98f);
    EXPECT_FLOAT_EQ(m.console.timer_seconds(), 86399.99f);
    EXPECT_FLOAT_EQ(m.console.timer_seconds(), 0.0f);
}

}  // namespace
}  // namespace kav
