// The terminal program in screen-reader mode, in a pseudo-terminal: a whole
// game as plain text, with no escape byte ever reaching the terminal, the
// answers echoed as typed and the line editor's keys working.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "support/pty_game.hpp"

namespace {

using kav::test::PtyGame;
using kav::test::PtyOptions;

constexpr const char* f2 = "\x1bOQ";
constexpr const char* home = "\x1b[H";

/// Waits until the program's output holds `text` after what it held at
/// `from`; returns where it ends (or npos).
std::size_t wait_for_output(PtyGame& game, const std::string& text, std::size_t from = 0) {
    std::size_t at = std::string::npos;
    game.wait_for([&] {
        at = game.output().find(text, std::min(from, game.output().size()));
        return at != std::string::npos;
    });
    return at == std::string::npos ? at : at + text.size();
}

/// Esc in the menu ends the program with status 0, the terminal's settings
/// back as they were, and not one escape byte ever written.
void ends_on_esc_without_an_escape_byte(PtyGame& game) {
    game.type("\x1b");
    const std::optional<int> status = game.wait_exit();
    ASSERT_TRUE(status.has_value()) << "the program did not end after Esc";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    EXPECT_EQ(game.output().find('\x1b'), std::string::npos) << game.output();
    EXPECT_TRUE(game.termios_restored());
}

/// What the terminal shows next (after what it showed before), and the
/// keys then typed.
struct Step {
    std::string shows;
    std::string keys;
};

PtyOptions screen_reader_options() {
    PtyOptions options;
    options.arguments = {"--screen-reader"};
    return options;
}

TEST(TerminalScreenReader, AWholeGameIsPlainTextWithTheAnswersEchoed) {
    PtyGame game(screen_reader_options());
    ASSERT_TRUE(game.started()) << "no pseudo-terminal, or KAV_TERM_BINARY is not set";

    const Step steps[] = {
        {"Premi un tasto per iniziare.\r\n", "x"},
        {"F2 > per giocare.\r\n", f2},
        // Typed a digit at a time after the question.
        {"Quanti giocatori (1-4)? ", "1"},
        {"1", "\r"},
        // The name typed, then Home and a letter over the first (the line
        // editor works, in its overwrite mode): the answer as it now stands
        // on a line of its own.
        {"\r\nCOME TI CHIAMI GIOC. 1 ? ", "NA"},
        {"NA", std::string(home) + "A"},
        {"\r\nAA", "\r"},
        // A horse that does not run: the bell (below), and the question again.
        {"AA,su che cavallo punti (batti il numero)? ", "7\r"},
        {"AA,su che cavallo punti (batti il numero)? ", "3\r"},
        {"AA,quanto punti su Catorcione ? ", "100\r"},
        {"Premi un tasto per farli partire.\r\n", " "},
        // The race told, from the start to the finish and the payout.
        {"Pronti ...\r\nVia !!!!!!\r\nIn testa il ", ""},
        {"Arrivo: primo il ", ""},
        {"\r\nHa vinto ", ""},
        {"LISTA CAVALLI\r\n", ""},
        {"(batti il numero)? ", "0\r"},
        {"ZECCHINOX\r\n", ""},
    };
    std::size_t at = 0;
    for (const Step& step : steps) {
        at = wait_for_output(game, step.shows, at);
        ASSERT_NE(at, std::string::npos) << "no " << step.shows << " in:\n" << game.output();
        EXPECT_TRUE(game.termios_raw());
        game.type(step.keys);
    }
    EXPECT_NE(game.output().find('\a', game.output().find("AA,su che cavallo")), std::string::npos);
    // The 0 ended the game: the standings, which a key leaves once they have
    // shown for three seconds (keys before that are thrown away); Esc in the
    // menu ends the program.
    EXPECT_TRUE(game.wait_for([&] {
        game.type(" ");
        game.pump(300);
        return game.output().find("F2 > per giocare.\r\n", at) != std::string::npos;
    })) << game.output();
    ends_on_esc_without_an_escape_byte(game);
    EXPECT_FALSE(game.alternate_screen_seen());
}

TEST(TerminalScreenReader, FourPlayersHearTheBettingScreenOnceThoughTheLastStakeScrollsIt) {
    PtyGame game(screen_reader_options());
    ASSERT_TRUE(game.started()) << "no pseudo-terminal, or KAV_TERM_BINARY is not set";
    const char* names[] = {"ANNA", "BRUNO", "CARLA", "DINO"};
    const char* horses[] = {"Furia d' oro ?", "Turbine ?", "Catorcione ?", "Speedy Gonzale?"};
    std::vector<Step> steps = {
        {"Premi un tasto per iniziare.\r\n", "x"},
        {"F2 > per giocare.\r\n", f2},
        {"Quanti giocatori (1-4)? ", "4\r"},
    };
    for (int p = 0; p < 4; ++p)
        steps.push_back({"COME TI CHIAMI GIOC. " + std::to_string(p + 1) + " ? ",
                         std::string(names[p]) + "\r"});
    for (int p = 0; p < 4; ++p)
        steps.push_back({std::string(names[p]) + ",su che cavallo punti (batti il numero)? ",
                         std::to_string(p + 1) + "\r"});
    for (int p = 0; p < 4; ++p)
        steps.push_back({std::string(names[p]) + ",quanto punti su " + horses[p] + " ",
                         p == 3 ? "9999\r" : std::to_string(10 * (p + 1)) + "\r"});
    // The refused stake on row 24: the screen scrolls, the question again.
    steps.push_back({"DINO,quanto punti su Speedy Gonzale? ", "40\r"});
    steps.push_back({"Premi un tasto per farli partire.\r\n", " "});
    std::size_t at = 0;
    std::size_t last_stake = 0;
    for (const Step& step : steps) {
        const std::size_t before = at;
        at = wait_for_output(game, step.shows, at);
        ASSERT_NE(at, std::string::npos) << "no " << step.shows << " in:\n" << game.output();
        if (step.keys == "40\r") last_stake = before;
        game.type(step.keys);
    }
    // Nothing of the scrolled betting screen is read again: the refused
    // answer's line ends (with the bell, between two frames), the question
    // again, then the start prompt.
    const std::string told = game.output();
    std::string after_stake = told.substr(last_stake, at - last_stake);
    ASSERT_NE(after_stake.find('\a'), std::string::npos) << after_stake;
    after_stake.erase(after_stake.find('\a'), 1);
    EXPECT_EQ(after_stake,
              "9999\r\nDINO,quanto punti su Speedy Gonzale? 40\r\n"
              "I cavalli sono sulla linea di partenza.\r\nPremi un tasto per farli partire.\r\n")
        << told;
    EXPECT_EQ(told.find("LISTA CAVALLI"), told.rfind("LISTA CAVALLI")) << told;
    // The race, the next round's screen, a 0, and the standings player by
    // player, then the line that says a key is awaited.
    for (const char* shows : {"Arrivo: primo il ", "\r\nHa vinto ", "LISTA CAVALLI\r\n",
                              "ANNA,su che cavallo punti (batti il numero)? "}) {
        at = wait_for_output(game, shows, at);
        ASSERT_NE(at, std::string::npos) << "no " << shows << " in:\n" << game.output();
    }
    game.type("0\r");
    at = wait_for_output(game, "ZECCHINOX", at);
    ASSERT_NE(at, std::string::npos) << game.output();
    for (const char* name : names) {
        at = wait_for_output(game, std::string("\r\n") + name + " ha ", at);
        ASSERT_NE(at, std::string::npos) << "no money of " << name << " in:\n" << game.output();
    }
    at = wait_for_output(game, " $\r\nPremi un tasto per continuare.\r\n", at);
    ASSERT_NE(at, std::string::npos) << game.output();
    game.type(" ");
    ASSERT_NE(wait_for_output(game, "F2 > per giocare.\r\n", at), std::string::npos)
        << game.output();
    ends_on_esc_without_an_escape_byte(game);
}

TEST(TerminalScreenReader, AVariableItDoesNotTakeIsRefusedInOneLine) {
    PtyOptions options;
    options.environment = {{"KAVALORIUM_SCREEN_READER", "zzz\x1b[2J"}};
    PtyGame game(options);
    ASSERT_TRUE(game.started()) << "no pseudo-terminal, or KAV_TERM_BINARY is not set";
    const std::optional<int> status = game.wait_exit();
    ASSERT_TRUE(status.has_value()) << game.output();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << *status;
    EXPECT_NE(game.output().find("KAVALORIUM_SCREEN_READER=zzz\\x1B[2J is not one of 1, yes, "
                                 "true, on, 0, no, false, off\r\n"),
              std::string::npos)
        << game.output();
    EXPECT_EQ(game.output().find('\x1b'), std::string::npos) << game.output();
    EXPECT_TRUE(game.termios_restored());
}

TEST(TerminalScreenReader, TheVariableSwitchesItOnInATerminalThatCannotMoveItsCursor) {
    PtyOptions options;
    options.term = "dumb";
    options.environment = {{"KAVALORIUM_SCREEN_READER", "1"}};
    PtyGame game(options);
    ASSERT_TRUE(game.started()) << "no pseudo-terminal, or KAV_TERM_BINARY is not set";
    std::size_t at = wait_for_output(game, "Premi un tasto per iniziare.\r\n");
    ASSERT_NE(at, std::string::npos) << game.output();
    game.type("x");
    at = wait_for_output(game, "Esc > per uscire.\r\n", at);
    ASSERT_NE(at, std::string::npos) << game.output();
    // Ctrl+Break (Ctrl+Space) only rings the bell, as a BEL.
    game.type(std::string(1, '\0'));
    ASSERT_NE(wait_for_output(game, "\a", at), std::string::npos) << game.output();
    ends_on_esc_without_an_escape_byte(game);
}

}  // namespace
