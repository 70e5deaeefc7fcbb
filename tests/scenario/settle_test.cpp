/*
 * Checks settle_race, which takes a finished race from the graphics screen to the 40-column
 * result, pays the backers and puts the horses back at the start. The tests prepare a GameState
 * and pass it to settle(), which sets the winner, runs the routine on the host and expects
 * check_ruined_players as the next step. They then read the state, the screen, the clock and the
 * recorded speaker changes. With sound on, a melody comes before the result screen; with it off,
 * the time is just the pause.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "race_fixture.hpp"

namespace kav {
namespace {

using test::started_state;

/// Settles a race that horse `winner` won, from the graphics screen as the
/// race leaves it.
RunResult settle(HeadlessHost& host, GameState& state, int winner) {
    // Set before the run because settle_race takes the winning horse from the state; horses are
    // numbered from 1.
    state.winner = winner;
    return host.run([&](Console& console) {
        console.set_data_list(game_data_list());
        console.set_graphics_mode();
        console.set_graphics_colours(10, 0);
        console.clear_screen();
        // Checked here for every test that uses this helper; a mismatch is recorded without
        // cutting the run short.
        EXPECT_EQ(settle_race(state, console).routine, &check_ruined_players);
    });
}

TEST(Result, WinnersNameOnTheFortyColumnScreen) {
    HeadlessHost host;
    GameState state = started_state();
    test::seat_players(state, {{"ANNA", 500}});
    const RunResult result = settle(host, state, 4);
    ASSERT_TRUE(result.returned);
    EXPECT_TRUE(completed(result)) << host.dump();

    ASSERT_FALSE(host.console().in_graphics_mode());
    ASSERT_EQ(host.console().text().width(), 40);
    for (int row = 1; row <= 25; ++row) {
        // "Speedy Gonzale" fills all 14 columns of the name, so the row is 11 blanks, 23
        // characters and 6 blanks. Every other row must be blank, with nothing left over from the
        // race.
        const std::string expected =
            row == 13 ? std::string(11, ' ') + "Ha vinto Speedy Gonzale" + std::string(6, ' ')
                      : std::string(40, ' ');
        EXPECT_EQ(host.row_text(row), expected) << "row " << row << "\n" << host.dump();
    }
    // Light green on red, then the name blinking yellow on cyan.
    for (int column = 12; column <= 20; ++column) EXPECT_EQ(host.attribute(13, column), 0x4A);
    // The attribute breaks down as 0x80 for blinking, 0x30 for the cyan background and 0x0E for
    // yellow, together 0xBE.
    for (int column = 21; column <= 34; ++column) EXPECT_EQ(host.attribute(13, column), 0xBE);
    EXPECT_EQ(host.attribute(13, 11), 0x07);
    // The neighbouring columns keep the default 0x07, so the colours reach no further than the
    // printed text.
    EXPECT_EQ(host.attribute(13, 35), 0x07);
    EXPECT_EQ(host.console().text().border(), 2);
    EXPECT_EQ(host.console().text().row(), 14);
    EXPECT_EQ(host.console().text().column(), 1);
}

// The stake has already been taken, so a winner gets six times the stake on top of the money left:
// 400 + 6 * 100 = 1000. Other players' money stays as it is.
TEST(Payout, SixTimesTheStakeToEveryBackerOfTheWinner) {
    struct Player {
        float money;  // after the stake was taken
        float horse;
        std::int16_t stake;
        // Compared exactly, which is sound because a float holds whole numbers of this size
        // without rounding.
        float expected;
    };
    struct Case {
        const char* name;
        float winner;
        std::vector<Player> players;
    };
    // The stake of 6000 pays 36000, more than the 16-bit stake type can hold (32767), so the
    // product must be worked out in a wider type.
    const Case cases[] = {
        {"two backers among four",
         3,
         {{400, 3, 100, 1000}, {250, 3, 250, 1750}, {450, 2, 50, 450}, {0, 3, 6000, 36000}}},
        {"all of 3000 on the winner", 5, {{0, 5, 3000, 18000}}},
        {"nobody backed the winner", 1, {{300, 2, 200, 300}, {0, 5, 500, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessHost host;
        GameState state = started_state();
        state.player_count = static_cast<int>(c.players.size());
        for (std::size_t i = 0; i < c.players.size(); ++i) {
            // Player slots start at 1 while the vector starts at 0.
            const int p = static_cast<int>(i) + 1;
            state.player_name[p] = "P" + std::to_string(p);
            state.money[p] = c.players[i].money;
            state.chosen_horse[p] = c.players[i].horse;
            state.stake[p] = c.players[i].stake;
        }
        const RunResult result = settle(host, state, c.winner);
        ASSERT_TRUE(result.returned);
        EXPECT_TRUE(completed(result)) << host.dump();
        for (std::size_t i = 0; i < c.players.size(); ++i)
            EXPECT_EQ(state.money[i + 1], c.players[i].expected) << "player " << i + 1;
    }
}

// The parameter is the time of day, in microseconds, at which the host's clock starts.
class SettlePause : public ::testing::TestWithParam<Micros> {};

TEST_P(SettlePause, TwoAndAHalfSecondsThenTheHorsesBackAtTheStart) {
    HeadlessHost host(GetParam());
    GameState state = started_state();
    test::seat_players(state, {{"ANNA", 500}});
    // The horses use slots 0 to 4, unlike the players. Their values differ from the starting 10,
    // so a reset that missed one would show.
    for (int slot = 0; slot < 5; ++slot) {
        state.position[slot] = 300 + static_cast<float>(slot);
        state.previous_position[slot] = 290;
    }
    const RunResult result = settle(host, state, 2);
    ASSERT_TRUE(result.returned);
    EXPECT_TRUE(completed(result)) << host.dump();
    EXPECT_GE(host.elapsed_ms(), 2490);
    EXPECT_LE(host.elapsed_ms(), 2520);
    for (int slot = 0; slot < 5; ++slot) {
        EXPECT_EQ(state.position[slot], 10);
        EXPECT_EQ(state.previous_position[slot], 10);
    }
    // The reset covers the five horses only and must leave the next slot alone.
    EXPECT_EQ(state.position[5], 0);
}

// The second start is one second before midnight, so the day changes during the 2.5 s pause. A
// wait that merely subtracted times of day would see the clock jump back there.
INSTANTIATE_TEST_SUITE_P(AtNoonAndAcrossMidnight, SettlePause,
                         ::testing::Values(12 * 3600 * micros_per_second,
                                           micros_per_day - micros_per_second));

TEST(Result, WithSoundOnTheMelodyPlaysBeforeTheTextScreen) {
    HeadlessHost host;
    GameState state = started_state(true);
    test::seat_players(state, {{"ANNA", 500}});
    // Stays at -1 if the text screen is never seen, which then fails the lower bound.
    std::int64_t text_screen_at = -1;
    host.when([](HeadlessHost& h) { return !h.console().in_graphics_mode(); }, test::no_keys,
              [&](HeadlessHost& h) { text_screen_at = h.elapsed_ms(); });
    const RunResult result = settle(host, state, 1);
    ASSERT_TRUE(result.returned);
    EXPECT_TRUE(completed(result)) << host.dump();
    // The melody's notes up to its last long G: about 3.2 s.
    EXPECT_GE(text_screen_at, 3000);
    EXPECT_LE(text_screen_at, 3400);
    std::vector<std::uint16_t> notes;
    for (const auto& change : host.output().speaker_changes)
        if (change.frequency != 0) notes.push_back(change.frequency);
    // Rounded frequencies in hertz of G6, E6 and F6. Silences were dropped above, which leaves
    // thirteen notes to compare.
    const std::uint16_t g = 1568, e = 1319, f = 1397;
    EXPECT_EQ(notes, (std::vector<std::uint16_t>{g, g, g, g, e, f, g, e, f, g, e, f, g}));
}

}  // namespace
}  // namespace kav
