// The real program in a pseudo-terminal, its output read through a terminal
// emulator: the screens as a player sees them, keys as a terminal sends
// them, and the terminal given back as it was on every way out.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <optional>
#include <string>

#include "support/pty_game.hpp"
#include "support/pty_steps.hpp"

namespace {

using kav::test::expect_given_back;
using kav::test::PtyGame;
using kav::test::PtyOptions;
using kav::test::reach_player_count;
using kav::test::reach_title;

int indexed(const VTermColor& colour) {
    return VTERM_COLOR_IS_INDEXED(&colour) ? colour.indexed.idx : -1;
}

TEST(TerminalEndToEnd, TitleMenuResizeAndEscGiveTheTerminalBack) {
    PtyGame game;
    ASSERT_NO_FATAL_FAILURE(reach_title(game));
    EXPECT_TRUE(game.alternate_screen());
    EXPECT_FALSE(game.cursor_visible());
    EXPECT_TRUE(game.termios_raw());
    // The banner's full blocks, light blue on brown in the 256 colours.
    const VTermScreenCell block = game.cell(5, 8);
    EXPECT_EQ(block.chars[0], 0x2588u);
    EXPECT_EQ(indexed(block.fg), 63);
    EXPECT_EQ(indexed(block.bg), 130);
    // Code page 437's e with grave accent arrives as its Unicode glyph.
    EXPECT_NE(game.row_text(18).find("completo \xc3\xa8 distribuito"), std::string::npos)
        << game.row_text(18);

    // A terminal large enough is not asked to change its size.
    EXPECT_EQ(game.output().find("\x1b[8;"), std::string::npos);

    // Too small a terminal: a message, and the keys typed meanwhile go
    // nowhere (the game would have left the title for the menu); large
    // enough again: the screen where it was.
    game.resize(60, 20);
    EXPECT_TRUE(game.wait_for_anywhere("troppo piccolo")) << game.dump();
    game.type("x");
    game.pump(300);
    game.resize(80, 25);
    ASSERT_TRUE(game.wait_for_text(23, "Premi un tasto per iniziare."));
    game.pump(100);
    EXPECT_NE(game.row_text(23).find("Premi un tasto per iniziare."), std::string::npos)
        << game.dump();

    game.type("x");
    ASSERT_TRUE(game.wait_for_text(10, "Premi:")) << game.row_text(10);
    EXPECT_TRUE(game.wait_for_text(14, "F1   > per le istruzioni.")) << game.row_text(14);
    EXPECT_TRUE(game.wait_for_text(18, "Esc   > per uscire.")) << game.row_text(18);
    // The blinking title shows in its on phase.
    EXPECT_TRUE(game.wait_for_text(5, "K A V A L O R I U M"));

    game.type("\x1b");
    const std::optional<int> status = game.wait_exit();
    ASSERT_TRUE(status.has_value()) << "the program did not end after Esc";
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    expect_given_back(game);
}

TEST(TerminalEndToEnd, ATerminalOpenedSmallerIsAskedToFitAndGivenItsSizeBack) {
    PtyOptions options;
    options.rows = 24;
    PtyGame game(options);
    ASSERT_TRUE(game.started());
    // Obeyed as a window's terminal obeys it.
    ASSERT_TRUE(game.wait_for([&] {
        return game.output().find("\x1b[8;25;80t") != std::string::npos;
    })) << "no request for 80 x 25";
    game.resize(80, 25);
    ASSERT_NO_FATAL_FAILURE(reach_title(game));

    game.type("x");
    ASSERT_TRUE(game.wait_for_text(10, "Premi:")) << game.dump();
    const std::size_t before_end = game.output().size();
    game.type("\x1b");
    // The size it was found at, asked for on the way out, and obeyed: the
    // program waits for it before it ends.
    EXPECT_TRUE(game.wait_for([&] {
        return game.output().find("\x1b[8;24;80t", before_end) != std::string::npos;
    })) << "no request for 80 x 24";
    game.resize(80, 24);
    const std::optional<int> status = game.wait_exit();
    ASSERT_TRUE(status.has_value()) << "the program did not end after Esc";
    expect_given_back(game);
}

TEST(TerminalEndToEnd, AnswersAreTypedAndSigtermGivesTheTerminalBack) {
    PtyGame game;
    ASSERT_NO_FATAL_FAILURE(reach_player_count(game));
    // The cursor shows behind the prompt while the line is edited. (The frame
    // may reach the terminal in more than one read, so wait for its end.)
    const int prompt_end = static_cast<int>(game.row_text(10).find("? ")) + 3;
    EXPECT_TRUE(game.wait_for([&] {
        return game.cursor_visible() && game.cursor() == std::make_pair(10, prompt_end);
    })) << "cursor at "
        << game.cursor().first << "," << game.cursor().second;

    // 7, Left, 3 overwrites the 7; Enter takes the line.
    game.type("7");
    game.type("\x1b[D");
    game.type("3");
    ASSERT_TRUE(game.wait_for_text(10, "(1-4)? 3 "));
    game.type("\r");
    ASSERT_TRUE(game.wait_for_text(12, "GIOC.  1")) << game.row_text(12);
    game.type("ANNA\r");
    ASSERT_TRUE(game.wait_for_text(13, "GIOC.  2")) << game.dump();
    game.type("BRUNO\r");
    ASSERT_TRUE(game.wait_for_text(14, "GIOC.  3")) << game.dump();
    game.type("CARLO\r");
    ASSERT_TRUE(game.wait_for_anywhere("LISTA CAVALLI")) << game.dump();
    ASSERT_TRUE(game.wait_for_anywhere("ANNA,su che cavallo punti")) << game.dump();

    game.signal(SIGTERM);
    const std::optional<int> status = game.wait_exit();
    ASSERT_TRUE(status.has_value()) << "the program did not end on SIGTERM";
    EXPECT_TRUE(WIFSIGNALED(*status));
    if (WIFSIGNALED(*status)) {
        EXPECT_EQ(WTERMSIG(*status), SIGTERM);
    }
    expect_given_back(game);
}

TEST(TerminalEndToEnd, CtrlCInAnAnswerEndsTheProgramAndGivesTheTerminalBack) {
    PtyGame game;
    ASSERT_NO_FATAL_FAILURE(reach_player_count(game));
    game.type("2\x03");
    const std::optional<int> status = game.wait_exit();
    ASSERT_TRUE(status.has_value()) << "the program did not end on Ctrl+C";
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    expect_given_back(game);
    // Why the game ended stays on the normal screen.
    EXPECT_GT(game.find_row("*Break*"), 0) << game.dump();
}

TEST(TerminalEndToEnd, TheTerminalsRepliesAndReportsAreNeverTypedIntoAnAnswer) {
    PtyGame game;
    ASSERT_NO_FATAL_FAILURE(reach_player_count(game));
    // What a terminal may send unasked, or a previous program left on.
    game.type(
        "\x1b[?2026;2$y\x1b[4;2$y\x1b[12;40R\x1b]11;rgb:0000/0000/0000\x1b\\"
        "\x1bP>|XTerm(379)\x1b\\\x1bP1$r0m\x1b\\\x1b[M 4'\x1b[<0;20;7M\x1b[I"
        "\x1b[200~2\x1b[201~");
    ASSERT_TRUE(game.wait_for_text(10, "(1-4)? 2 ")) << game.row_text(10);
    game.type("\r");
    ASSERT_TRUE(game.wait_for_text(12, "GIOC.  1")) << game.dump();
    game.type("\x1b[1 q\x1b_Gi=31;OK\x1b\\ANNA\r");
    ASSERT_TRUE(game.wait_for_text(13, "GIOC.  2")) << game.dump();
    EXPECT_NE(game.row_text(12).find("? ANNA "), std::string::npos) << game.row_text(12);
}

}  // namespace
