// The window's follow-up after a key: SDL is pumped every few milliseconds
// for a short while, so that an input method's text (which comes over D-Bus,
// not over the X connection) is read at once, and then the wait is the
// loop's own again, with no wake-up at rest.
#include "host/sdl/input_method_follow_up.hpp"

#include <gtest/gtest.h>

namespace kav::window {
namespace {

TEST(InputMethodFollowUp, PumpsForAShortWhileAfterEachKeyAndNeverAtRest) {
    InputMethodFollowUp follow_up;
    const int step_ms = static_cast<int>(InputMethodFollowUp::step / 1000);
    // At rest: the loop's own wait, forever or until its next time.
    EXPECT_FALSE(follow_up.pumping(0));
    EXPECT_EQ(follow_up.timeout_ms(0, -1), -1);
    EXPECT_EQ(follow_up.timeout_ms(0, 500), 500);

    const Micros key = 1'000'000;
    follow_up.key_seen(key);
    struct Case {
        Micros at;
        int loop_timeout_ms;
        bool pumping;
        int timeout_ms;
    };
    const Case cases[] = {
        {key, -1, true, step_ms},   // no time of its own: the step
        {key, 500, true, step_ms},  // a later time of its own: the step
        {key, 2, true, 2},          // an earlier one stays
        {key, 0, true, 0},          //
        {key + InputMethodFollowUp::span - 1, -1, true, step_ms},
        {key + InputMethodFollowUp::span, -1, false, -1},  // over: rest again
        {key + InputMethodFollowUp::span, 500, false, 500},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(follow_up.pumping(c.at), c.pumping) << c.at;
        EXPECT_EQ(follow_up.timeout_ms(c.at, c.loop_timeout_ms), c.timeout_ms) << c.at;
    }
    // The wake-ups a key costs are bounded.
    EXPECT_LE(InputMethodFollowUp::span / InputMethodFollowUp::step, 20);

    // A later key starts the follow-up anew.
    const Micros next = key + 10 * InputMethodFollowUp::span;
    EXPECT_FALSE(follow_up.pumping(next));
    follow_up.key_seen(next);
    EXPECT_TRUE(follow_up.pumping(next + InputMethodFollowUp::span / 2));
    EXPECT_FALSE(follow_up.pumping(next + InputMethodFollowUp::span));
}

}  // namespace
}  // namespace kav::window
