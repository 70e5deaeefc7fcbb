/*
 * Scripted tests of the player count and name questions, checking screen cells, cursor, bells and
 * timing. Each test first queues steps on a `HeadlessHost`, each pairing a screen condition with
 * keys to type or a check to run, and then `run` plays the game against that script. The first
 * test goes through the whole program from the title, while the others call `register_players`
 * alone through `Registration` and then look at the state and the returned step. Because checks
 * run during `run`, whatever they capture must still be alive then, and `completed` is tested
 * afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/flow.hpp"
#include "support/headless_host.hpp"

namespace kav {
namespace {

// For steps that type nothing and only run their check.
const std::vector<KeyEvent> no_keys;
constexpr std::uint8_t brown = text_attribute(10, 6);
// The trailing blank counts: 24 characters from column 14 leave the cursor at column 38.
const std::string count_question = "Quanti giocatori (1-4)? ";

// For a one-digit player number the text is 26 characters long, so printed from column 10 it puts
// the answer at column 36.
std::string name_question(int player) {
    return "COME TI CHIAMI GIOC.  " + std::to_string(player) + " ? ";
}

/// Runs `register_players` alone on a fresh game state.
struct Registration {
    HeadlessHost host;
    GameState state;
    // Kept so that a test can see which routine would follow; `betting_round` itself is not run
    // here.
    Step next{};

    // Script steps must be queued on `host` before this call. Money is filled in by hand for slots
    // 1 to 4, since no start-up routine runs first, and the console gets its data list before the
    // questions begin.
    RunResult run() {
        for (int p = 1; p <= 4; ++p) state.money[p] = 500;
        return host.run([this](Console& console) {
            console.set_data_list(game_data_list());
            next = register_players(state, console);
        });
    }
};

// Goes through all 25 rows, not just row 10, so that anything left over from a refused answer or
// an earlier screen fails the check.
void expect_count_question(HeadlessHost& host) {
    SCOPED_TRACE(host.dump());
    for (int row = 1; row <= 25; ++row) {
        if (row == 10)
            EXPECT_EQ(host.row_differs(10, {{14, count_question, brown}}, brown), "");
        else
            EXPECT_EQ(host.row_differs(row, {}, brown), "");
    }
    EXPECT_EQ(host.console().text().row(), 10);
    EXPECT_EQ(host.console().text().column(), 38);
}

TEST(Registration, FromTheMenuRefusedCountsAskAgainOnAClearedScreen) {
    // Not 1 to 8 digits, or a value outside 1-4: a beep and the question again.
    const char* refused[] = {"5", "9", "12345678", "", "-2", "2.5", "abc", "123456789"};
    HeadlessHost host;
    script::leave_title(host);
    host.when_shows(16, "F2", key::function(2), {}, 8)
        .when_editing(no_keys, expect_count_question, 10);
    std::size_t beeps = 0;
    for (const char* answer : refused) {
        ++beeps;
        // The copy capture matters: the checks run only in `host.run()`, when the loop is long
        // over. Each keeps its own count, 1 after "5", 2 after "9" and so on up to 8; a reference
        // would show 8 to all of them.
        host.after_ms(5, key::line(answer)).when_editing(no_keys, [=](HeadlessHost& h) {
            SCOPED_TRACE(testing::Message() << "after \"" << answer << "\"");
            EXPECT_EQ(h.output().bells.size(), beeps);
            expect_count_question(h);
        });
    }
    host.after_ms(5, key::line("2"))
        .when_editing(key::line("Anna"), {}, 12)
        .when_editing(key::line("Bob"), {}, 13)
        // The betting round follows with both players.
        .when_shows(17, ",su che cavallo", no_keys,
                    [](HeadlessHost& h) {
                        EXPECT_TRUE(h.shows(2, "Anna $ 500 ", 1)) << h.dump();
                        EXPECT_TRUE(h.shows(2, "Bob $ 500 ", 22)) << h.dump();
                    })
        .after_ms(5, key::ctrl_c);
    const RunResult result = host.run();
    // Ctrl+C ends the program during betting, so the run finishes as `ended` and not by a routine
    // returning.
    EXPECT_TRUE(result.ended);
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(completed(result));
    // Still 8, one per refused count: the accepted "2" and both names add none.
    EXPECT_EQ(host.output().bells.size(), beeps);
}

TEST(Registration, CountsWithLeadingZerosAndOneNameQuestionPerPlayer) {
    const std::pair<const char*, int> counts[] = {{"3", 3}, {"004", 4}, {"01", 1}};
    for (const auto& [answer, players] : counts) {
        SCOPED_TRACE(answer);
        Registration reg;
        reg.host.when_editing(key::line(answer), {}, 10);
        const std::vector<std::string> names = {"Anna", "Bruno", "Carla", "Dino"};
        // Player p answers on row 11 + p, so three players use rows 12 to 14.
        for (int p = 1; p <= players; ++p)
            reg.host.when_editing(key::line(names[p - 1]), {}, 11 + p);
        const RunResult result = reg.run();
        EXPECT_TRUE(result.returned);
        EXPECT_TRUE(completed(result));
        EXPECT_EQ(reg.next.routine, &betting_round);
        EXPECT_EQ(reg.state.player_count, players);
        // Slots beyond the count must stay empty: with "3", slot 4 is compared with "".
        for (int p = 1; p <= 4; ++p)
            EXPECT_EQ(reg.state.player_name[p], p <= players ? names[p - 1] : "");
        EXPECT_EQ(reg.state.skip_standings, 0);
        EXPECT_EQ(reg.state.answer_invalid, 0);
        // The questions stand on rows 11 + p, the names echoed from column 36.
        EXPECT_EQ(reg.host.row_differs(11, {}, brown), "") << reg.host.dump();
        for (int p = 1; p <= players; ++p)
            EXPECT_EQ(
                reg.host.row_differs(11 + p, {{10, name_question(p) + names[p - 1], brown}}, brown),
                "")
                << reg.host.dump();
        // The row below the last question is blank, which shows that no further player was asked
        // for.
        EXPECT_EQ(reg.host.row_differs(12 + players, {}, brown), "") << reg.host.dump();
        EXPECT_TRUE(reg.host.output().bells.empty());
    }
}

TEST(Registration, NamesAreTrimmedAndMayBeDigits) {
    // Blanks around a name are not part of it; a 0 is a name, not a stop.
    Registration reg;
    reg.host.when_editing(key::line("3"), {}, 10)
        .when_editing(key::line("  Anna  "), {}, 12)
        .when_editing(key::line("0"), {}, 13)
        .when_editing(key::line("ABCDEFGH"), {}, 14);
    const RunResult result = reg.run();
    EXPECT_TRUE(completed(result));
    EXPECT_EQ(reg.next.routine, &betting_round);
    EXPECT_EQ(reg.state.player_name[1], "Anna");
    EXPECT_EQ(reg.state.player_name[2], "0");
    EXPECT_EQ(reg.state.player_name[3], "ABCDEFGH");
    EXPECT_TRUE(reg.host.output().bells.empty());
}

TEST(Registration, TooLongNameShowsTheMessageForThePauseThenIsBlanked) {
    Registration reg;
    // Both times are written by the checks through references; -1 means that the check has not
    // run.
    std::int64_t shown_at = -1;
    std::int64_t wiped_at = -1;
    reg.host.when_editing(key::line("2"), {}, 10)
        .when_editing(key::line("Anna"), {}, 12)
        .when_editing(key::line("ABCDEFGHI"), {}, 13)
        .when_shows(
            21, "Per favore", no_keys,
            [&](HeadlessHost& h) {
                shown_at = h.elapsed_ms();
                SCOPED_TRACE(h.dump());
                EXPECT_EQ(h.output().bells.size(), 1u);
                // The message has its own colours, but the rest of row 21 keeps the screen's.
                EXPECT_EQ(h.row_differs(21,
                                        {{18, "Per favore,batti nomi con meno di 8 lettere.",
                                          text_attribute(14, 4)}},
                                        brown),
                          "");
                // While the message stands, the refused name is still on view.
                EXPECT_EQ(h.row_differs(13, {{10, name_question(2) + "ABCDEFGHI", brown}}, brown),
                          "");
            })
        // Asked again on the same row, with the message and the name blanked.
        .when_editing(
            no_keys,
            [&](HeadlessHost& h) {
                // Taken when the question is open for editing again, so the difference from
                // `shown_at` covers the whole pause.
                wiped_at = h.elapsed_ms();
                SCOPED_TRACE(h.dump());
                EXPECT_EQ(h.row_differs(21, {}, brown), "");
                EXPECT_EQ(h.row_differs(13, {{10, name_question(2), brown}}, brown), "");
                EXPECT_EQ(h.console().text().column(), 36);
            },
            13)
        // Enter alone: a beep and the same question on the same row.
        .after_ms(5, key::line(""))
        .when_editing(
            no_keys,
            [](HeadlessHost& h) {
                EXPECT_EQ(h.output().bells.size(), 2u);
                EXPECT_EQ(h.row_differs(13, {{10, name_question(2), brown}}, brown), "")
                    << h.dump();
                // A blank row 14 shows that the bare Enter did not push the question down.
                EXPECT_EQ(h.row_differs(14, {}, brown), "") << h.dump();
            },
            13)
        .after_ms(5, key::line("Bruno"));
    const RunResult result = reg.run();
    EXPECT_TRUE(completed(result));
    EXPECT_EQ(reg.next.routine, &betting_round);
    EXPECT_EQ(reg.state.player_name[2], "Bruno");
    EXPECT_EQ(reg.host.output().bells.size(), 2u);
    // 5400 passes of the counted pause: about five and a half seconds.
    EXPECT_GE(wiped_at - shown_at, 5000);
    EXPECT_LE(wiped_at - shown_at, 6000);
}

TEST(Registration, RedoFromStartMovesTheAnswerButNotTheRowsOfTheQuestions) {
    // A comma makes the console ask again lower down; a refused name is still
    // blanked and asked again on row 11 + p.
    Registration reg;
    reg.host.when_editing(key::line("2"), {}, 10)
        .when_editing(key::line("a,b"), {}, 12)
        .when_editing(
            no_keys,
            [](HeadlessHost& h) {
                SCOPED_TRACE(h.dump());
                EXPECT_EQ(h.row_differs(12, {{10, name_question(1) + "a,b", brown}}, brown), "");
                EXPECT_EQ(h.row_differs(13, {}, brown), "");
                EXPECT_EQ(h.row_differs(14, {{1, "Redo from start", brown}}, brown), "");
                EXPECT_EQ(h.row_differs(15, {{1, "? ", brown}}, brown), "");
                // The new prompt "? " starts at column 1, so the answer begins at column 3.
                EXPECT_EQ(h.console().text().column(), 3);
            },
            15)
        .after_ms(5, key::line("ABCDEFGHIJ"))
        .when_editing(
            no_keys,
            [](HeadlessHost& h) {
                SCOPED_TRACE(h.dump());
                // Only the question's own row is wiped. The ten letters were typed on row 15 and
                // stay there, while "a,b" disappears from row 12.
                EXPECT_EQ(h.row_differs(12, {{10, name_question(1), brown}}, brown), "");
                EXPECT_EQ(h.row_differs(15, {{1, "? ABCDEFGHIJ", brown}}, brown), "");
                EXPECT_EQ(h.console().text().column(), 36);
            },
            12)
        .after_ms(5, key::line("Anna"))
        .when_editing(key::line("Bob"), {}, 13);
    const RunResult result = reg.run();
    EXPECT_TRUE(completed(result));
    EXPECT_EQ(reg.state.player_name[1], "Anna");
    EXPECT_EQ(reg.state.player_name[2], "Bob");
    SCOPED_TRACE(reg.host.dump());
    EXPECT_EQ(reg.host.row_differs(13, {{10, name_question(2) + "Bob", brown}}, brown), "");
    // Bob's question went on row 13, between Anna's and this older message, which is left as it
    // was.
    EXPECT_EQ(reg.host.row_differs(14, {{1, "Redo from start", brown}}, brown), "");
}

}  // namespace
}  // namespace kav
