#pragma once

// The steps and checks the terminal's end-to-end tests share. The steps
// assert: call them through ASSERT_NO_FATAL_FAILURE, so a test stops where a
// step failed.
#include <gtest/gtest.h>

#include <string>

#include "support/pty_game.hpp"

namespace kav::test {

/// F2 as a terminal sends it.
inline constexpr const char* f2_key = "\x1bOQ";

/// The program at its title screen.
inline void reach_title(PtyGame& game, const std::string& context = {}) {
    ASSERT_TRUE(game.started()) << context
                                << ": no pseudo-terminal, or the program's variable is not set";
    ASSERT_TRUE(game.wait_for_text(23, "Premi un tasto per iniziare.")) << context << "\n"
                                                                        << game.dump();
}

/// From the title through the menu (F2, a new game) to the question of how
/// many play.
inline void reach_player_count(PtyGame& game, const std::string& context = {}) {
    ASSERT_NO_FATAL_FAILURE(reach_title(game, context));
    game.type("x");
    ASSERT_TRUE(game.wait_for_text(10, "Premi:")) << context << "\n" << game.dump();
    game.type(f2_key);
    ASSERT_TRUE(game.wait_for_text(10, "Quanti giocatori (1-4)? ")) << context << "\n"
                                                                    << game.dump();
}

/// The terminal as it was before the program: the normal screen with the
/// cursor showing, and the same settings.
inline void expect_given_back(const PtyGame& game, const std::string& context = {}) {
    EXPECT_FALSE(game.alternate_screen()) << context;
    EXPECT_TRUE(game.cursor_visible()) << context;
    EXPECT_TRUE(game.termios_restored())
        << context << ": stty -g " << game.termios_now() << ", before " << game.termios_before();
}

}  // namespace kav::test
