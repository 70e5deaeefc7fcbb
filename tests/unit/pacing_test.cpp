#include "console/pacing.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "console/console.hpp"
#include "console/pc_keys.hpp"
#include "game/flow.hpp"
#include "support/machine.hpp"

namespace kav {
namespace {

constexpr Micros start = 10 * 3600 * micros_per_second;
constexpr Micros ms = 1000;

// --- the rules alone, on a clock the test moves --------------------------

/// Runs `passes` passes of `length` as the console does: resting (moving the
/// clock) wherever the pacing says. Returns the number of rests.
int run_passes(Pacing& pacing, Micros& now, int passes, Micros length, Micros rest) {
    int rests = 0;
    for (int i = 0; i < passes; ++i) {
        pacing.operation();
        if (const auto until = pacing.pass(now, length, rest)) {
            now = *until;
            ++rests;
        }
    }
    return rests;
}

TEST(Pacing, PassesCountTheirLengthAndRestOnlyWhenFarAhead) {
    struct Case {
        const char* what;
        int passes;
        Micros length;
        Micros rest;
        int rests;
    };
    const Case cases[] = {
        {"10000 key reads", 10000, Pacing::key_read_length, Pacing::key_read_rest, 100},
        {"5400 pause passes", 5400, Pacing::pause_pass_length, Pacing::pause_rest, 54},
        {"150 pause passes", 150, Pacing::pause_pass_length, Pacing::pause_rest, 1},
        {"7 key reads", 7, Pacing::key_read_length, Pacing::key_read_rest, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pacing pacing;
        Micros now = start;
        EXPECT_EQ(run_passes(pacing, now, c.passes, c.length, c.rest), c.rests);
        // What is counted beyond the last rest is owed before the game goes on.
        const Micros counted = start + c.passes * c.length;
        EXPECT_EQ(pacing.owed(now).value_or(now), counted);
    }
}

TEST(Pacing, AKeyDropsTheCountAheadAndThePassAfterItCountsNothing) {
    Pacing pacing;
    Micros now = start;
    run_passes(pacing, now, 50, Pacing::key_read_length, Pacing::key_read_rest);
    ASSERT_EQ(pacing.owed(now), start + 250 * ms);
    pacing.key_taken();
    EXPECT_EQ(pacing.owed(now), std::nullopt);
    EXPECT_EQ(pacing.pass(now, Pacing::key_read_length, Pacing::key_read_rest), std::nullopt);
    EXPECT_EQ(pacing.owed(now), std::nullopt) << "the pass after the key counted nothing";
    pacing.pass(now, Pacing::key_read_length, Pacing::key_read_rest);
    EXPECT_EQ(pacing.owed(now), now + 5 * ms);
}

TEST(Pacing, ATimerPollWaitsForTheNextHundredthOnlyWhenItWouldSpin) {
    const Micros now = start + 3 * ms;
    const Micros next_hundredth = start + 10 * ms;
    Pacing pacing;
    pacing.operation();
    EXPECT_EQ(pacing.timer_poll(36000.0f, now), std::nullopt) << "a first read";
    pacing.timer_returned(36000.0f);
    pacing.operation();
    EXPECT_EQ(pacing.timer_poll(36000.0f, now), next_hundredth) << "a poll straight after";

    // With other work between, the first repeat comes at once, the next waits.
    Pacing busy;
    for (int read = 1; read <= 3; ++read) {
        busy.operation();
        const auto wait = busy.timer_poll(36000.0f, now);
        EXPECT_EQ(wait.has_value(), read == 3) << "read " << read;
        busy.timer_returned(36000.0f);
        busy.operation();  // other work
    }
}

TEST(Pacing, ADeclaredKeyWaitSleepsUntilTheKeyAndTheReadsBeforeItReturnAtOnce) {
    Pacing pacing;
    pacing.declare_wait(Pacing::WaitKind::keys, std::nullopt, start);
    ASSERT_TRUE(pacing.waiting(Pacing::WaitKind::keys));
    // The first read is over at once (what the loop draws after it shows
    // first); the second looks, finds nothing, and its five milliseconds lie
    // ahead: the console sleeps, with no deadline.
    EXPECT_EQ(pacing.next_pass(start), Pacing::Pass::at_once);
    EXPECT_EQ(pacing.next_pass(start), Pacing::Pass::look);
    EXPECT_FALSE(pacing.finish_pass(start));
    EXPECT_EQ(pacing.wait_end(), std::nullopt);
    // A key wakes it 32 ms later: reads 1 to 5 (ending at 10 to 30 ms) were
    // over before it; read 6 (30 to 35 ms) is the one it came in.
    const Micros key_at = start + 32 * ms;
    pacing.woke(key_at);
    int behind = 0;
    while (pacing.next_pass(key_at) == Pacing::Pass::behind) ++behind;
    EXPECT_EQ(behind, 5);
    pacing.key_taken();
    EXPECT_FALSE(pacing.waiting(Pacing::WaitKind::keys)) << "a key ends the wait";

    // Declared again right after the key: its first pass is over at once.
    pacing.declare_wait(Pacing::WaitKind::keys, std::nullopt, key_at);
    EXPECT_EQ(pacing.next_pass(key_at), Pacing::Pass::at_once);
    EXPECT_EQ(pacing.next_pass(key_at), Pacing::Pass::look);
    EXPECT_FALSE(pacing.finish_pass(key_at));
    EXPECT_TRUE(pacing.finish_pass(key_at + 5 * ms));
}

TEST(Pacing, ACountedWaitEndsAtItsCountWhateverWakesItMeanwhile) {
    for (const auto kind : {Pacing::WaitKind::keys, Pacing::WaitKind::pause}) {
        const bool keys = kind == Pacing::WaitKind::keys;
        SCOPED_TRACE(keys ? "10000 key reads" : "5400 pause passes");
        const std::int64_t passes = keys ? 10000 : 5400;
        const Micros length = keys ? Pacing::key_read_length : Pacing::pause_pass_length;
        Pacing pacing;
        pacing.declare_wait(kind, passes, start);
        ASSERT_EQ(pacing.wait_end(), start + passes * length);
        // Woken twice on the way (a key for the pause, a stray wake-up), then
        // at the end; the wait counts every pass once and ends after the last.
        std::int64_t done = 0;
        for (const Micros woke : {start + 1234 * ms, start + 2000 * ms, start + passes * length}) {
            pacing.woke(woke);
            while (pacing.waiting(kind)) {
                if (pacing.next_pass(woke) != Pacing::Pass::look) {
                    ++done;
                    continue;
                }
                if (!pacing.finish_pass(woke)) break;
                ++done;
            }
            if (keys && woke == start + 1234 * ms) {
                EXPECT_EQ(done, 246);
            }
        }
        EXPECT_EQ(done, passes);
        EXPECT_FALSE(pacing.waiting(kind));
    }
}

TEST(Pacing, ABreakIsNoKeyForADeclaredWait) {
    Pacing pacing;
    pacing.declare_wait(Pacing::WaitKind::pause, 300, start);
    pacing.break_serviced();
    pacing.key_taken();
    EXPECT_TRUE(pacing.waiting(Pacing::WaitKind::pause)) << "no key ends a pause";
    EXPECT_EQ(pacing.wait_end(), start + 300 * ms);

    Pacing reads;
    reads.declare_wait(Pacing::WaitKind::keys, 10000, start);
    reads.break_serviced();
    EXPECT_TRUE(reads.waiting(Pacing::WaitKind::keys));
    EXPECT_EQ(reads.wait_end(), start + 50 * micros_per_second);
}

TEST(Pacing, AWaitDeclaredAfterCountedPassesGoesOnFromTheirCount) {
    // As the standings do: one empty read (5 ms counted, not yet rested),
    // then the 10000 reads; together 50.005 s, as without the declaration.
    Pacing pacing;
    Micros now = start;
    run_passes(pacing, now, 1, Pacing::key_read_length, Pacing::key_read_rest);
    pacing.declare_wait(Pacing::WaitKind::keys, 10000, now);
    EXPECT_EQ(pacing.wait_end(), start + 50'005 * ms);
    EXPECT_EQ(pacing.owed(now), std::nullopt) << "the wait took the count over";
}

// --- the console resting as its pacing says, on a virtual clock ------------

struct Sleeps : test::Machine {
    explicit Sleeps(Micros at = start) : test::Machine(at) {
        clock.on_sleep = [this](Micros deadline) {
            deadlines.push_back(deadline);
            if (on_sleep) on_sleep(deadline);
        };
    }
    std::vector<Micros> deadlines;
    std::function<void(Micros)> on_sleep;
};

TEST(DeclaredWait, AKeyWaitSleepsOnceAndTheKeyIsTakenByTheReadItCameIn) {
    Sleeps m;
    const Micros begin = m.clock.now();
    const Micros key_at = begin + 1'002'500;  // in read 200 (1000 to 1005 ms)
    m.on_sleep = [&](Micros) {
        m.clock.advance_to(key_at);
        m.console.press_key({'x', 45});
    };
    m.console.await_key();
    int reads = 0;
    Bytes key;
    while ((key = m.console.read_key()).empty()) ++reads;
    EXPECT_EQ(key, "x");
    EXPECT_EQ(reads, 200);
    EXPECT_EQ(m.deadlines, std::vector<Micros>{no_deadline});
    EXPECT_EQ(m.clock.now(), key_at);
}

TEST(DeclaredWait, CountedWaitsKeepTheirLengthWithOneSleep) {
    struct Case {
        const char* what;
        bool key_reads;
        std::int64_t passes;
        Micros length;
    };
    const Case cases[] = {
        {"the standings' 10000 reads", true, 10000, 50 * micros_per_second},
        {"the long name's 5400 passes", false, 5400, 5'400'000},
        {"the standings' 300 passes", false, 300, 300'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sleeps m;
        const Micros begin = m.clock.now();
        if (c.key_reads) {
            m.console.await_key(c.passes);
            for (std::int64_t i = 0; i < c.passes; ++i) ASSERT_EQ(m.console.read_key(), "");
        } else {
            m.console.await_pause(c.passes);
            for (std::int64_t i = 0; i < c.passes; ++i) m.console.pause_pass();
        }
        EXPECT_EQ(m.clock.now(), begin + c.length);
        EXPECT_EQ(m.deadlines, std::vector<Micros>{begin + c.length});
        m.console.timer_seconds();
        EXPECT_EQ(m.clock.now(), begin + c.length) << "nothing is owed after it";
    }
}

TEST(DeclaredWait, AKeyOrABreakDuringAPauseLeavesItsLengthAndTheBreakRunsAtItsTime) {
    Sleeps m;
    const Micros begin = m.clock.now();
    std::vector<Micros> handled;
    m.console.trap_break_key(shift::ctrl, scan::scroll_lock,
                             [&] { handled.push_back(m.clock.now()); });
    int wakes = 0;
    m.on_sleep = [&](Micros) {
        if (++wakes == 1) {
            m.clock.advance_to(begin + 700 * ms);
            m.console.press_key({'x', 45});
        } else if (wakes == 2) {
            m.clock.advance_to(begin + 1500 * ms);
            m.console.press_key(pc::ctrl_break);
        }
    };
    m.console.await_pause(1900);
    for (int i = 0; i < 1900; ++i) m.console.pause_pass();
    EXPECT_EQ(m.clock.now(), begin + 1900 * ms);
    EXPECT_EQ(handled, std::vector<Micros>{begin + 1500 * ms});
    EXPECT_EQ(m.console.queued_keys(), 1u) << "the pause reads no key";
    EXPECT_EQ(m.deadlines.size(), 3u);
}

TEST(DeclaredWait, ATimedWaitSleepsStraightToTheHundredthThatEndsIt) {
    // The game's timed wait declares itself; it ends exactly where the same
    // loop of polls ends without the declaration, after one sleep.
    struct Case {
        Micros start;
        float seconds;
    };
    const Case cases[] = {
        {start + 3 * ms, 0.4f},
        {start, 5.0f},
        {micros_per_day - 1500 * ms, 3.0f},  // across midnight
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " + " << c.seconds << " s");
        Sleeps polled(c.start);
        const float begin = polled.console.timer_seconds();
        for (;;) {
            float now = polled.console.timer_seconds();
            if (now < begin) now += 86400.0f;
            if (now >= begin + c.seconds) break;
        }
        Sleeps declared(c.start);
        wait_seconds(declared.console, c.seconds);
        EXPECT_EQ(declared.clock.now(), polled.clock.now());
        EXPECT_EQ(declared.deadlines.size(), 1u);
        EXPECT_GT(polled.deadlines.size(), 30u);
    }
}

TEST(DeclaredWait, AnyOtherWaitEndsTheDeclaredOne) {
    // A routine that declared a key wait and then polls the timer instead:
    // its later reads are paced as undeclared ones, not caught up at once.
    Sleeps m;
    m.console.await_key(10000);
    m.console.timer_seconds();
    const Micros after_timer = m.clock.now();
    for (int i = 0; i < 100; ++i) EXPECT_EQ(m.console.read_key(), "");
    EXPECT_EQ(m.clock.now(), after_timer + 500 * ms);
    EXPECT_EQ(m.deadlines, std::vector<Micros>{after_timer + 500 * ms});
}

}  // namespace
}  // namespace kav
