// The real program in a pseudo-terminal, its output read through a terminal
// emulator: the screens as a player sees them, keys as a terminal sends
// them, and the terminal given back as it was on every way out.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <optional>
#include <string>

#include "support/pty_game.hpp"

namespace {

using kav::test::PtyGame;

int indexed(const VTermColor& colour) {
    return VTERM_COLOR_IS_INDEXED(&colour) ? colour.indexed.idx : -1;
}

constexpr const char* f2 = "\x1bOQ";

TEST(TerminalEndToEnd, TitleMenuResizeAndEscGiveTheTerminalBack) {
    PtyGame game;
    ASSERT_TRUE(game.started()) << "no pseudo-terminal, or KAV_BINARY is not set";

    ASSERT_TRUE(game.wait_for_text(23, "Premi un tasto per iniziare.")) << game.row_text(23);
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

    // Too small a terminal: a message; large enough again: the screen.
    game.resize(60, 20);
    EXPECT_TRUE(game.wait_for([&] {
        for (int row = 1; row <= 20; ++row)
            if (game.row_text(row).find("troppo piccolo") != std::string::npos) return true;
        return false;
    }));
    game.resize(80, 25);
    ASSERT_TRUE(game.wait_for_text(23, "Premi un tasto per iniziare."));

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
    EXPECT_FALSE(game.alternate_screen());
    EXPECT_TRUE(game.cursor_visible());
    EXPECT_TRUE(game.termios_restored());
}

TEST(TerminalEndToEnd, AnswersAreTypedAndSigtermGivesTheTerminalBack) {
    PtyGame game;
    ASSERT_TRUE(game.started()) << "no pseudo-terminal, or KAV_BINARY is not set";
    ASSERT_TRUE(game.wait_for_text(23, "Premi un tasto per iniziare."));
    game.type("x");
    ASSERT_TRUE(game.wait_for_text(10, "Premi:"));
    game.type(f2);
    ASSERT_TRUE(game.wait_for_text(10, "Quanti giocatori (1-4)? ")) << game.row_text(10);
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
    ASSERT_TRUE(game.wait_for([&] {
        for (int row = 1; row <= 25; ++row)
            if (game.row_text(row).find("LISTA CAVALLI") != std::string::npos) return true;
        return false;
    }));
    ASSERT_TRUE(game.wait_for([&] {
        for (int row = 1; row <= 25; ++row)
            if (game.row_text(row).find("ANNA,su che cavallo punti") != std::string::npos)
                return true;
        return false;
    }));

    game.signal(SIGTERM);
    const std::optional<int> status = game.wait_exit();
    ASSERT_TRUE(status.has_value()) << "the program did not end on SIGTERM";
    EXPECT_TRUE(WIFSIGNALED(*status));
    if (WIFSIGNALED(*status)) {
        EXPECT_EQ(WTERMSIG(*status), SIGTERM);
    }
    EXPECT_FALSE(game.alternate_screen());
    EXPECT_TRUE(game.cursor_visible());
    EXPECT_TRUE(game.termios_restored());
}

TEST(TerminalEndToEnd, CtrlCInAnAnswerEndsTheProgramAndGivesTheTerminalBack) {
    PtyGame game;
    ASSERT_TRUE(game.started()) << "no pseudo-terminal, or KAV_BINARY is not set";
    ASSERT_TRUE(game.wait_for_text(23, "Premi un tasto per iniziare."));
    game.type("x");
    ASSERT_TRUE(game.wait_for_text(10, "Premi:"));
    game.type(f2);
    ASSERT_TRUE(game.wait_for_text(10, "Quanti giocatori (1-4)? "));
    game.type("2\x03");
    const std::optional<int> status = game.wait_exit();
    ASSERT_TRUE(status.has_value()) << "the program did not end on Ctrl+C";
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_FALSE(game.alternate_screen());
    EXPECT_TRUE(game.termios_restored());
    // Why the game ended stays on the normal screen.
    EXPECT_GT(game.find_row("*Break*"), 0) << game.dump();
}

TEST(TerminalEndToEnd, TheTerminalsRepliesAndReportsAreNeverTypedIntoAnAnswer) {
    PtyGame game;
    ASSERT_TRUE(game.started()) << "no pseudo-terminal, or KAV_TERM_BINARY is not set";
    ASSERT_TRUE(game.wait_for_text(23, "Premi un tasto per iniziare."));
    game.type("x");
    ASSERT_TRUE(game.wait_for_text(10, "Premi:"));
    game.type(f2);
    ASSERT_TRUE(game.wait_for_text(10, "Quanti giocatori (1-4)? ")) << game.row_text(10);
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
