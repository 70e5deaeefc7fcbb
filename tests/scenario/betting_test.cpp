/*
 * Plays scripted betting rounds on a headless host and checks the text and colours of the screen,
 * the cursor, the bells and the game state left behind. Each test builds a Betting with its
 * players and queues steps on its host: wait for a row to be edited or a text to show, look at the
 * screen, type keys. The steps and the checks inside them take place during run, after which the
 * test looks at the state and the returned step. Steps must be queued in the order the round asks:
 * the horses of all players from row 17 down, then their stakes on the rows below.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/flow.hpp"
#include "support/headless_host.hpp"

namespace kav {
namespace {

// For steps that only look at the screen. The answer follows in an after_ms step of its own, so
// that the check sees the row before anything is typed on it.
const std::vector<KeyEvent> no_keys;

// As the last argument of row_differs, this is the attribute expected in the cells that no segment
// covers.
constexpr std::uint8_t blue = text_attribute(14, 1);
constexpr std::uint8_t status = text_attribute(10, 4);
constexpr std::uint8_t magenta = text_attribute(14, 13);
const std::string start_prompt =
    "I cavalli sono sulla linea di partenza.Premi un tasto per farli partire.";

// The length fixes where the answer starts: 49 characters for ANNA put it at column 50, 47 for BO
// at column 48.
std::string horse_question(const std::string& name) {
    return "    " + name + ",su che cavallo punti (batti il numero)? ";
}
// Horses count from 1 and the table from 0, so horse 3 is horse_table[2]. Its name is padded with
// blanks to 14 characters, which makes ANNA's question 41 long and starts her answer at column 42.
std::string stake_question(const std::string& name, int horse) {
    return "    " + name + ",quanto punti su " + horse_table[horse - 1] + "? ";
}

/// Runs `betting_round` alone with the players given as {name, money}.
struct Betting {
    HeadlessHost host;
    GameState state;
    // The step betting_round hands back. The tests compare its routine with start_race; the race
    // itself is not run here.
    Step next{};
    Bytes keys_after;  // what the next nine key reads return after the round

    explicit Betting(std::vector<std::pair<std::string, float>> players) {
        state.sound_on = true;
        // The state numbers players from 1 and the vector from 0: players[0] becomes
        // player_name[1] and money[1].
        for (std::size_t p = 1; p <= players.size(); ++p) {
            state.player_name[p] = players[p - 1].first;
            state.money[p] = players[p - 1].second;
        }
        state.player_count = static_cast<int>(players.size());
    }

    RunResult run() {
        return host.run([this](Console& console) {
            console.set_data_list(game_data_list());
            // The text F6 types. The last test answers the start prompt with it and relies on its
            // exact ten characters.
            console.set_soft_key(6, "GOTO 22222");
            next = betting_round(state, console);
            // Nine reads are just what is left of "GOTO 22222" once the start prompt has taken the
            // G.
            for (int i = 0; i < 9; ++i) keys_after += console.read_key();
        });
    }
};

/// The heading and the horse list below it (row 7 and rows 9-13 unless scrolled).
void expect_horse_list(HeadlessHost& host, int heading_row) {
    EXPECT_EQ(
        host.row_differs(heading_row,
                         {{22, "-------- LISTA CAVALLI --------", text_attribute(14, 4)}}, blue),
        "");
    // The horses start two rows below the heading: with the heading on row 7, horse 1 is on row 9
    // and horse 5 on row 13.
    for (int h = 1; h <= 5; ++h) {
        const std::string line = " " + std::to_string(h) + " .  " + horse_table[h - 1];
        EXPECT_EQ(host.row_differs(heading_row + 1 + h, {{28, line, text_attribute(10, 6)}}, blue),
                  "");
    }
}

TEST(Betting, OnePlayerScreensCellByCell) {
    Betting bet({{"ANNA", 500}});
    bet.host
        .when_editing(
            no_keys,
            [](HeadlessHost& h) {
                SCOPED_TRACE(h.dump());
                for (int row : {1, 3, 4, 5, 6, 8, 14, 15, 16, 18, 19, 20, 24, 25})
                    EXPECT_EQ(h.row_differs(row, {}, blue), "");
                EXPECT_EQ(h.row_differs(2, {{1, "ANNA $ 500 ", status}}, blue), "");
                expect_horse_list(h, 7);
                EXPECT_EQ(h.row_differs(17, {{1, horse_question("ANNA"), magenta}}, blue), "");
                EXPECT_EQ(h.console().text().column(), 50);
            },
            17)
        .after_ms(5, key::line("3"))
        .when_editing(
            no_keys,
            [](HeadlessHost& h) {
                SCOPED_TRACE(h.dump());
                EXPECT_EQ(h.row_differs(17, {{1, horse_question("ANNA") + "3", magenta}}, blue),
                          "");
                EXPECT_EQ(h.row_differs(18, {{1, stake_question("ANNA", 3), magenta}}, blue), "");
                EXPECT_EQ(h.console().text().column(), 42);
            },
            18)
        // The whole money may be staked.
        .after_ms(5, key::line("500"))
        .when_shows(
            14, start_prompt, no_keys,
            [](HeadlessHost& h) {
                SCOPED_TRACE(h.dump());
                EXPECT_EQ(h.row_differs(14, {{5, start_prompt, magenta}}, blue), "");
                // The status line is not redrawn after the stake: it still shows 500 here, while
                // the state ends the round with 0.
                EXPECT_EQ(h.row_differs(2, {{1, "ANNA $ 500 ", status}}, blue), "");
                EXPECT_EQ(
                    h.row_differs(18, {{1, stake_question("ANNA", 3) + "500", magenta}}, blue), "");
                EXPECT_EQ(h.row_differs(19, {}, blue), "");
            })
        .after_ms(5, key::character(' '));
    const RunResult result = bet.run();
    EXPECT_TRUE(result.returned);
    EXPECT_TRUE(completed(result));
    EXPECT_EQ(bet.next.routine, &start_race);
    EXPECT_EQ(bet.state.chosen_horse[1], 3);
    // The name is stored with its padding blanks, so the comparison needs them too.
    EXPECT_EQ(bet.state.chosen_horse_name[1], "Catorcione    ");
    EXPECT_EQ(bet.state.stake[1], 500);
    EXPECT_EQ(bet.state.money[1], 0);
    EXPECT_TRUE(bet.host.output().bells.empty());
}

TEST(Betting, RefusedHorsesBeepAndOnlyTheExaminedAnswerIsBlanked) {
    // {typed, the row of ANNA's question when it is asked again}.
    const std::pair<const char*, std::vector<Segment>> refusals[] = {
        {"6", {}},
        {"x", {}},
        {"12", {}},
        {"", {}},
        // The answer is the 9 alone: one cell from where typing began is
        // blanked, the 9 stays until typed over.
        {"  9", {{51, " ", magenta}, {52, "9", magenta}}},
    };
    // With two players the stakes start only after BO's horse, so an accepted answer of ANNA's
    // leads to row 18 with BO's question.
    Betting bet({{"ANNA", 500}, {"BO", 500}});
    // Counts the bells due so far while the script is built. Each check captures its own copy, so
    // the third refusal expects 3 whatever is added later.
    std::size_t beeps = 0;
    for (const auto& refusal : refusals) {
        const char* const typed = refusal.first;
        ++beeps;
        std::vector<Segment> row = refusal.second;
        row.insert(row.begin(), {1, horse_question("ANNA"), magenta});
        // Two steps for each refusal, both on row 17: the first types the answer, the second looks
        // once the question is asked again. The "  9" case has to stay last, because its 9 is left
        // on the row and would show up in the checks of the cases after it.
        bet.host.when_editing(key::line(typed), {}, 17)
            .when_editing(
                no_keys,
                [=](HeadlessHost& h) {
                    SCOPED_TRACE(testing::Message() << "after \"" << typed << "\"\n" << h.dump());
                    EXPECT_EQ(h.output().bells.size(), beeps);
                    EXPECT_EQ(h.row_differs(17, row, blue), "");
                    EXPECT_EQ(h.row_differs(18, {}, blue), "");
                    EXPECT_EQ(h.console().text().column(), 50);
                },
                17);
    }
    // 05 backs horse 5; the 9 of before is still there behind it.
    bet.host.after_ms(5, key::line("05"))
        .when_editing(key::line("7"), {}, 18)
        .when_editing(
            no_keys,
            [](HeadlessHost& h) {
                SCOPED_TRACE(h.dump());
                EXPECT_EQ(h.row_differs(
                              17, {{1, horse_question("ANNA") + "05", magenta}, {52, "9", magenta}},
                              blue),
                          "");
                // BO's 7 blanked at column 2 + 46 of row 18.
                EXPECT_EQ(h.row_differs(18, {{1, horse_question("BO"), magenta}}, blue), "");
                EXPECT_EQ(h.console().text().column(), 48);
            },
            18)
        .after_ms(5, key::line("5"))
        .when_editing(key::line("10"), {}, 19)
        .when_editing(key::line("20"), {}, 20)
        .when_shows(14, start_prompt, key::character(' '));
    const RunResult result = bet.run();
    EXPECT_TRUE(completed(result));
    EXPECT_EQ(bet.next.routine, &start_race);
    // The five refusals of ANNA's and the one of BO's 7. Both players then back horse 5, which is
    // allowed.
    EXPECT_EQ(bet.host.output().bells.size(), beeps + 1);
    EXPECT_EQ(bet.state.chosen_horse[1], 5);
    EXPECT_EQ(bet.state.chosen_horse[2], 5);
    EXPECT_EQ(bet.state.money[1], 490);
    EXPECT_EQ(bet.state.money[2], 480);
}

TEST(Betting, StakesAboveTheMoneyOrAStakesRangeAreRefused) {
    // ANNA has 500, BO 50000. A stake must fit 16 bits: more than 32767 is
    // refused even with the money for it, and the round goes on.
    struct Refusal {
        int player;
        const char* typed;
    };
    const Refusal refusals[] = {
        {1, "501"}, {1, "abc"}, {1, ""}, {1, "99999999"}, {2, "40000"}, {2, "32768"}, {2, "50001"},
    };
    Betting bet({{"ANNA", 500}, {"BO", 50000}});
    bet.host.when_editing(key::line("1"), {}, 17).when_editing(key::line("2"), {}, 18);
    std::size_t beeps = 0;
    for (const Refusal& refusal : refusals) {
        ++beeps;
        // Rows 17 and 18 hold the two horse questions, so ANNA's stake is asked on row 19 and BO's
        // on row 20.
        const int row = 18 + refusal.player;
        // The player number serves as the horse number too, since ANNA backed horse 1 and BO horse
        // 2 above.
        const std::string question =
            stake_question(refusal.player == 1 ? "ANNA" : "BO", refusal.player);
        bet.host.when_editing(key::line(refusal.typed), {}, row)
            .when_editing(
                no_keys,
                [=](HeadlessHost& h) {
                    SCOPED_TRACE(testing::Message() << "after \"" << refusal.typed << "\"\n"
                                                    << h.dump());
                    EXPECT_EQ(h.output().bells.size(), beeps);
                    EXPECT_EQ(h.row_differs(row, {{1, question, magenta}}, blue), "");
                },
                row);
        // "99999999" must remain ANNA's last refusal: after it her valid stake is typed, and the
        // next steps wait for BO's row. The std::string makes this compare the text and not the
        // pointers.
        if (refusal.player == 1 && refusal.typed == std::string("99999999"))
            bet.host.after_ms(5, key::line("500"));  // all of ANNA's money
    }
    bet.host.after_ms(5, key::line("32767")).when_shows(14, start_prompt, key::character(' '));
    const RunResult result = bet.run();
    EXPECT_TRUE(result.returned);
    EXPECT_TRUE(completed(result));
    EXPECT_EQ(bet.next.routine, &start_race);
    EXPECT_EQ(bet.host.output().bells.size(), beeps);
    EXPECT_EQ(bet.state.stake[1], 500);
    EXPECT_EQ(bet.state.stake[2], 32767);
    EXPECT_EQ(bet.state.money[1], 0);
    EXPECT_EQ(bet.state.money[2], 50000 - 32767);
}

// The players' entries start at columns 1, 22, 44 and 66: padding to 21 characters, for example,
// puts BB at column 22.
std::string four_player_status_line() {
    std::string line = "A $ 500 ";
    line.resize(21, ' ');
    line += "BB $ 500 ";
    line.resize(43, ' ');
    line += "CCC $ 500 ";
    line.resize(65, ' ');
    line += "DDDD $ 500 ";
    return line;
}

TEST(Betting, FourPlayersScrollOncePerStakeOfTheLastPlayer) {
    for (bool refuse_last : {false, true}) {
        SCOPED_TRACE(refuse_last ? "one refused stake of player 4" : "no refusal");
        Betting bet({{"A", 500}, {"BB", 500}, {"CCC", 500}, {"DDDD", 500}});
        // Four players fill rows 17 to 20 with horse questions and rows 21 to 24 with stakes, so
        // only the last stake is entered on the row where Enter scrolls the screen.
        for (int p = 1; p <= 4; ++p)
            bet.host.when_editing(key::line(std::to_string(p)), {}, 16 + p);
        for (int p = 1; p <= 3; ++p)
            bet.host.when_editing(key::line(std::to_string(10 * p)), {}, 20 + p);
        bet.host.when_editing(
            no_keys,
            [](HeadlessHost& h) {
                // Before any scrolling: the stake question of player 4 on row 24.
                EXPECT_EQ(h.row_differs(2, {{1, four_player_status_line(), status}}, blue), "")
                    << h.dump();
                EXPECT_EQ(h.row_differs(24, {{1, stake_question("DDDD", 4), magenta}}, blue), "")
                    << h.dump();
            },
            24);
        if (refuse_last) {
            bet.host.after_ms(5, key::line("999"))
                .when_editing(
                    no_keys,
                    [](HeadlessHost& h) {
                        SCOPED_TRACE(h.dump());
                        // The old question with the wrong answer one row higher; the
                        // fresh row 24 blanked where the answer began, the question
                        // asked again on it.
                        EXPECT_EQ(h.row_differs(1, {{1, four_player_status_line(), status}}, blue),
                                  "");
                        EXPECT_EQ(h.row_differs(
                                      23, {{1, stake_question("DDDD", 4) + "999", magenta}}, blue),
                                  "");
                        EXPECT_EQ(
                            h.row_differs(
                                24, {{1, stake_question("DDDD", 4), magenta}, {42, "   ", blue}},
                                magenta),
                            "");
                    },
                    24);
        }
        bet.host.after_ms(5, key::line("40"))
            .when_shows(
                14, start_prompt, no_keys,
                [refuse_last](HeadlessHost& h) {
                    SCOPED_TRACE(h.dump());
                    // Each Enter on row 24 scrolls by one row: the accepted 40 once, and the
                    // refused 999 once before it.
                    const int scrolled = refuse_last ? 2 : 1;
                    // The status line starts on row 2, so one scroll leaves it on row 1 and a
                    // second takes it off the screen.
                    if (!refuse_last) {
                        EXPECT_EQ(h.row_differs(1, {{1, four_player_status_line(), status}}, blue),
                                  "");
                    }
                    expect_horse_list(h, 7 - scrolled);
                    EXPECT_EQ(h.row_differs(14, {{5, start_prompt, magenta}}, blue), "");
                    EXPECT_EQ(h.row_differs(24, {}, magenta), "");
                    // After a refusal the last of the three blanked
                    // cells stays blue behind the shorter answer.
                    std::vector<Segment> last{{1, stake_question("DDDD", 4) + "40", magenta}};
                    if (refuse_last) last.push_back({44, " ", blue});
                    // The row around the last answer tells where it came from: row 24 was blue at
                    // first, but the one scrolled in after a refusal is magenta.
                    EXPECT_EQ(h.row_differs(23, last, refuse_last ? magenta : blue), "");
                })
            .after_ms(5, key::character(' '));
        const RunResult result = bet.run();
        EXPECT_TRUE(completed(result));
        EXPECT_EQ(bet.next.routine, &start_race);
        EXPECT_EQ(bet.host.output().bells.size(), refuse_last ? 1u : 0u);
        for (int p = 1; p <= 4; ++p) {
            EXPECT_EQ(bet.state.chosen_horse[p], p);
            // The typed stakes were 10, 20, 30 and 40, so player 4 keeps 460.
            EXPECT_EQ(bet.state.money[p], 500 - 10 * p);
        }
    }
}

TEST(Betting, RedoFromStartShiftsTheAnswerButTheBlankingStaysOnTheQuestionRow) {
    Betting bet({{"ANNA", 500}});
    // Two values where one is asked for bring "Redo from start" and a bare "? " on row 20, where
    // the 7 is then typed.
    bet.host.when_editing(key::line("1,2"), {}, 17)
        .when_editing(key::line("7"), {}, 20)
        .when_editing(
            no_keys,
            [](HeadlessHost& h) {
                SCOPED_TRACE(h.dump());
                // The bell is for the 7, which is no horse; the redo rings none.
                EXPECT_EQ(h.output().bells.size(), 1u);
                // The 1 at column 50 is blanked, not the 7 on row 20.
                EXPECT_EQ(
                    h.row_differs(17, {{1, horse_question("ANNA"), magenta}, {51, ",2", magenta}},
                                  blue),
                    "");
                EXPECT_EQ(h.row_differs(18, {}, blue), "");
                EXPECT_EQ(h.row_differs(19, {{1, "Redo from start", magenta}}, blue), "");
                EXPECT_EQ(h.row_differs(20, {{1, "? 7", magenta}}, blue), "");
                EXPECT_EQ(h.console().text().column(), 50);
            },
            17)
        .after_ms(5, key::line("3"))
        .when_editing(key::line("100"), {}, 18)
        .when_shows(14, start_prompt, key::function(6));
    const RunResult result = bet.run();
    EXPECT_TRUE(completed(result));
    EXPECT_EQ(bet.next.routine, &start_race);
    // The ",2" still stands behind the 3 on row 17, yet the answer is 3: what was left on the row
    // is not read with it.
    EXPECT_EQ(bet.state.chosen_horse[1], 3);
    EXPECT_EQ(bet.state.money[1], 400);
    // F6 started the race on its G; the rest of its text goes to later reads.
    EXPECT_EQ(bet.keys_after, "OTO 22222");
    EXPECT_EQ(bet.host.row_differs(18, {{1, stake_question("ANNA", 3) + "100", magenta}}, blue), "")
        << bet.host.dump();
}

}  // namespace
}  // namespace kav
