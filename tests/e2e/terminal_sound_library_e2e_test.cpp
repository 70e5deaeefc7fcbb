// The terminal program maps no sound or window library until the game is
// first heard: at the title only the C library, the terminal database and
// zlib are there; the first race step loads SDL for its tone.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support/pty_game.hpp"
#include "support/pty_steps.hpp"

namespace {

using kav::test::PtyGame;
using kav::test::reach_player_count;

/// What /proc says `pid` has mapped.
std::string maps_of(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/maps");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(TerminalSoundLibrary, LoadedAtTheFirstToneAndNotBefore) {
    // A sound device every machine has, so that the first tone opens one.
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    PtyGame game;
    ::unsetenv("SDL_AUDIODRIVER");
    // The title, the menu and every question up to the start of the race
    // are silent in the terminal (its beeps are the terminal's own bell).
    ASSERT_NO_FATAL_FAILURE(reach_player_count(game));
    const auto answer = [&](const std::string& keys, const std::string& next) {
        game.type(keys);
        return game.wait_for_anywhere(next);
    };
    ASSERT_TRUE(answer("1\r", "GIOC.  1")) << game.dump();
    ASSERT_TRUE(answer("A\r", "A,su che cavallo punti")) << game.dump();
    ASSERT_TRUE(answer("1\r", "A,quanto punti")) << game.dump();
    ASSERT_TRUE(answer("1\r", "I cavalli sono sulla linea di partenza")) << game.dump();
    const std::string before = maps_of(game.pid());
    ASSERT_NE(before.find("libc.so"), std::string::npos) << "no maps to read";
    for (const char* library : {"libSDL2", "libasound", "libpulse", "libX11", "libwayland"})
        EXPECT_EQ(before.find(library), std::string::npos) << library << " before any sound";

    // The race's steps sound: the library comes with the first.
    game.type(" ");
    EXPECT_TRUE(game.wait_for([&] {
        return maps_of(game.pid()).find("libSDL2") != std::string::npos;
    })) << "no sound library after the race started";

    game.signal(SIGTERM);
    EXPECT_TRUE(game.wait_exit().has_value());
    kav::test::expect_given_back(game);
}

}  // namespace
