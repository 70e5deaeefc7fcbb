#include <gtest/gtest.h>

#include <functional>
#include <vector>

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

/// Remembers when each picture was published and each tone change told.
class TimedOutput : public HostOutput {
  public:
    explicit TimedOutput(Clock& clock) : clock_(clock) {}
    std::vector<Micros> pictures;
    std::vector<Micros> tones;
    void screen_changed() override { pictures.push_back(clock_.now()); }
    void speaker(Micros at, std::uint16_t) override { tones.push_back(at); }
    void bell() override {}

  private:
    Clock& clock_;
};

struct PacedMachine {
    explicit PacedMachine(Micros start = at(10, 0, 0)) : clock(start), start(start) {
        clock.on_sleep = [this](Micros deadline) {
            ++hand_backs;
            if (on_sleep) on_sleep(deadline);
        };
    }
    VirtualClock clock;
    TimedOutput output{clock};
    Console console{clock, output};
    Micros start;
    int hand_backs = 0;
    std::function<void(Micros)> on_sleep;
};

TEST(ConsolePacing, CountedWaitsKeepTheirLengthAndHandTheProcessorBackRarely) {
    // Each pass counts its length; the processor is handed back half a
    // second (key reads) or a tenth of a second (pause passes) at a time. The
    // game's counted waits end on a rest, so what follows them happens after
    // them; any other count is made good before what follows it (here a timer
    // read).
    struct Case {
        const char* what;
        int passes;
        bool key_reads;
        Micros length;
        Micros rest;
    };
    const Case cases[] = {
        {"the standings' 10000 empty reads", 10000, true, 50 * micros_per_second, 500'000},
        {"the long name's 5400 pause passes", 5400, false, 5'400'000, 100'000},
        {"the game over's 1900 pause passes", 1900, false, 1'900'000, 100'000},
        {"the standings' 300 pause passes", 300, false, 300'000, 100'000},
        {"150 pause passes", 150, false, 150'000, 100'000},
        {"7 empty reads", 7, true, 35'000, 500'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PacedMachine m;
        for (int i = 0; i < c.passes; ++i) {
            if (c.key_reads)
                ASSERT_EQ(m.console.read_key(), "");
            else
                m.console.pause_pass();
        }
        EXPECT_LE(m.hand_backs, c.length / c.rest + 1);
        if (c.length % c.rest == 0) {
            EXPECT_EQ(m.clock.now(), m.start + c.length);
        }
        m.console.timer_seconds();
        EXPECT_EQ(m.clock.now(), m.start + c.length);
    }
}

TEST(ConsolePacing, PictureAndToneAfterACountedPauseComeWhenItEnds) {
    PacedMachine m;
    m.console.print_text("A");
    for (int i = 0; i < 150; ++i) m.console.pause_pass();
    m.console.print_text("B");
    m.console.play_tone(440, 1.0f);
    m.console.read_key();  // the first pass of a key wait shows the picture
    for (int i = 0; i < 200; ++i) m.console.pause_pass();
    ASSERT_EQ(m.output.pictures.size(), 2u);
    EXPECT_EQ(m.output.pictures[0], m.start);
    EXPECT_EQ(m.output.pictures[1], m.start + 150'000);
    // The tone clock starts then; the tone sounds from its first tick.
    ASSERT_FALSE(m.output.tones.empty());
    EXPECT_EQ(m.output.tones.front(), m.start + 150'000 + tone_period_offset(1));
}

TEST(ConsolePacing, AKeyEndsTheRestAtOnceAndItsAnswerShowsWithoutAnotherRest) {
    // The key comes 30 ms into a rest of half a second; the read after it returns
    // the key then. As in the menu, the game reads once more before it
    // draws its answer, which the read after that publishes, all without a
    // further rest and at the time of the key.
    PacedMachine m;
    const Micros key_at = m.start + 30'000;
    m.on_sleep = [&](Micros deadline) {
        if (deadline > key_at && m.clock.now() < key_at) {
            m.clock.advance_to(key_at);
            m.console.press_key({'s', 31});
        }
    };
    Bytes key;
    while ((key = m.console.read_key()).empty()) {
    }
    EXPECT_EQ(key, "s");
    EXPECT_EQ(m.clock.now(), key_at);
    const int rests = m.hand_backs;
    const std::size_t pictures = m.output.pictures.size();
    EXPECT_EQ(m.console.read_key(), "");
    m.console.print_text("Suono disattivo");
    EXPECT_EQ(m.console.read_key(), "");
    EXPECT_EQ(m.hand_backs, rests);
    ASSERT_EQ(m.output.pictures.size(), pictures + 1);
    EXPECT_EQ(m.output.pictures.back(), key_at);
}

TEST(ConsolePacing, AKeyDuringACountedPauseLeavesItsLength) {
    // The pause reads no keys: a key wakes the rest, the pause goes on.
    PacedMachine m;
    m.on_sleep = [&](Micros deadline) {
        const Micros key_at = m.start + 530'000;
        if (deadline > key_at && m.clock.now() < key_at && m.console.queued_keys() == 0) {
            m.clock.advance_to(key_at);
            m.console.press_key({'x', 45});
        }
    };
    for (int i = 0; i < 1900; ++i) m.console.pause_pass();
    m.console.timer_seconds();
    EXPECT_EQ(m.clock.now(), m.start + 1'900'000);
    EXPECT_EQ(m.console.queued_keys(), 1u);
}

TEST(ConsolePacing, TimedWaitsInARowLastWhatTheyAsk) {
    // As the race does: a wait of 0.4 s polling the timer, some drawing,
    // the next wait. Each lasts exactly 0.4 s; none picks up a hundredth.
    PacedMachine m(at(10, 0, 0) + 3000);
    const auto wait = [&](float seconds) {
        const float begin = m.console.timer_seconds();
        while (m.console.timer_seconds() < begin + seconds) {
        }
    };
    wait(0.4f);
    Micros previous = m.clock.now();
    EXPECT_EQ(previous, at(10, 0, 0, 40));
    for (int step = 0; step < 5; ++step) {
        m.console.print_text("step");
        m.console.random_unit();
        wait(0.4f);
        EXPECT_EQ(m.clock.now() - previous, 400'000) << "step " << step;
        previous = m.clock.now();
    }
}

TEST(ConsolePacing, TimerPollsWithWorkBetweenStillRest) {
    // A loop that does something else between its polls gets each hundredth
    // at most twice before it rests: it never spins.
    PacedMachine m;
    for (int i = 0; i < 200; ++i) {
        m.console.timer_seconds();
        m.console.random_unit();
    }
    EXPECT_GE(m.clock.now(), m.start + 99 * 10'000);
}

}  // namespace
}  // namespace kav
