/*
 * Runs the standings routine on a headless host, with the host's own clock and key queue, and
 * checks what it leaves behind: characters, attributes, elapsed time, tones and unread keys.
 * Several tests build the screen they expect by painting in layers on a blank grid, then compare
 * all 25 x 80 cells, so a stray character or colour anywhere fails. Each test, and each case in a
 * table of cases, starts from a fresh host and state. The last test calls the end-of-game routines
 * directly, without a run, and checks which routine each hands on to.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "race_fixture.hpp"

namespace kav {
namespace {

using test::no_keys;
using test::started_state;

/// The screen a test expects: characters and attributes of 25 x 80 cells.
struct ExpectedScreen {
    // 26 rows, so that screen rows 1 to 25 index directly; row 0 is filler and is not compared.
    // Columns stay zero-based in storage, hence the `column - 1` wherever a cell is reached.
    std::vector<std::string> text = std::vector<std::string>(26, std::string(80, ' '));
    std::vector<std::vector<std::uint8_t>> attributes =
        std::vector<std::vector<std::uint8_t>>(26, std::vector<std::uint8_t>(80, 0x07));

    // `cleared` is the attribute of cells nobody paints. It replaces the 0x07 default everywhere,
    // so 0x07 areas have to be put explicitly.
    explicit ExpectedScreen(std::uint8_t cleared) {
        for (auto& row : attributes) row.assign(80, cleared);
    }
    // Later calls overwrite earlier ones, so paint from back to front. `at` throws when a string
    // runs past column 80, but the row is not checked: keep it within 0 to 25.
    void put(int row, int column, const std::string& chars, std::uint8_t attribute) {
        for (std::size_t i = 0; i < chars.size(); ++i) {
            text[row].at(column - 1 + i) = chars[i];
            attributes[row].at(column - 1 + i) = attribute;
        }
    }
    // The box is three wider than the money text: two borders and a blank after the money. " 500$"
    // has 5 characters, so the rule is 6 long and the box takes 8 columns and 3 rows.
    void money_box(int row, int column, const std::string& money) {
        const std::string rule(money.size() + 1, '\xC4');
        put(row, column, "\xDA" + rule + "\xBF", 0x20);
        put(row + 1, column, "\xB3" + money + " \xB3", 0x20);
        put(row + 2, column, "\xC0" + rule + "\xD9", 0x20);
    }
    void compare(const HeadlessHost& host) const {
        for (int row = 1; row <= 25; ++row) {
            EXPECT_EQ(host.row_text(row), text[row]) << "row " << row << "\n" << host.dump();
            for (int column = 1; column <= 80; ++column)
                EXPECT_EQ(host.attribute(row, column), attributes[row][column - 1])
                    << "row " << row << ", column " << column;
        }
    }
};

// A tile is 5 characters wide, so 16 of them fill the 80 columns exactly.
std::string tiles(const char* tile) {
    std::string row;
    for (int i = 0; i < 16; ++i) row += tile;
    return row;
}

/// The standings screen before any player is shown.
ExpectedScreen standings_background() {
    ExpectedScreen screen(0x0F);
    for (int row = 1; row <= 16; ++row)
        screen.put(row, 1, tiles(row % 2 ? "\xDA\xC4\xC4\xC4\xBF" : "\xC0\xC4\xC4\xC4\xD9"), 0x4F);
    // The sign goes over the tiles, so it must be painted after them. It spans columns 20 to 62:
    // two corners and 41 characters between, which in row 7 are 12 blanks, 17 of title and 12
    // blanks.
    screen.put(6, 20, "\xC9" + std::string(41, '\xCD') + "\xBB", 0x2E);
    screen.put(7, 20,
               "\xBA" + std::string(12, ' ') + "Z E C C H I N O X" + std::string(12, ' ') + "\xBA",
               0x2E);
    screen.put(8, 20, "\xC8\xCD\xCB" + std::string(37, '\xCD') + "\xCB\xCD\xBC", 0x2E);
    // The two posts continue the joints in row 8, at columns 22 and 60. The 37 cells between them
    // are blanked in 0x0E, which hides the tiles there.
    for (int row = 9; row <= 13; ++row) {
        screen.put(row, 22, "\xBA", 0x2E);
        screen.put(row, 23, std::string(37, ' '), 0x0E);
        screen.put(row, 60, "\xBA", 0x2E);
    }
    return screen;
}

// Sets 80 columns first, since the routine is entered here without the rest of the game. It also
// checks that the screen hands on to `reset_game`, however it was left.
RunResult show(HeadlessHost& host, GameState& state) {
    return host.run([&](Console& console) {
        console.set_width(80);
        EXPECT_EQ(show_standings(state, console).routine, &reset_game);
    });
}

TEST(Standings, OnePlayerFromThePanelToAboveTheName) {
    HeadlessHost host;
    GameState state = started_state();
    test::seat_players(state, {{"ANNA", 500}});
    // The checks in the callback count for nothing if the panel never appears; the flag turns that
    // into a failure.
    bool panel_seen = false;
    host.when_shows(
        11, " 500$", no_keys,
        [&](HeadlessHost& h) {
            panel_seen = true;
            EXPECT_EQ(h.text_at(10, 35, 8), "\xDA" + std::string(6, '\xC4') + "\xBF");
            EXPECT_EQ(h.text_at(11, 35, 8), "\xB3 500$ \xB3");
            EXPECT_EQ(h.text_at(12, 35, 8), "\xC0" + std::string(6, '\xC4') + "\xD9");
            EXPECT_EQ(h.attribute(11, 35), 0x20);
            // The fifth character is a blank, so the name stands alone in the bottom row while the
            // panel is still in the middle.
            EXPECT_EQ(h.text_at(23, 1, 5), "ANNA ");
        },
        36);
    const RunResult result = show(host, state);
    ASSERT_TRUE(result.returned);
    EXPECT_TRUE(completed(result)) << host.dump();
    EXPECT_TRUE(panel_seen);

    ExpectedScreen expected = standings_background();
    // The panel is gone by the end, but its 8 cells stay behind as blanks in 0x07, not in the 0x0E
    // around them.
    for (int row = 10; row <= 12; ++row) expected.put(row, 35, std::string(8, ' '), 0x07);
    expected.put(23, 1, "ANNA", 0x07);
    expected.money_box(18, 1, " 500$");
    expected.compare(host);
}

TEST(Standings, FourPlayersUpToAnEightCharacterMoneyText) {
    HeadlessHost host;
    GameState state = started_state();
    test::seat_players(state,
                       {{"ANNA", 500}, {"BRUNO", 1234}, {"CARLA", 18000}, {"DAVIDONE", 999999}});
    const RunResult result = show(host, state);
    ASSERT_TRUE(result.returned);
    EXPECT_TRUE(completed(result)) << host.dump();

    ExpectedScreen expected = standings_background();
    const char* names[] = {"ANNA", "BRUNO", "CARLA", "DAVIDONE"};
    const std::string money[] = {" 500$", " 1234$", " 18000$", " 999999$"};
    for (int i = 1; i <= 4; ++i) {
        const int length = static_cast<int>(money[i - 1].size());
        // Panels start further left as the text grows but all end at column 42: 5 characters give
        // columns 35 to 42, 8 give 32 to 42. The blanks left are therefore as wide as the longest
        // text.
        for (int row = 10; row <= 12; ++row)
            expected.put(row, 40 - length, std::string(length + 3, ' '), 0x07);
    }
    for (int i = 1; i <= 4; ++i) {
        expected.put(23, 23 * i - 22, names[i - 1], 0x07);
        // Boxes start at columns 1, 24, 47 and 70. The last is 8 + 3 = 11 wide and so fills
        // columns 70 to 80.
        expected.money_box(18, 23 * i - 22, money[i - 1]);
    }
    expected.compare(host);
    // The last box ends in column 80 without running on.
    EXPECT_EQ(host.character(19, 80), 0xB3);
}

TEST(Standings, EscDuringTheTilesResetsAtOnceOtherKeysAreSwallowed) {
    HeadlessHost host;
    GameState state = started_state();
    test::seat_players(state, {{"ANNA", 500}});
    // Queued before the run, so each look for a key finds one at once: 'a' after row 1, 'b' after
    // row 3, Esc after row 5.
    host.console().press_key(key::character('a'));
    host.console().press_key(key::character('b'));
    host.console().press_key(key::escape);
    const RunResult result = show(host, state);
    ASSERT_TRUE(result.returned);
    EXPECT_TRUE(completed(result)) << host.dump();

    // Tops, bottoms, tops, bottoms, tops: the Esc is the third read.
    ExpectedScreen expected(0x0F);
    for (int row = 1; row <= 5; ++row)
        expected.put(row, 1, tiles(row % 2 ? "\xDA\xC4\xC4\xC4\xBF" : "\xC0\xC4\xC4\xC4\xD9"),
                     0x4F);
    expected.compare(host);
    // Far below one 125 ms wait: a waiting key cuts the wait short, even one that is otherwise
    // ignored.
    EXPECT_LT(host.elapsed_ms(), 10);
    EXPECT_EQ(host.console().read_key(), "") << "the keys read were used up";
}

TEST(Standings, AnEscWhileTheTilesComeDownResetsAfterTheirRowOfTops) {
    // A key is looked for for 125 ms between a row of tops and its bottoms,
    // so the eight rows take a second, and an Esc pressed at any moment of
    // it ends the screen at once after the row of tops being looked at.
    struct Case {
        std::int64_t esc_at_ms;
        int rows;  // the rows of tiles drawn
    };
    // The rows drawn are 2 * (ms / 125) + 1, in whole numbers: 300 / 125 gives 2 full waits, so
    // two pairs of rows and the tops of the third, 5 rows.
    const Case cases[] = {{10, 1}, {130, 3}, {300, 5}, {620, 9}, {990, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.esc_at_ms);
        HeadlessHost host;
        GameState state = started_state();
        test::seat_players(state, {{"ANNA", 500}});
        host.after_ms(c.esc_at_ms, key::escape);
        const RunResult result = show(host, state);
        ASSERT_TRUE(result.returned);
        EXPECT_TRUE(completed(result)) << host.dump();
        EXPECT_GE(host.elapsed_ms(), c.esc_at_ms);
        EXPECT_LE(host.elapsed_ms(), c.esc_at_ms + 5);
        ExpectedScreen expected(0x0F);
        for (int row = 1; row <= c.rows; ++row)
            expected.put(row, 1, tiles(row % 2 ? "\xDA\xC4\xC4\xC4\xBF" : "\xC0\xC4\xC4\xC4\xD9"),
                         0x4F);
        expected.compare(host);
    }
}

TEST(Standings, LeavesOnAKeyAfterThePauseOrByItselfAfterTenThousandReads) {
    // One player, sound off: the tiles take 1 s, the screen is complete at
    // about 1.6 s and the 3 s pause ends at about 4.6 s.
    struct Case {
        const char* name;
        std::int64_t key_at_ms;  // -1: no key
        std::int64_t earliest_end_ms;
        std::int64_t latest_end_ms;
    };
    // With no key the end comes about 50 s after the pause, which is 5 ms for each of the ten
    // thousand reads. The key at 2000 has to give the same times as no key at all.
    const Case cases[] = {
        {"no key", -1, 54500, 54800},
        {"key during the pause is thrown away", 2000, 54500, 54800},
        {"key after the pause", 5000, 5000, 5020},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessHost host;
        GameState state = started_state();
        test::seat_players(state, {{"ANNA", 500}});
        if (c.key_at_ms >= 0) host.after_ms(c.key_at_ms, key::character('k'));
        RunResult result = show(host, state);
        ASSERT_TRUE(result.returned);
        EXPECT_TRUE(completed(result)) << host.dump();
        EXPECT_GE(host.elapsed_ms(), c.earliest_end_ms);
        EXPECT_LE(host.elapsed_ms(), c.latest_end_ms);
    }
}

TEST(Standings, RisingAndFallingTonesPerPlayerWithSoundOn) {
    HeadlessHost host;
    GameState state = started_state(true);
    test::seat_players(state, {{"ANNA", 500}, {"BRUNO", 700}});
    host.after_ms(8000, key::enter);
    const RunResult result = show(host, state);
    ASSERT_TRUE(result.returned);
    EXPECT_TRUE(completed(result)) << host.dump();
    std::vector<std::uint16_t> per_player;
    // Eleven rising tones and 21 falling ones. 400 ends the first run and begins the second, so it
    // is expected twice in a row.
    for (int f = 200; f <= 400; f += 20) per_player.push_back(static_cast<std::uint16_t>(f));
    for (int f = 400; f >= 200; f -= 10) per_player.push_back(static_cast<std::uint16_t>(f));
    std::vector<std::uint16_t> expected = per_player;
    expected.insert(expected.end(), per_player.begin(), per_player.end());
    std::vector<std::uint16_t> tones;
    // Entries with frequency 0 are no tones and are left out; order and repeats still count.
    for (const auto& change : host.output().speaker_changes)
        if (change.frequency != 0) tones.push_back(change.frequency);
    EXPECT_EQ(tones, expected);
}

TEST(EndOfGame, SkipsTheStandingsWhenAskedAndResetsForANewGame) {
    HeadlessHost host;
    GameState state = started_state();
    test::seat_players(state, {{"ANNA", 0}, {"BRUNO", 18000}, {"CARLA", 3}});
    // Slot 4 lies beyond the three seated players, so a reset that stopped at `player_count` would
    // leave these values and fail below.
    state.player_name[4] = "STALE";
    state.money[4] = 7;

    state.skip_standings = 0;
    EXPECT_EQ(end_game(state, host.console()).routine, &show_standings);
    // The request holds for one game end only: `end_game` clears the flag as it acts on it.
    state.skip_standings = 1;
    EXPECT_EQ(end_game(state, host.console()).routine, &reset_game);
    EXPECT_EQ(state.skip_standings, 0);

    EXPECT_EQ(reset_game(state, host.console()).routine, &main_menu);
    for (int slot = 0; slot <= 4; ++slot) EXPECT_EQ(state.player_name[slot], "") << slot;
    for (int p = 1; p <= 4; ++p) EXPECT_EQ(state.money[p], 500) << p;
    EXPECT_EQ(state.money[0], 0);
    EXPECT_EQ(state.player_count, 3) << "the next registration sets it";
}

}  // namespace
}  // namespace kav
