/*
 * Checks how a music string becomes a list of timed tone entries. Expected entries are written in
 * sound units and turned into periods, then compared with what the parser returns. Octave, tempo,
 * default length and articulation live in a MusicState that the caller passes in, so settings made
 * by one string reach the next.
 */
#include <gtest/gtest.h>

#include <vector>

#include "console/sound.hpp"

namespace kav {
namespace {

// Entries written in sound units, the way melodies are worked out by hand.
ToneEntry note(std::uint32_t units, std::uint16_t hz) {
    return {ToneEntry::Kind::note, periods_for_units(units), hz};
}
// A rest is a note at 0 Hz, not a gap: the kinds differ, so the comparison tells a written pause
// from the silence left after a note.
ToneEntry rest(std::uint32_t units) {
    return note(units, 0);
}
ToneEntry gap(std::uint32_t units) {
    return {ToneEntry::Kind::gap, periods_for_units(units), 0};
}

// The octave a fresh state plays in: o2a gives 440 Hz, two octaves below this A.
constexpr std::uint16_t C = 1047, D = 1175, E = 1319, F = 1397, G = 1568, A = 1760;

std::vector<ToneEntry> parse(const Bytes& music, MusicState& state) {
    auto entries = parse_music(music, state);
    EXPECT_TRUE(entries.has_value()) << music;
    return entries.value_or(std::vector<ToneEntry>{});
}

TEST(Music, WinnersMelody) {
    MusicState state;
    // A whole note is 800 units here, and seven eighths of a note sound, with both parts cut to
    // whole units: l8 is 100 units, so 87 and 12; l5 is 160, so 140 and 20.
    const auto entries = parse("p10l8gp12ggl5gl10efgefgefl1g", state);
    std::vector<ToneEntry> expected = {rest(80), note(87, G), gap(12), rest(66),     note(87, G),
                                       gap(12),  note(87, G), gap(12), note(140, G), gap(20)};
    for (const std::uint16_t hz : {E, F, G, E, F, G, E, F}) {
        expected.push_back(note(70, hz));
        expected.push_back(gap(10));
    }
    expected.push_back(note(700, G));
    expected.push_back(gap(100));
    EXPECT_EQ(entries.size(), 28u);
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(state.default_length, 1);

    // The length carries over: a later note without one is a whole note.
    EXPECT_EQ(parse("c", state), (std::vector<ToneEntry>{note(700, C), gap(100)}));
}

TEST(Music, GameOverMelody) {
    MusicState state;
    state.default_length = 1;  // as the winner's melody leaves it
    const auto entries = parse("l8ggeagp16l4el8fdl2c", state);
    std::vector<ToneEntry> expected;
    for (const std::uint16_t hz : {G, G, E, A, G}) {
        expected.push_back(note(87, hz));
        expected.push_back(gap(12));
    }
    expected.insert(expected.end(), {rest(50), note(175, E), gap(25), note(87, F), gap(12),
                                     note(87, D), gap(12), note(350, C), gap(50)});
    EXPECT_EQ(entries.size(), 19u);
    EXPECT_EQ(entries, expected);
}

TEST(Music, NotesLengthsAndCommands) {
    struct Case {
        Bytes music;
        std::vector<ToneEntry> entries;
    };
    const Case cases[] = {
        {"c", {note(175, C), gap(25)}},
        {" C\t4 ", {note(175, C), gap(25)}},  // blanks, tabs and case do not matter
        {"c0", {note(175, C), gap(25)}},      // length 0: the default
        {"c#", {note(175, 1109), gap(25)}},
        {"C+", {note(175, 1109), gap(25)}},
        {"d-", {note(175, 1109), gap(25)}},
        {"b-", {note(175, 1865), gap(25)}},
        {"c64", {note(10, C), gap(1)}},  // 800/64 = 12 units: 10 + 1
        {"c16", {note(43, C), gap(6)}},
        {"p16", {rest(50)}},
        {"p0", {}},
        {"c.", {note(262, C), gap(37)}},  // a dot: 300 units
        {"o2a", {note(175, 440), gap(25)}},
        {"o4>c<<c", {note(175, 2093), gap(25), note(175, 523), gap(25)}},
        {"n0n34", {rest(200), note(175, 440), gap(25)}},
        {"t240c", {note(87, C), gap(12)}},
        {"mlcmsc", {note(200, C), note(150, C), gap(50)}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.music);
        // A fresh state for each case, or the t240 and o4 of one row would change the rows after
        // it.
        MusicState state;
        EXPECT_EQ(parse(c.music, state), c.entries);
    }
}

TEST(Music, IllegalStrings) {
    // Here l0 is refused although c0 and p0 are accepted, and cl shows that a bad command after a
    // good note refuses the whole string.
    for (const Bytes music : {"x",  "c;", "4",  "l", "l0",  "l65",  "p",   "p65", "c65", "b#", "e+",
                              "c-", "f-", "o7", "o", "t31", "t256", "n85", "mx",  "m",   "cl"}) {
        SCOPED_TRACE(music);
        MusicState state;
        EXPECT_FALSE(parse_music(music, state).has_value());
    }
}

TEST(Music, StateChangesLastAndModesAreRead) {
    MusicState state;
    parse("t200o3l16mbms", state);
    EXPECT_EQ(state.tempo, 200);
    EXPECT_EQ(state.octave, 3);
    EXPECT_EQ(state.default_length, 16);
    EXPECT_EQ(state.articulation, 6);
    EXPECT_FALSE(state.foreground);
    // Goes on with the same state, so mf and mn have to undo mb and ms. Articulation counts
    // eighths: 6 for ms, 7 for mn.
    parse("mfmn", state);
    EXPECT_TRUE(state.foreground);
    EXPECT_EQ(state.articulation, 7);
}

}  // namespace
}  // namespace kav
