/*
 * Answers the game's number questions with 0 and checks where control goes next. At the player
 * count, register_players sets skip_standings, so end_game leads past the standings and back to
 * the menu. At a horse or a stake the flag stays 0, and the standings appear with the money held
 * before the round. Some tests script the whole program as a chain of conditions and keys, while
 * others run one step and inspect the routine it returns. The last test checks that game after
 * game does not deepen the stack.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/flow.hpp"
#include "support/headless_host.hpp"

namespace kav {
namespace {

const std::vector<KeyEvent> no_keys;

// The menu is complete once its key loop has drawn the sound line.
bool shows_menu(HeadlessHost& host) {
    // The text stops before the word for on or off, so it matches in both sound states.
    return host.shows(23, "Suono   > ", 7);
}

TEST(StopWithZero, ZeroPlayersGoesBackToTheMenuWithoutStandings) {
    // Zero must be recognised by its value, however many digits were typed.
    for (const char* zero : {"0", "00", "00000000"}) {
        SCOPED_TRACE(zero);
        HeadlessHost host;
        std::int64_t asked_at = 0;
        script::leave_title(host);
        host.when(shows_menu, {key::function(2)})
            .when_editing(
                key::line(zero), [&](HeadlessHost& h) { asked_at = h.elapsed_ms(); }, 10)
            // Straight back: no name question, no standings (which would
            // stand for seconds).
            .when([](HeadlessHost& h) { return h.editing_line() || shows_menu(h); }, no_keys,
                  [&](HeadlessHost& h) {
                      // The wait above also ends on a line being edited. If a name were asked for,
                      // this check would therefore fail at that question instead of the script
                      // passing over it.
                      EXPECT_TRUE(shows_menu(h)) << h.dump();
                      EXPECT_LT(h.elapsed_ms() - asked_at, 100);
                  })
            // A new game starts normally.
            .after_ms(5, key::function(2))
            .when_editing(key::line("1"), {}, 10)
            .when_editing(
                no_keys,
                [](HeadlessHost& h) {
                    EXPECT_TRUE(h.shows(12, "COME TI CHIAMI GIOC.  1 ? ", 10)) << h.dump();
                },
                12)
            .after_ms(5, key::ctrl_c);
        // Ctrl+C at the name question ends the program, which the result reports as ended with
        // status 0 and not as returned.
        const RunResult result = host.run();
        EXPECT_TRUE(result.ended);
        EXPECT_EQ(result.status, 0);
        EXPECT_TRUE(completed(result));
        EXPECT_TRUE(host.output().bells.empty());
    }
}

TEST(StopWithZero, RegistrationHandsEndGameTheSkipFlag) {
    HeadlessHost host;
    GameState state;
    Step next{};
    host.when_editing(key::line("0"), {}, 10);
    // Only registration runs here. The returned step is kept and not executed, so the flag can be
    // read before end_game clears it.
    const RunResult result =
        host.run([&](Console& console) { next = register_players(state, console); });
    EXPECT_TRUE(result.returned);
    EXPECT_TRUE(completed(result)) << host.dump();
    EXPECT_EQ(next.routine, &end_game);
    EXPECT_EQ(state.skip_standings, 1);
    EXPECT_EQ(state.answer_invalid, 0);
}

TEST(StopWithZero, ZeroInTheBettingRoundLeavesTheMoneyOfBeforeTheRound) {
    struct Case {
        const char* where;
        std::vector<std::string> answers;  // horse answers, then stake answers
    };
    const Case cases[] = {
        {"horse of player 1", {"0"}},
        {"stake of player 2", {"1", "2", "3", "100", "0"}},
        {"stake of player 3", {"1", "2", "3", "100", "50", "00000000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        HeadlessHost host;
        GameState state;
        // Index 0 is a filler so that the index equals the player number.
        const float money[] = {0, 500, 300, 200};
        for (int p = 1; p <= 3; ++p) {
            state.player_name[p] = std::string(1, static_cast<char>('A' + p - 1));
            state.money[p] = money[p];
        }
        state.player_count = 3;
        // The three horse answers come before the first stake. In the second case 1, 2 and 3 are
        // horses, 100 is the stake of player 1 and 0 is the stake of player 2.
        for (const std::string& answer : c.answers) host.when_editing(key::line(answer));
        Step next{};
        const RunResult result = host.run([&](Console& console) {
            // The round is entered directly here, so the test hands the console its data list
            // before the call.
            console.set_data_list(game_data_list());
            next = betting_round(state, console);
        });
        EXPECT_TRUE(result.returned);
        EXPECT_TRUE(completed(result));
        EXPECT_EQ(next.routine, &end_game);
        // With the flag at 0, end_game goes on to the standings.
        EXPECT_EQ(state.skip_standings, 0);
        EXPECT_EQ(state.answer_invalid, 0);
        // In the third case stakes of 100 and 50 were already accepted, yet the players must still
        // hold 500, 300 and 200.
        for (int p = 1; p <= 3; ++p) EXPECT_EQ(state.money[p], money[p]) << "player " << p;
        EXPECT_TRUE(host.output().bells.empty());
    }
}

TEST(StopWithZero, ZeroAtAStakeShowsTheStandingsWithTheMoneyOfBefore) {
    HeadlessHost host;
    script::leave_title(host);
    script::start_game(host, {"ANNA", "BRUNO", "CARLA"});
    for (const char* answer : {"1", "2", "3", "100", "200", "0"})
        host.when_editing(key::line(answer));
    // Keys pressed during the pause of the standings are thrown away, so the space that leaves
    // them is held back for 4 s after the last name shows.
    host.when_shows(7, "Z E C C H I N O X", no_keys)
        // The three boxes above the names, once the standings are complete.
        .when_shows(23, "CARLA", no_keys)
        .after_ms(4000, no_keys,
                  [](HeadlessHost& h) {
                      SCOPED_TRACE(h.dump());
                      // Each amount starts one column right of its box border, and the boxes stand
                      // at columns 1, 24 and 47.
                      EXPECT_TRUE(h.shows(19, " 500$", 2));
                      EXPECT_TRUE(h.shows(19, " 500$", 25));
                      EXPECT_TRUE(h.shows(19, " 500$", 48));
                  })
        .after_ms(0, key::character(' '))
        .when(shows_menu, {key::escape});
    const RunResult result = host.run();
    EXPECT_TRUE(result.returned) << host.dump();
    EXPECT_TRUE(completed(result));
}

TEST(StopWithZero, ThousandsOfGamesInARowRunInConstantStack) {
    // Every game ended by a 0 continues into the next through the driver
    // loop: the frame of the menu's key wait must stand at the same depth in
    // the first game and in the last.
    constexpr int games = 5000;
    HeadlessHost host;
    std::vector<std::uintptr_t> frames;
    frames.reserve(games);
    script::leave_title(host);
    for (int game = 0; game < games; ++game) {
        // The script for the 5000 games is queued up front and then played in a single run.
        host.when(shows_menu, {key::function(2)}, {})
            .check([&](HeadlessHost&) {
                // This is the frame address of the callback itself. The callback is reached the
                // same way in each game, so a changed address means that the game below it sits at
                // another depth.
                frames.push_back(reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)));
            })
            .when_editing(key::line("0"), {}, 10);
    }
    // Afterwards the program still runs normally.
    host.when(shows_menu, {key::function(1)})
        .when_shows(23, "Premi un tasto per continuare.", key::character(' '))
        .when(shows_menu, {key::escape});
    // The limit is raised to an hour of milliseconds to leave room for the long script.
    const RunResult result = host.run(60 * 60 * 1000);
    EXPECT_TRUE(result.returned);
    EXPECT_FALSE(result.hit_time_limit);
    EXPECT_TRUE(completed(result));
    // This check is fatal because front() and back() below need a filled vector.
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(games));
    const auto [low, high] = std::minmax_element(frames.begin(), frames.end());
    EXPECT_EQ(frames.front(), frames.back());
    // Even 8 bytes left behind per game would add up to 4999 * 8 = 39992 bytes, far above this
    // bound.
    EXPECT_LT(*high - *low, 256u) << "the stack grows from game to game";
}

}  // namespace
}  // namespace kav
