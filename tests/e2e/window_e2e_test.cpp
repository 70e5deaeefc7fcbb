// The real binary in a real window on a private X server (Xvfb): keys typed
// with xdotool, the window's picture read back from the server and checked at
// known cells and pixels of each screen of a game.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/child_process.hpp"
#include "e2e/x_display.hpp"
#include "host/common/command_line.hpp"
#include "host/common/picture.hpp"
#include "host/sdl/window_host.hpp"

// SDL leaves D-Bus's global state for the program to free (it may not be the
// only user); the checks of this program's own memory stay on.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

namespace kav {
namespace {

using namespace std::chrono_literals;
using e2e::ChildProcess;
using e2e::Ended;
using e2e::environment_with;
using e2e::find_program;
using e2e::hex;
using e2e::ProgramWindow;
using e2e::Shot;
using e2e::WindowOf;
using e2e::XServer;
using host::pc_colours;
using host::Rgb;

constexpr Rgb blue = pc_colours[1];
constexpr Rgb green = pc_colours[2];
constexpr Rgb red = pc_colours[4];
constexpr Rgb magenta = pc_colours[5];
constexpr Rgb brown = pc_colours[6];
constexpr Rgb black = pc_colours[0];
constexpr Rgb white = pc_colours[15];
constexpr Rgb light_green = pc_colours[10];
constexpr Rgb light_cyan = pc_colours[11];
constexpr Rgb light_red = pc_colours[12];
constexpr Rgb yellow = pc_colours[14];

/// How long the server, the game and a key sender may take to get somewhere
/// before the test gives up: generous, as sanitizer builds on a busy machine
/// are slow. Getting there sooner is never a failure.
constexpr auto patience = 30s;

/// Where a screen's pixels are in a picture of the window: the picture
/// place follows the same rule as the game's.
struct Screen {
    const Shot& shot;
    int picture_width;  // 640 for 80 text columns, 320 for 40 columns and graphics

    /// The colour at picture pixel (px, py), sampled at its centre.
    Rgb pixel(int px, int py) const {
        const host::Rect r = host::picture_rect(shot.width, shot.height);
        const int x = r.x + static_cast<int>((px + 0.5) * r.w / picture_width);
        const int y = r.y + static_cast<int>((py + 0.5) * r.h / 200);
        return shot.at(x, y);
    }
    /// The colour of pixel (x, y) of the 8 x 8 cell at row, column.
    Rgb cell(int row, int column, int x = 0, int y = 0) const {
        return pixel((column - 1) * 8 + x, (row - 1) * 8 + y);
    }
    /// True when the cell shows `colour` at some pixel.
    bool cell_has(int row, int column, Rgb colour) const {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if (cell(row, column, x, y) == colour) return true;
        return false;
    }
    /// The border, just inside the window's corner.
    Rgb border() const { return shot.at(2, 2); }
};

class WindowGame : public testing::Test {
  protected:
    void SetUp() override {
        if (find_program("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_FALSE(find_program("xdotool").empty()) << "xdotool is not installed";
        const char* binary = std::getenv("KAV_BINARY");
        ASSERT_NE(binary, nullptr) << "KAV_BINARY is not set";
        server_ = std::make_unique<XServer>();
        ASSERT_TRUE(server_->available()) << "Xvfb did not start";

        // In the folder of the server's clients, kept when the test fails.
        stderr_path_ = server_->folder().path() + "/stderr";
        const int stderr_file =
            open(stderr_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(stderr_file, 0) << stderr_path_;
        // No sound device is needed; leak checks stay with the unit tests, as
        // the system's GL and D-Bus libraries keep memory to the end.
        game_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{binary},
            environment_with(e2e::with(server_->client_environment(),
                                       {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
                                        "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"})),
            std::vector<ChildProcess::Descriptor>{{0, -1}, {1, -1}, {2, stderr_file}});
        close(stderr_file);
        ASSERT_TRUE(game_->started());
        window_ = std::make_unique<ProgramWindow>(server_->name(), WindowOf{game_->pid(), ""});
        ASSERT_TRUE(window_->connected()) << "no connection to " << server_->name();
        ASSERT_TRUE(window_->find(patience)) << "no window appeared; stderr: " << game_stderr();
    }

    std::string game_stderr() const {
        std::ifstream in(stderr_path_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    /// Takes pictures of the window until `seen` holds for one of them.
    bool wait_for(const std::function<bool(const Shot&)>& seen,
                  std::chrono::milliseconds timeout = patience) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < until) {
            if (std::optional<Shot> shot = window_->capture()) {
                last_ = std::move(*shot);
                if (seen(last_)) return true;
            }
            if (game_->wait_exit() || !window_->connected()) return false;
            std::this_thread::sleep_for(40ms);
        }
        return false;
    }

    /// Types X key names (as xdotool knows them, apart with spaces) one
    /// after another into the game's window, or text as it is.
    void keys(const std::string& names) {
        std::vector<std::string> args{"key", "--delay", "40"};
        for (const std::string& name : e2e::key_names(names)) args.push_back(name);
        xdotool(args);
    }
    void type(const std::string& text) { xdotool({"type", "--delay", "40", text}); }

    void xdotool(const std::vector<std::string>& args) {
        ASSERT_TRUE(window_->focus(patience)) << "the game's window cannot take the keyboard";
        EXPECT_EQ(e2e::xdotool(server_->name(), args), std::optional<Ended>(Ended::exit(0)))
            << "xdotool " << args[0];
    }

    std::string describe(int picture_width, std::vector<std::pair<int, int>> cells) const {
        if (last_.width == 0) return "no picture of the window";
        const Screen screen{last_, picture_width};
        std::string text = "window " + std::to_string(last_.width) + "x" +
                           std::to_string(last_.height) + ", border " + hex(screen.border());
        for (const auto& [row, column] : cells)
            text += ", cell " + std::to_string(row) + "," + std::to_string(column) + " " +
                    hex(screen.cell(row, column));
        return text;
    }

    std::unique_ptr<XServer> server_;
    std::unique_ptr<ChildProcess> game_;
    std::unique_ptr<ProgramWindow> window_;
    std::string stderr_path_;
    Shot last_;
};

bool horse_in_lane(const Screen& screen, int lane) {
    // A horse standing at the start: x 0..13, rows y..y+7 of its lane.
    for (int y = 40 * (lane - 1); y < 40 * (lane - 1) + 8; ++y)
        for (int x = 0; x < 14; ++x)
            if (screen.pixel(x, y) == light_red) return true;
    return false;
}

TEST_F(WindowGame, PlaysAGameFromTitleToStandingsAndEndsOnEsc) {
    // Title: brown screen in a light green border.
    ASSERT_TRUE(wait_for([](const Shot& shot) {
        const Screen screen{shot, 640};
        return screen.border() == light_green && screen.cell(2, 40) == brown &&
               screen.cell(24, 80) == brown;
    })) << describe(640, {{2, 40}, {24, 80}});

    // Menu: blue screen, the title line red from column 25 to 59.
    keys("space");
    ASSERT_TRUE(wait_for([](const Shot& shot) {
        const Screen screen{shot, 640};
        return screen.cell(2, 2) == blue && screen.cell(5, 25) == red &&
               screen.cell(5, 59) == red && screen.cell(5, 60) == blue &&
               screen.cell(10, 15, 7, 7) == red;
    })) << describe(640, {{2, 2}, {5, 25}, {5, 59}, {5, 60}});

    // Registration on brown; one player, Anna.
    keys("F2");
    ASSERT_TRUE(wait_for([](const Shot& shot) {
        const Screen screen{shot, 640};
        return screen.cell(2, 2) == brown && screen.cell(5, 25) == brown;
    })) << describe(640, {{2, 2}, {5, 25}});
    type("1");
    keys("Return");
    type("Anna");
    keys("Return");

    // Betting screen: blue, Anna's entry light green on red in row 2, the
    // horse list on brown.
    ASSERT_TRUE(wait_for([](const Shot& shot) {
        const Screen screen{shot, 640};
        return screen.cell(4, 2) == blue && screen.cell(2, 11) == red &&
               screen.cell_has(2, 1, light_green) && screen.cell(9, 28) == brown;
    })) << describe(640, {{4, 2}, {2, 11}, {9, 28}});
    type("1");
    keys("Return");
    type("10");
    keys("Return");
    ASSERT_TRUE(wait_for([](const Shot& shot) {
        return Screen{shot, 640}.cell(14, 6) == magenta;
    })) << describe(640, {{14, 6}});
    keys("space");

    // The race course: light green, yellow finish lines, light red horses at
    // the start in all five lanes.
    ASSERT_TRUE(wait_for([](const Shot& shot) {
        const Screen screen{shot, 320};
        bool horses = true;
        for (int lane = 1; lane <= 5; ++lane) horses = horses && horse_in_lane(screen, lane);
        return screen.border() == light_green && screen.pixel(50, 10) == light_green &&
               screen.pixel(318, 30) == yellow && screen.pixel(313, 150) == yellow && horses;
    })) << describe(320, {{2, 7}});

    // The race ends, and the next betting round begins; a 0 ends the game.
    ASSERT_TRUE(wait_for(
        [](const Shot& shot) {
            const Screen screen{shot, 640};
            return screen.cell(4, 2) == blue && screen.cell(2, 11) == red &&
                   screen.cell(9, 28) == brown;
        },
        60s))
        << describe(640, {{4, 2}, {2, 11}, {9, 28}});
    type("0");
    keys("Return");

    // Standings: light cyan border, rows of small white boxes on red, the
    // caption box on green around a black panel, and the money box on green
    // above the name.
    ASSERT_TRUE(wait_for([](const Shot& shot) {
        const Screen screen{shot, 640};
        return screen.border() == light_cyan && screen.cell_has(1, 2, white) &&
               screen.cell_has(1, 2, red) && screen.cell_has(16, 79, white) &&
               screen.cell(7, 21) == green && screen.cell(11, 30) == black &&
               screen.cell_has(6, 20, yellow) && screen.cell(19, 7) == green &&
               screen.cell_has(18, 1, black);
    })) << describe(640, {{1, 2}, {7, 21}, {11, 30}, {19, 7}});

    // A key after the pause leads to the menu (keys pressed while the boxes
    // are still drawn, or during the pause, are thrown away, so press until
    // one counts), and Esc there ends the program.
    const auto shows_menu = [](const Shot& shot) {
        const Screen screen{shot, 640};
        return screen.cell(2, 2) == blue && screen.cell(5, 25) == red;
    };
    bool menu = false;
    for (int press = 0; press < 30 && !menu; ++press) {
        keys("space");
        menu = wait_for(shows_menu, 1s);
    }
    ASSERT_TRUE(menu) << describe(640, {{2, 2}, {5, 25}});
    keys("Escape");
    EXPECT_EQ(game_->wait_exit(patience), std::optional<Ended>(Ended::exit(0))) << game_stderr();
}

TEST_F(WindowGame, TheMenuTitleBlinksTurnAfterTurnInItsTwoColoursUntilTheNextScreen) {
    keys("space");
    ASSERT_TRUE(wait_for([](const Shot& shot) {
        const Screen screen{shot, 640};
        return screen.cell(2, 2) == blue && screen.cell(5, 25) == red;
    })) << describe(640, {{2, 2}, {5, 25}});
    // The title (row 5, columns 25-59) blinks light green on red: every
    // picture shows only those two colours there and the rest as it was,
    // and the letters come and go turn after turn (the later turns show
    // pixels the window was given before).
    int turns = 0;
    std::optional<bool> letters;
    std::string wrong;
    const bool seen = wait_for([&](const Shot& shot) {
        const Screen screen{shot, 640};
        bool green_seen = false;
        for (int column = 25; column <= 59; ++column)
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    const Rgb at = screen.cell(5, column, x, y);
                    if (at != red && at != light_green && wrong.empty())
                        wrong = "cell 5," + std::to_string(column) + " shows " + hex(at);
                    green_seen = green_seen || at == light_green;
                }
        if (screen.cell(2, 2) != blue || screen.cell(10, 15, 7, 7) != red)
            wrong = "the menu around the title changed";
        if (letters && *letters != green_seen) ++turns;
        letters = green_seen;
        return !wrong.empty() || turns >= 6;
    });
    EXPECT_TRUE(wrong.empty()) << wrong;
    EXPECT_TRUE(seen) << turns << " turns seen";
    EXPECT_GE(turns, 6);

    // The next screen ends the blink at once: not one turn more shows in
    // it, though the server was given the turns of the seconds ahead.
    keys("F2");
    ASSERT_TRUE(wait_for([](const Shot& shot) {
        return Screen{shot, 640}.cell(5, 25) == brown;
    })) << describe(640, {{2, 2}, {5, 25}});
    const auto until = std::chrono::steady_clock::now() + 1500ms;
    while (std::chrono::steady_clock::now() < until) {
        std::optional<Shot> shot = window_->capture();
        ASSERT_TRUE(shot);
        const Screen screen{*shot, 640};
        for (int column = 25; column <= 59; ++column)
            ASSERT_FALSE(screen.cell_has(5, column, light_green) || screen.cell_has(5, column, red))
                << "the menu's title turned in the next screen at column " << column;
        std::this_thread::sleep_for(20ms);
    }
}

TEST_F(WindowGame, TheLineInputCursorBlinksInItsCellAlone) {
    keys("space");
    ASSERT_TRUE(wait_for([](const Shot& shot) {
        return Screen{shot, 640}.cell(5, 25) == red;
    })) << describe(640, {{5, 25}});
    keys("F2");
    ASSERT_TRUE(wait_for([](const Shot& shot) {
        return Screen{shot, 640}.cell(2, 2) == brown;
    })) << describe(640, {{2, 2}});
    // The question's row and those around it: from picture to picture only
    // the cursor's cell changes, and it turns again and again (from the
    // third turn on the server makes the turns).
    const auto looks = [](const Shot& shot) {
        const Screen screen{shot, 640};
        std::vector<Rgb> cells;
        for (int row = 8; row <= 12; ++row)
            for (int column = 1; column <= 80; ++column)
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 8; ++x) cells.push_back(screen.cell(row, column, x, y));
        return cells;
    };
    std::vector<std::size_t> changed_cells;  // row-major over the five rows, each cell once
    const auto turns_seen = [&](int wanted) {
        std::optional<std::vector<Rgb>> before;
        int turns = 0;
        wait_for([&](const Shot& shot) {
            std::vector<Rgb> now = looks(shot);
            if (before && now != *before) {
                ++turns;
                for (std::size_t i = 0; i < now.size(); ++i)
                    if (now[i] != (*before)[i] &&
                        std::find(changed_cells.begin(), changed_cells.end(), i / 64) ==
                            changed_cells.end())
                        changed_cells.push_back(i / 64);
            }
            before = std::move(now);
            return turns >= wanted;
        });
        return turns;
    };
    EXPECT_GE(turns_seen(6), 6);
    // Still so after the seconds of turns the server was first given.
    std::this_thread::sleep_for(9s);
    EXPECT_GE(turns_seen(4), 4);
    EXPECT_EQ(changed_cells.size(), 1u) << "cells that changed by themselves";
}

TEST_F(WindowGame, ClosingTheWindowEndsTheProgramWithStatusZero) {
    ASSERT_TRUE(wait_for([](const Shot& shot) {
        return Screen{shot, 640}.cell(2, 40) == brown;
    })) << describe(640, {{2, 40}});
    ASSERT_TRUE(window_->close(patience));
    EXPECT_EQ(game_->wait_exit(patience), std::optional<Ended>(Ended::exit(0))) << game_stderr();
}

bool shows_anywhere(const Shot& shot, Rgb colour) {
    return std::find(shot.pixels.begin(), shot.pixels.end(), colour) != shot.pixels.end();
}

TEST_F(WindowGame, FullScreenKeyNeverReachesTheGame) {
    ASSERT_TRUE(wait_for([](const Shot& shot) {
        return Screen{shot, 640}.cell(2, 40) == brown;
    })) << describe(640, {{2, 40}});
    // Alt+Enter twice: full screen and back. The title, which ends on any
    // key, is still there. (Without a window manager the server does not
    // resize the window, so the picture is looked for anywhere in it.)
    keys("alt+Return");
    keys("alt+Return");
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(wait_for([](const Shot&) { return true; }));
    EXPECT_TRUE(shows_anywhere(last_, brown));
    EXPECT_FALSE(shows_anywhere(last_, blue));
    keys("space");
    EXPECT_TRUE(wait_for([](const Shot& shot) { return shows_anywhere(shot, blue); }));
}

TEST(WindowHost, WithoutADisplayItGivesWayAtOnceWithOneLine) {
    struct Case {
        const char* name;
        const char* display;  // nullptr: unset
    };
    const Case cases[] = {{"no display", nullptr}, {"display without a server", ":65000"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        if (c.display)
            setenv("DISPLAY", c.display, 1);
        else
            unsetenv("DISPLAY");
        testing::internal::CaptureStderr();
        bool played = false;
        const std::optional<int> status = run_in_window([&played](Console&) { played = true; });
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(status.has_value());  // no window: the caller plays in the terminal
        EXPECT_FALSE(played);
        // Named by the program it runs in, here this test's.
        EXPECT_EQ(said.find(std::string(host::program_name()) + ": no window"), 0u) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
}

}  // namespace
}  // namespace kav
