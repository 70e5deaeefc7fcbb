/*
 * Checks the arithmetic that turns durations and pitches into timer periods and hertz, then the
 * model that plays queued entries on that clock. Entries pushed into a model stay put until start
 * sets the period grid; advance_to then takes them at period boundaries and returns the speaker
 * changes up to the given time. The when_ queries predict the tick at which a condition will come
 * about, and stop ends playing at once. No real time passes, since each test hands in its own
 * microseconds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "console/sound.hpp"

namespace kav {
namespace {

// Nonzero, so a result given as an offset instead of an absolute time would fail.
constexpr Micros start = 1'000'000;
// Absolute time of the k-th period boundary after start. It asks for the whole offset each time,
// because adding up rounded single periods would drift.
Micros tick(std::int64_t k) {
    return start + tone_period_offset(k);
}

ToneEntry note(std::uint16_t periods, std::uint16_t hz) {
    return {ToneEntry::Kind::note, periods, hz};
}
ToneEntry gap(std::uint16_t periods) {
    return {ToneEntry::Kind::gap, periods, 0};
}

// A tick has 22 units and a unit 1.5 periods, with the fraction dropped: 0.15 ticks are 3.3, so 3
// units, and 4.5, so 4 periods.
TEST(ToneDurations, GameDurationsGiveTheirUnitsAndPeriods) {
    struct Case {
        float ticks;
        std::uint32_t units;
        std::uint16_t periods;
    };
    for (const Case c : {Case{0.1f, 2, 3}, Case{0.15f, 3, 4}, Case{0.5f, 11, 16},
                         Case{0.7f, 15, 22}, Case{24.0f, 528, 792}}) {
        SCOPED_TRACE(c.ticks);
        EXPECT_EQ(tone_units(c.ticks), c.units);
        EXPECT_EQ(periods_for_units(c.units), c.periods);
    }
}

TEST(ToneDurations, RoundingLimitsAndIllegalDurations) {
    // Halves go to the even neighbour: 0.25 x 22 = 5.5, 0.75 x 22 = 16.5.
    EXPECT_EQ(tone_units(0.25f), 6u);
    EXPECT_EQ(tone_units(0.75f), 16u);
    EXPECT_EQ(tone_units(0.02f), 0u);  // 0.44 units: nothing to play
    EXPECT_EQ(tone_units(0.0f), 0u);
    EXPECT_EQ(tone_units(65535.4f), 65535u);  // capped, still legal
    // 43690 units are exactly 65535 periods, the most 16 bits hold; anything longer is capped
    // there instead of wrapping.
    EXPECT_EQ(periods_for_units(65535), 65535);
    EXPECT_EQ(periods_for_units(43690), 65535);
    EXPECT_EQ(periods_for_units(43689), 65533);

    // Illegal input gives an empty optional, unlike a legal zero. 65535.5 is the first value that
    // rounds to 65536, and -0.01 is refused although it would round to 0.
    for (const float bad :
         {-0.01f, -1.0f, 65535.5f, 65536.0f, 1e9f, std::numeric_limits<float>::infinity(),
          std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(tone_units(bad).has_value());
    }
}

// Zero is legal, but 1 to 36 are not.
TEST(ToneFrequencies, LegalRange) {
    for (const std::int16_t hz : {0, 37, 440, 32767}) EXPECT_TRUE(tone_frequency_legal(hz)) << hz;
    for (const std::int16_t hz : {1, 36, -1, -32768}) EXPECT_FALSE(tone_frequency_legal(hz)) << hz;
}

TEST(ToneFrequencies, PitchTableShiftsWithRounding) {
    // Octave 4: C D E F G A of the game's strings.
    const std::pair<int, std::uint16_t> octave4[] = {{0, 1047}, {2, 1175}, {4, 1319},
                                                     {5, 1397}, {7, 1568}, {9, 1760}};
    for (const auto& [semitone, hz] : octave4) EXPECT_EQ(note_frequency(4, semitone), hz);
    EXPECT_EQ(note_frequency(2, 9), 440);    // A
    EXPECT_EQ(note_frequency(6, 11), 7902);  // the table itself
    EXPECT_EQ(note_frequency(0, 0), 65);     // 4186 / 64 = 65.4
    // Lower octaves halve the top one by shifting; the last bit shifted out is added back, so 2217
    // becomes 2218.
    EXPECT_EQ(note_frequency(5, 1), 2218);   // 4435 / 2 = 2217.5, last bit out 1
}

TEST(ToneClock, PeriodsAreExactAndEntriesFollowBackToBack) {
    SoundModel model;
    ASSERT_TRUE(model.push(note(4, 1000)));
    ASSERT_TRUE(model.push(gap(2)));
    ASSERT_TRUE(model.push(note(3, 500)));
    // Two, not three: the gap is queued but does not count as a note.
    EXPECT_EQ(model.notes_waiting(), 2);
    model.start(start);

    // The first entry is taken one period after the start.
    EXPECT_TRUE(model.advance_to(tick(1) - 1).empty());
    EXPECT_EQ(model.advance_to(tick(1)), (std::vector<SpeakerChange>{{tick(1), 1000}}));
    EXPECT_EQ(model.notes_waiting(), 1);
    EXPECT_EQ(model.periods_left(), 4u);

    // One large step still reports each change at its own tick: the note from 1 lasts 4 periods,
    // the gap from 5 lasts 2, the note from 7 lasts 3.
    EXPECT_EQ(model.advance_to(tick(100)),
              (std::vector<SpeakerChange>{{tick(5), 0}, {tick(7), 500}, {tick(10), 0}}));
    EXPECT_FALSE(model.running());
    EXPECT_EQ(model.notes_waiting(), 0);
    EXPECT_EQ(model.periods_left(), 0u);
    // The period is 2048 / 1193180 s.
    EXPECT_EQ(tone_period_offset(1), 1716);
    EXPECT_EQ(tone_period_offset(1193180), 2048 * micros_per_second);
}

TEST(ToneClock, AdvancingInOneStepOrTickByTickGivesTheSameTimeline) {
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        SoundModel whole;
        SoundModel stepped;
        for (int i = 0; i < 38; ++i) {
            const std::uint16_t periods = 1 + random() % 40;
            const std::uint16_t hz = random() % 3 == 0 ? 0 : 37 + random() % 2000;
            const ToneEntry entry =
                random() % 2 ? note(periods, hz) : ToneEntry{ToneEntry::Kind::gap, periods, 0};
            whole.push(entry);
            stepped.push(entry);
        }
        whole.start(start);
        stepped.start(start);
        // Long enough for any round: 38 entries of at most 40 periods last about 2.6 s.
        const auto expected = whole.advance_to(start + 10 * micros_per_second);
        std::vector<SpeakerChange> got;
        // 397 microseconds is less than a quarter of a period, so no call crosses more than one
        // boundary.
        for (Micros t = start; stepped.running(); t += 397) {
            for (const SpeakerChange& c : stepped.advance_to(t)) got.push_back(c);
        }
        EXPECT_EQ(got, expected);
        EXPECT_FALSE(whole.running());
    }
}

TEST(ToneClock, WaitTimesAreTheTicksThatBringTheConditionAbout) {
    SoundModel model;
    EXPECT_FALSE(model.when_foreground_ready());  // holds: nothing plays
    for (int i = 0; i < 3; ++i) model.push(note(4, 400));
    model.start(start);
    // The first is taken at tick 1, the second at tick 5; only then does one
    // note wait, and the second has 1 period left at tick 8.
    EXPECT_EQ(model.when_foreground_ready(), tick(8));
    // One period before the first note, then three notes of 4 periods.
    EXPECT_EQ(model.when_stopped(), tick(13));
    // Empty because there is room already; the full queue below gives the same empty result while
    // its clock is off.
    EXPECT_FALSE(model.when_room());

    SoundModel full;
    for (std::size_t i = 0; i < ToneQueue::capacity; ++i) ASSERT_TRUE(full.push(gap(10)));
    EXPECT_FALSE(full.push(note(1, 440)));
    EXPECT_FALSE(full.when_room());  // never: the clock is off
    full.start(start);
    EXPECT_EQ(full.when_room(), tick(1));
    full.advance_to(tick(1));
    EXPECT_TRUE(full.push(note(1, 440)));
    // The push filled the place freed at tick 1, so room comes again only when the 10-period gap
    // taken then has ended.
    EXPECT_EQ(full.when_room(), tick(11));
}

TEST(ToneClock, StopEmptiesAndSilences) {
    SoundModel model;
    model.push(note(100, 440));
    model.push(note(100, 880));
    model.start(start);
    model.advance_to(tick(3));
    EXPECT_EQ(model.stop(tick(3) + 5), (SpeakerChange{tick(3) + 5, 0}));
    EXPECT_FALSE(model.running());
    EXPECT_TRUE(model.queue().empty());
    EXPECT_EQ(model.notes_waiting(), 0);
    EXPECT_EQ(model.periods_left(), 0u);
    EXPECT_TRUE(model.advance_to(tick(500)).empty());
    EXPECT_FALSE(model.stop(tick(500)));  // already silent: no change to report

    // A fresh start begins a new period grid at its own moment.
    model.push(note(2, 300));
    // The 3 microseconds put this start off the old grid, so changes timed by the first start
    // would not match.
    model.start(tick(500) + 3);
    EXPECT_EQ(model.advance_to(tick(600)),
              (std::vector<SpeakerChange>{{tick(500) + 3 + tone_period_offset(1), 300},
                                          {tick(500) + 3 + tone_period_offset(3), 0}}));
}

}  // namespace
}  // namespace kav
