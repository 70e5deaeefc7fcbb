// The sound operations through the console, in virtual time.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "console/console.hpp"
#include "support/machine.hpp"

namespace kav {
namespace {

using Changes = std::vector<SpeakerChange>;

class SoundOps : public ::testing::Test, protected test::Machine {
  protected:
    const Micros t0 = clock.now();

    /// Time of tick `k` of a tone clock started at `start`.
    static Micros tick(Micros start, std::int64_t k) { return start + tone_period_offset(k); }
    Micros tick(std::int64_t k) const { return tick(t0, k); }
    /// Lets everything queued play out.
    void play_out() {
        if (const auto end = console.sound().when_stopped()) clock.advance_to(*end);
        console.random_unit();  // any operation brings the sound up to date
        ASSERT_FALSE(console.sound().running());
    }
};

TEST_F(SoundOps, DurationBelowHalfAUnitQueuesNothingWhateverTheFrequency) {
    for (const std::int16_t hz : {440, 5, -7}) {
        console.play_tone(hz, 0.02f);
        EXPECT_EQ(clock.now(), t0);
        EXPECT_FALSE(console.sound().running());
        EXPECT_TRUE(console.sound().queue().empty());
    }
    EXPECT_TRUE(output.speaker_changes.empty());
}

TEST_F(SoundOps, ZeroDurationSilencesAPlayingTone) {
    console.play_tone(37, 24);
    console.play_tone(300, 1);
    clock.advance_to(t0 + 100'000);
    console.play_tone(999, 0);
    EXPECT_EQ(output.speaker_changes, (Changes{{tick(1), 37}, {t0 + 100'000, 0}}));
    EXPECT_FALSE(console.sound().running());
    EXPECT_TRUE(console.sound().queue().empty());
    EXPECT_EQ(console.sound().notes_waiting(), 0);
    // Nothing left to play later on.
    clock.advance_to(t0 + 5 * micros_per_second);
    console.random_unit();
    EXPECT_EQ(output.speaker_changes.size(), 2u);
}

TEST_F(SoundOps, QuickShortTonesPlayBackToBackAndTheThirdWaits) {
    std::vector<Micros> returned;
    for (const std::int16_t hz : {400, 401, 402}) {
        console.play_tone(hz, 0.15f);
        returned.push_back(clock.now());
    }
    // The first tone is taken at tick 1 with 4 periods: one left at tick 4.
    EXPECT_EQ(returned, (std::vector<Micros>{t0, t0, tick(4)}));
    play_out();
    EXPECT_EQ(output.speaker_changes,
              (Changes{{tick(1), 400}, {tick(5), 401}, {tick(9), 402}, {tick(13), 0}}));
}

TEST_F(SoundOps, RaceStepTonesReturnAtOnce) {
    for (int step = 0; step < 3; ++step) {
        const Micros before = clock.now();
        console.play_tone(500, 0.5f);
        console.play_tone(200, 0.5f);
        EXPECT_EQ(clock.now(), before);
        clock.advance_to(before + 400'000);
    }
    play_out();
    const Micros second_step = t0 + 400'000;
    EXPECT_EQ(output.speaker_changes[3], (SpeakerChange{tick(second_step, 1), 500}));
    EXPECT_EQ(output.speaker_changes[4], (SpeakerChange{tick(second_step, 17), 200}));
    EXPECT_EQ(output.speaker_changes[5], (SpeakerChange{tick(second_step, 33), 0}));
}

TEST_F(SoundOps, BeepRingsOnlyAfterTheRumbleWithoutTouchingTheScreen) {
    console.beep();  // nothing plays: at once
    EXPECT_EQ(output.bells, (std::vector<Micros>{t0}));

    console.print_text("abc", LineEnd::stay);
    const auto cells = console.text().cells();
    const int row = console.text().row();
    const int column = console.text().column();

    console.play_tone(37, 24);
    EXPECT_EQ(clock.now(), t0);
    console.beep();
    // 792 periods from tick 1: the clock stops at tick 793, about 1.361 s.
    const Micros silent = tick(793);
    ASSERT_EQ(output.bells.size(), 2u);
    EXPECT_EQ(output.bells[1], silent);
    EXPECT_GT(output.bells[1] - t0, 1'360'000);
    EXPECT_EQ(output.speaker_changes, (Changes{{tick(1), 37}, {silent, 0}}));
    EXPECT_FALSE(console.sound().running());

    EXPECT_EQ(console.text().cells(), cells);
    EXPECT_EQ(console.text().row(), row);
    EXPECT_EQ(console.text().column(), column);
}

/// Remembers the clock's time at which each speaker change reached it.
class LatenessOutput : public HostOutput {
  public:
    explicit LatenessOutput(Clock& clock) : clock_(clock) {}
    std::vector<std::pair<Micros, Micros>> changes;  // (at, told at)
    void screen_changed() override {}
    void speaker(Micros at, std::uint16_t) override { changes.emplace_back(at, clock_.now()); }
    void bell() override {}

  private:
    Clock& clock_;
};

TEST(SoundTiming, SpeakerChangesReachTheHostOnTimeWhileTheGamePolls) {
    // The game's timed waits poll the clock, and a repeated value idles to
    // the next hundredth; the race tones (27.5 ms each) change the speaker
    // inside such idles, and the host must hear of it then, not up to 10 ms
    // later.
    const std::function<void(Console&)> polls[] = {
        [](Console& c) { c.timer_seconds(); },
        [](Console& c) { c.read_key(); },
        [](Console& c) { c.pause_pass(); },
    };
    for (const auto& poll : polls) {
        VirtualClock clock;
        LatenessOutput out{clock};
        Console console{clock, out};
        const Micros start = clock.now();
        console.play_tone(500, 0.5f);
        console.play_tone(200, 0.5f);
        while (clock.now() < start + 100'000) poll(console);
        ASSERT_EQ(out.changes.size(), 3u);
        for (const auto& [at, told] : out.changes) EXPECT_EQ(told, at);
    }
}

TEST_F(SoundOps, LongMusicFillsTheQueueAndReturnsBeforeItsLastNote) {
    // 30 notes of 11 units (15 periods) with a 1-unit gap each: 60 entries.
    console.play_music("l64" + Bytes(30, 'c'));
    // Note k starts at tick 1 + 16 k. The call returns when the last note but
    // one (k = 28) is in its last period, with its gap and the last note to go.
    EXPECT_EQ(clock.now(), tick(1 + 16 * 28 + 14));
    EXPECT_EQ(console.sound().notes_waiting(), 1);
    play_out();
    ASSERT_EQ(output.speaker_changes.size(), 60u);
    for (int k = 0; k < 30; ++k) {
        EXPECT_EQ(output.speaker_changes[2 * k], (SpeakerChange{tick(1 + 16 * k), 1047}));
        EXPECT_EQ(output.speaker_changes[2 * k + 1], (SpeakerChange{tick(16 + 16 * k), 0}));
    }
}

TEST_F(SoundOps, WinnersMelodyReturnsWhileTheLastNoteIsStillToPlay) {
    console.play_music("p10l8gp12ggl5gl10efgefgefl1g");
    // 28 entries fit the queue, so the clock starts at the end of the string.
    // Before the last G come 1863 periods: rest 120; G 130 + 18; rest 99;
    // two G of 130 + 18; G 210 + 30; eight notes of 105 + 15.
    // The call returns when the last F (105 periods, then a gap of 15) is in
    // its last period.
    EXPECT_EQ(clock.now(), tick(1864 - 15 - 1));
    play_out();
    const auto& changes = output.speaker_changes;
    ASSERT_GE(changes.size(), 2u);
    // The last G sounds 1050 periods (about 1.8 s) after the call returned;
    // its gap is silent like the stop that follows, so it adds no change.
    EXPECT_EQ(changes[changes.size() - 2], (SpeakerChange{tick(1864), 1568}));
    EXPECT_EQ(changes.back(), (SpeakerChange{tick(1864 + 1050), 0}));
    EXPECT_EQ(console.sound().music().default_length, 1);
}

TEST_F(SoundOps, IllegalArgumentsEndTheProgram) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"36 Hz", [&] { console.play_tone(36, 1); }},
        {"1 Hz", [&] { console.play_tone(1, 1); }},
        {"-1 Hz", [&] { console.play_tone(-1, 1); }},
        {"negative duration", [&] { console.play_tone(440, -1); }},
        {"65536 ticks", [&] { console.play_tone(440, 65536); }},
        {"NaN ticks", [&] { console.play_tone(440, nan); }},
        {"unknown command", [&] { console.play_music("cdx"); }},
        {"length 0", [&] { console.play_music("l0c"); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        try {
            call();
            ADD_FAILURE() << "no end";
        } catch (const ProgramEnd& end) {
            EXPECT_EQ(end.status, 1);
            EXPECT_EQ(end.message, "Illegal function call");
        }
    }
    EXPECT_TRUE(console.sound().queue().empty());
}

}  // namespace
}  // namespace kav
