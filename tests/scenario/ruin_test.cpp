/*
 * Runs check_ruined_players on a headless host, from the screen a paid-out race leaves, and checks
 * what players without money are shown and which slots remain in use. Where a test must look at a
 * screen midway, it queues steps on the host before run(), and they fire while the routine waits.
 * The routine hands back the next Step, so its routine pointer tells whether play goes on with
 * betting_round or the game ends. Durations come from the host's elapsed_ms(), with small
 * tolerances.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "race_fixture.hpp"

namespace kav {
namespace {

using test::no_keys;
using test::started_state;

/// The 40-column result screen that the payout leaves behind.
void show_result_screen(Console& console) {
    // Passes through graphics mode first, as a race does, so that the routine under test meets a
    // console that has just come back to text.
    console.set_data_list(game_data_list());
    console.set_graphics_mode();
    console.set_text_mode(0, 0, 0);
    console.set_colour(10, 12, 2);
    console.locate(13, 12);
    // "Ha vinto " takes 9 columns and the name, filled out with spaces, 14, so the line covers
    // columns 12 to 34 of row 13, clear of the ruin message on rows 15 to 18.
    console.print_text("Ha vinto Turbine       ");
}

// Builds a whole 40-column row to compare with row_text(). Columns count from 1, so from_column
// must be at least 1: zero would wrap around in the unsigned subtraction. padded("CE", 8) gives 7
// spaces, the name and 31 more spaces; text running past column 40 is cut off.
std::string padded(const std::string& text, std::size_t from_column) {
    std::string row(from_column - 1, ' ');
    row += text;
    row.resize(40, ' ');
    return row;
}

// Slots count from 1. Once ALESSAND is removed, BEA moves to slot 1 and CE from slot 3 to slot 2,
// so a scan that simply went on to slot 3 would miss CE. Both messages must appear, and only BEA
// may remain.
TEST(Ruin, PlayersRuinedInOneRaceAreFoundInTheSlotsTheyMovedTo) {
    HeadlessHost host;
    GameState state = started_state();
    test::seat_players(state, {{"ALESSAND", 0}, {"BEA", 100}, {"CE", 0}});
    std::vector<std::int64_t> messages_at;
    std::string first_row_15;
    std::string second_row_15;
    host.when_shows(15, "ALESSAND,sei", no_keys,
                    [&](HeadlessHost& h) {
                        messages_at.push_back(h.elapsed_ms());
                        first_row_15 = h.row_text(15);
                        EXPECT_EQ(h.row_text(16), padded("Mi dispiace per te,", 12));
                        EXPECT_EQ(h.row_text(17), padded("ma i cavalli non sono il tuo forte.", 3));
                        EXPECT_EQ(h.row_text(18), padded("Tornatene pure a casa.", 8));
                        EXPECT_EQ(h.attribute(15, 8), 0x4E);  // yellow on red
                        // The text starts in column 8 and has 22 characters, so column 29 is its
                        // last one; the two attribute checks span the message from its first
                        // corner to its last.
                        EXPECT_EQ(h.attribute(18, 29), 0x4E);
                    })
        .when_shows(15, "CE,sei", no_keys, [&](HeadlessHost& h) {
            messages_at.push_back(h.elapsed_ms());
            second_row_15 = h.row_text(15);
        });
    Step next{};
    RunResult result = host.run([&](Console& console) {
        show_result_screen(console);
        next = check_ruined_players(state, console);
    });
    // Stops here if the routine did not return, since next would still be empty and the state half
    // changed.
    ASSERT_TRUE(result.returned);
    EXPECT_TRUE(completed(result));
    EXPECT_EQ(next.routine, &betting_round);

    EXPECT_EQ(state.player_count, 1);
    EXPECT_EQ(state.player_name[1], "BEA");
    EXPECT_EQ(state.money[1], 100);

    // The result line stays; the shorter name's line leaves the end of the
    // longer one visible.
    EXPECT_EQ(first_row_15, padded("ALESSAND,sei  al  verde   !!!!!!", 8));
    // The first message fills columns 8 to 39 and this one, six letters shorter, columns 8 to 33.
    // Columns 34 to 39 keep the old six exclamation marks, which makes twelve in a row.
    EXPECT_EQ(second_row_15, padded("CE,sei  al  verde   !!!!!!!!!!!!", 8));
    // Each ruined player gets the whole 5 s pause.
    ASSERT_EQ(messages_at.size(), 2u);
    EXPECT_NEAR(messages_at[1] - messages_at[0], 5000, 20);
    // Sound is off in this state, so the two pauses account for nearly all of the time.
    EXPECT_NEAR(host.elapsed_ms(), 10000, 40);
    // Back to 80 columns for the next betting round.
    EXPECT_EQ(host.console().text().width(), 80);
}

// No one sits behind the ruined player, so nothing has to move down and the smaller player_count
// alone takes BRUNO out of the game.
TEST(Ruin, TheLastSlotLeavesTheOthersInPlace) {
    HeadlessHost host;
    GameState state = started_state();
    test::seat_players(state, {{"ANNA", 100}, {"BRUNO", 0}});
    Step next{};
    const RunResult result = host.run([&](Console& console) {
        show_result_screen(console);
        next = check_ruined_players(state, console);
    });
    EXPECT_TRUE(completed(result)) << host.dump();
    EXPECT_EQ(next.routine, &betting_round);
    EXPECT_EQ(state.player_count, 1);
    EXPECT_EQ(state.player_name[1], "ANNA");
    EXPECT_EQ(state.money[1], 100);
    // The stale slot is left as it was.
    EXPECT_EQ(state.player_name[2], "BRUNO");
}

TEST(Ruin, NobodyRuinedGoesStraightToTheNextRound) {
    HeadlessHost host;
    GameState state = started_state();
    test::seat_players(state, {{"ANNA", 100}, {"BRUNO", 3000}});
    Step next{};
    const RunResult result = host.run([&](Console& console) {
        show_result_screen(console);
        next = check_ruined_players(state, console);
    });
    EXPECT_TRUE(completed(result)) << host.dump();
    EXPECT_EQ(next.routine, &betting_round);
    EXPECT_EQ(state.player_count, 2);
    // A single ruin message would hold the screen for 5 s, so a finish within 50 ms shows that
    // none was displayed.
    EXPECT_LT(host.elapsed_ms(), 50);
    EXPECT_EQ(host.console().text().width(), 80);
}

TEST(Ruin, ToneRunsAndTheHumWithSoundOn) {
    HeadlessHost host;
    GameState state = started_state(true);
    test::seat_players(state, {{"ANNA", 100}, {"BRUNO", 0}});
    const RunResult result = host.run([&](Console& console) {
        show_result_screen(console);
        check_ruined_players(state, console);
    });
    EXPECT_TRUE(completed(result)) << host.dump();
    std::vector<std::uint16_t> expected;
    // Four rising runs in steps of 1, both ends included: 400 to 450, then 300 to 350, 200 to 250
    // and 100 to 150. That is 4 times 51, or 204 tones, and the hum at 37 makes 205.
    for (int start : {400, 300, 200, 100})
        for (int f = start; f <= start + 50; ++f) expected.push_back(static_cast<std::uint16_t>(f));
    expected.push_back(37);
    std::vector<std::uint16_t> tones;
    for (const auto& change : host.output().speaker_changes)
        if (change.frequency != 0) tones.push_back(change.frequency);
    EXPECT_EQ(tones, expected);
    // The runs (about 1.4 s) are waited for; the hum sounds in the 5 s pause.
    EXPECT_GE(host.elapsed_ms(), 6300);
    EXPECT_LE(host.elapsed_ms(), 6500);
}

// With the only player gone there is no next round: the closing screen is drawn, waits for a key,
// and leads to end_game with skip_standings set.
TEST(GameOver, TheLastPlayerRuinedEndsTheGameWithoutStandings) {
    HeadlessHost host;
    GameState state = started_state();
    test::seat_players(state, {{"ANNA", 0}});
    // Set inside the screen step and tested after the run, so that the test cannot pass without
    // the screen ever having been looked at.
    bool screen_checked = false;
    const std::string blanks(38, ' ');
    // Code page 437 line-drawing characters: 0xCD is the double horizontal line. With a corner at
    // either side, 38 of them fill the 40 columns.
    const std::string rule(38, '\xCD');
    // A key during the pauses is thrown away: the screen stays until a
    // key pressed once it is complete.
    host.after_ms(2000, key::character('x'))
        .when_shows(15, "DATEVI ALL'EPICA !!! ", no_keys,
                    [&](HeadlessHost& h) {
                        screen_checked = true;
                        EXPECT_EQ(h.console().text().width(), 40);
                        // A hex escape takes in every hex digit that follows, so the space after
                        // \xBA in the middle line matters: without it the E of the text would
                        // become part of the escape.
                        const std::string box[] = {
                            "\xC9" + rule + "\xBB",
                            "\xBA" + blanks + "\xBA",
                            "\xBA ECCEZIONALE ! SIETE TUTTI IN ROSSO !!\xBA",
                            "\xBA" + blanks + "\xBA",
                            "\xC8" + rule + "\xBC",
                        };
                        for (int row = 1; row <= 25; ++row) {
                            std::string expected(40, ' ');
                            // Rows 5 to 9 map to box[0] to box[4]; rows not named here must be
                            // blank.
                            if (row >= 5 && row <= 9) expected = box[row - 5];
                            if (row == 13) expected = " Questa volta vi e' andata male , eh ?! ";
                            if (row == 14) expected = " Non vi posso dire di darvi all'ippica, ";
                            if (row == 15) expected = padded(" e allora:DATEVI ALL'EPICA !!! ", 1);
                            EXPECT_EQ(h.row_text(row), expected) << "row " << row;
                        }
                        EXPECT_EQ(h.attribute(1, 1), 0x28);  // dark grey on green
                        EXPECT_EQ(h.attribute(15, 10), 0x28);
                        EXPECT_EQ(h.attribute(15, 11), 0xCE);  // blinking yellow on red
                        // The ten characters of " e allora:" end in column 10. The highlighted
                        // part has 21, its trailing space included, and so runs from column 11 to
                        // column 31.
                        EXPECT_EQ(h.attribute(15, 31), 0xCE);
                        EXPECT_EQ(h.attribute(15, 32), 0x28);
                    })
        .after_ms(3000, std::vector<KeyEvent>{},
                  [](HeadlessHost& h) {
                      EXPECT_TRUE(h.shows(15, "DATEVI")) << "left before a key\n" << h.dump();
                  })
        .after_ms(10, key::enter);
    RunResult result = host.run([&](Console& console) {
        show_result_screen(console);
        // Follows the returned steps from check_ruined_players and stops with end_game still to be
        // run, which is why skip_standings can be seen as 1 below.
        test::run_until(state, console, check_ruined_players, end_game);
    });
    ASSERT_TRUE(result.returned);
    EXPECT_TRUE(screen_checked);
    EXPECT_TRUE(completed(result));
    EXPECT_EQ(state.player_count, 0);
    EXPECT_EQ(state.skip_standings, 1);
    EXPECT_EQ(host.console().text().width(), 80);
    // 5 s, the 1900-pass pause, 3 s watching, then the key.
    EXPECT_NEAR(host.elapsed_ms(), 5000 + 1900 + 3010, 100);

    // The end of the game skips the standings and resets for a new game.
    EXPECT_EQ(end_game(state, host.console()).routine, &reset_game);
    // The flag serves one game only; left at 1, it would suppress the standings of the next one
    // too.
    EXPECT_EQ(state.skip_standings, 0);
}

}  // namespace
}  // namespace kav
