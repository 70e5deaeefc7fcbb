// The frame pacer every host's loop follows, on a virtual clock: when the
// loop wakes and whether it draws.
#include "host/common/frame_pacer.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "host/common/loop_output.hpp"

namespace kav::host {
namespace {

constexpr Micros interval = 16'000;
constexpr Micros start = 1'000'000;

/// Draws the frame that is due now, if any; true when it drew.
bool draw_if_due(FramePacer& pacer, Micros now) {
    const auto phase = pacer.frame(now);
    if (phase) pacer.drawn(now, *phase);
    return phase.has_value();
}

TEST(FramePacer, NothingDueAndNothingBlinkingSleepsUntilAnEvent) {
    FramePacer pacer(interval, start);
    EXPECT_EQ(pacer.wake_at(start), std::nullopt);
    EXPECT_EQ(pacer.frame(start), std::nullopt);
    // Nothing is drawn before the game's first picture, not even a lost one.
    pacer.shown_lost(true);
    EXPECT_EQ(pacer.wake_at(start), std::nullopt);
    EXPECT_EQ(pacer.frame(start), std::nullopt);

    pacer.picture_changed();
    EXPECT_EQ(pacer.wake_at(start), start);
    EXPECT_TRUE(draw_if_due(pacer, start));
    // Drawn, with nothing blinking: the loop sleeps until an event again.
    EXPECT_EQ(pacer.wake_at(start + 1), std::nullopt);
    EXPECT_EQ(pacer.frame(start + 1), std::nullopt);
}

TEST(FramePacer, FramesComeAnIntervalApartExceptTheAnswerToAKeyAndALostPicture) {
    struct Case {
        const char* what;
        void (*happen)(FramePacer&, Micros now);
        Micros wake_after;  // after the frame at `start`, at `start + 1000`
    };
    const Case cases[] = {
        {"a new picture", [](FramePacer& p, Micros) { p.picture_changed(); }, interval},
        {"a new picture after a key",
         [](FramePacer& p, Micros now) {
             p.key_pressed(now);
             p.picture_changed();
         },
         1000},
        {"a key that the last frame answered, then a picture",
         [](FramePacer& p, Micros) {
             p.key_pressed(start - 1);
             p.picture_changed();
         },
         interval},
        {"a picture lost, drawn at once", [](FramePacer& p, Micros) { p.shown_lost(true); }, 1000},
        {"a picture lost, drawn at the next frame",
         [](FramePacer& p, Micros) { p.shown_lost(false); }, interval},
    };
    for (const Case& c : cases) {
        FramePacer pacer(interval, start - interval);
        pacer.picture_changed();
        ASSERT_TRUE(draw_if_due(pacer, start)) << c.what;
        const Micros now = start + 1000;
        c.happen(pacer, now);
        EXPECT_EQ(pacer.wake_at(now), start + c.wake_after) << c.what;
        EXPECT_EQ(draw_if_due(pacer, now), c.wake_after == 1000) << c.what;
        EXPECT_TRUE(draw_if_due(pacer, start + interval) || c.wake_after == 1000) << c.what;
        EXPECT_EQ(pacer.wake_at(start + interval + 1), std::nullopt) << c.what;
    }
}

/// Runs a loop on the pacer for ten seconds with nothing happening and counts
/// its wake-ups and its frames.
struct Rest {
    int wakes = 0;
    int frames = 0;
};
Rest rest_ten_seconds(BlinkPhase blinking, Micros origin) {
    FramePacer pacer(interval, start, origin);
    pacer.picture_changed();
    pacer.set_blinking(blinking);
    draw_if_due(pacer, start);
    Rest rest;
    Micros now = start;
    while (const auto wake = pacer.wake_at(now)) {
        EXPECT_GT(*wake, now) << "a wake-up with nothing to do";
        now = *wake;
        if (now > start + 10 * micros_per_second) break;
        ++rest.wakes;
        const auto phase = pacer.frame(now);
        if (!phase) continue;
        EXPECT_EQ(*phase, blink_phase_at(now - origin));
        pacer.drawn(now, *phase);
        ++rest.frames;
    }
    return rest;
}

TEST(FramePacer, WhatBlinksWakesTheLoopOnlyWhenItTurnsAndEachWakeDraws) {
    struct Case {
        const char* what;
        BlinkPhase blinking;
        int turns;  // in ten seconds
    };
    const Case cases[] = {
        {"nothing", {false, false}, 0},
        // 3.75 a second: a half period of 16 frames of a 60 Hz screen.
        {"blinking characters", {true, false}, 37},
        {"the line-input cursor", {false, true}, 75},
        {"both", {true, true}, 75},
    };
    for (const Micros origin : {Micros{0}, start, start - 100'000}) {
        for (const Case& c : cases) {
            const Rest rest = rest_ten_seconds(c.blinking, origin);
            EXPECT_EQ(rest.frames, rest.wakes) << c.what;
            EXPECT_NEAR(rest.wakes, c.turns, 1) << c.what << ", blink from " << origin;
        }
    }
}

TEST(FramePacer, TurnsHandedToTheDisplayWakeTheLoopOnlyToHandOnTheNext) {
    FramePacer pacer(interval, start, 0);
    pacer.picture_changed();
    pacer.set_blinking({true, false});
    ASSERT_TRUE(draw_if_due(pacer, start));
    // Each frame hands the display the turns of the next seconds, and the
    // loop looks again 7 s later: 30 s of blinking wake it 4 times.
    constexpr Micros hand_on = 7 * micros_per_second;
    pacer.turns_ahead(start + hand_on);
    int wakes = 0;
    Micros now = start;
    for (;;) {
        const auto wake = pacer.wake_at(now);
        ASSERT_TRUE(wake);
        ASSERT_GT(*wake, now);
        if (*wake > start + 30 * micros_per_second) break;
        now = *wake;
        EXPECT_EQ(pacer.frame(now - 1), std::nullopt) << "a frame before the hand-on time";
        ASSERT_TRUE(draw_if_due(pacer, now));
        pacer.turns_ahead(now + hand_on);
        ++wakes;
    }
    EXPECT_EQ(wakes, 4);
    // A new picture meanwhile is drawn at once, and that frame ends the
    // display's turns: the next turn is the loop's own again.
    now += 1'000'000;
    pacer.picture_changed();
    EXPECT_EQ(pacer.wake_at(now), now);
    ASSERT_TRUE(draw_if_due(pacer, now));
    EXPECT_EQ(pacer.wake_at(now), next_blink_change(now, {true, false}));
}

/// The output every host's loop takes its news from.
struct CountingSound final : Sound {
    int changes = 0;
    int bells = 0;
    void speaker(Micros, std::uint16_t) override { ++changes; }
    void bell() override { ++bells; }
};

TEST(LoopOutput, WakesTheLoopOnceUntilItIsWokenAndHandsOnTheSound) {
    for (const auto bell : {LoopOutput::Bell::to_sound, LoopOutput::Bell::to_loop}) {
        CountingSound sound;
        int wakes = 0;
        LoopOutput output(
            sound, [&wakes] { return ++wakes, true; }, bell);
        output.screen_changed();
        output.screen_changed();
        output.bell();
        EXPECT_EQ(wakes, 1) << "one wake-up on its way is enough";
        output.woken();
        EXPECT_TRUE(output.take_picture());
        EXPECT_FALSE(output.take_picture());
        const bool to_loop = bell == LoopOutput::Bell::to_loop;
        EXPECT_EQ(output.take_bells(), to_loop ? 1 : 0);
        EXPECT_EQ(sound.bells, to_loop ? 0 : 1);
        output.speaker(5, 440);
        EXPECT_EQ(sound.changes, 1);
        output.bell();
        EXPECT_EQ(wakes, to_loop ? 2 : 1);
    }

    // A wake-up that could not be delivered is tried again with the next news.
    CountingSound sound;
    bool deliver = false;
    int tries = 0;
    LoopOutput output(sound, [&] { return ++tries, deliver; });
    output.screen_changed();
    deliver = true;
    output.screen_changed();
    output.screen_changed();
    EXPECT_EQ(tries, 2);
}

}  // namespace
}  // namespace kav::host
