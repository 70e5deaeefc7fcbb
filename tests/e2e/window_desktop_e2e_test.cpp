// The window as the desktop sees it, on a private X server (Xvfb): found by
// its desktop id as WM_CLASS, never larger than a small screen, and ending
// cleanly on X faults: destroyed by another client it ends as closed
// (status 0, nothing said), and the X server's death ends it with one line
// and status 1.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/child_process.hpp"
#include "e2e/x_display.hpp"
#include "host/common/palette.hpp"

// SDL leaves D-Bus's global state for the program to free (it may not be the
// only user); the checks of this program's own memory stay on.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

namespace kav::e2e {
namespace {

using namespace std::chrono_literals;

constexpr const char* desktop_id = "org.kavalorium.Kavalorium";

/// The game in a window on a server of its own with a screen of `screen`,
/// found by its desktop id; what it says goes to a file.
class DesktopWindow : public testing::Test {
  protected:
    void start(const std::string& screen) {
        if (find_program("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed";
        const char* binary = std::getenv("KAV_BINARY");
        ASSERT_NE(binary, nullptr) << "KAV_BINARY is not set";
        server_ = std::make_unique<XServer>(screen);
        ASSERT_TRUE(server_->available()) << "Xvfb did not start";
        // In the folder of the server's clients, kept when the test fails.
        stderr_path_ = server_->folder().path() + "/stderr";
        const int err = open(stderr_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(err, 0) << stderr_path_;
        game_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{binary},
            environment_with(with(server_->client_environment(),
                                  {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_VIDEO_X11_WMCLASS",
                                   "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"})),
            std::vector<ChildProcess::Descriptor>{{0, -1}, {1, -1}, {2, err}});
        close(err);
        ASSERT_TRUE(game_->started());
        // By its class alone: the desktop finds it so.
        window_ = std::make_unique<ProgramWindow>(server_->name(), WindowOf{0, desktop_id});
        ASSERT_TRUE(window_->find(x_patience))
            << "no window of class " << desktop_id << " appeared; it said: " << said();
    }

    std::string said() const {
        std::ifstream in(stderr_path_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::unique_ptr<XServer> server_;
    std::unique_ptr<ChildProcess> game_;
    std::unique_ptr<ProgramWindow> window_;
    std::string stderr_path_;
};

/// Why a build without the window's X11 parts skips the X faults' tests.
constexpr const char* without_x11 =
    "built without the window's X11 parts (KAV_WINDOW_X11 off): X faults are SDL's and Xlib's";

TEST_F(DesktopWindow, OnTheSmallestScreenOpensWithinIt) {
    start("320x200x24");
    const auto place = window_->place(x_patience);
    ASSERT_TRUE(place.has_value());
    const auto [x, y, w, h] = *place;
    EXPECT_TRUE(x >= 0 && y >= 0 && x + w <= 320 && y + h <= 200)
        << w << "x" << h << " at " << x << "," << y;
}

TEST_F(DesktopWindow, OnA1366By768ScreenOpensAt90PercentAndFullScreenFillsItsHeight) {
    start("1366x768x24");
    const auto place = window_->place(x_patience);
    ASSERT_TRUE(place.has_value());
    EXPECT_EQ((*place)[2], 921);
    EXPECT_EQ((*place)[3], 690);

    // Full screen on a server without a window manager: the window covers
    // the screen, and the title's brown picture fills its height (1024 x
    // 768), centred between two light green pillars of the border.
    constexpr Rgb brown = host::pc_colours[6];
    constexpr Rgb light_green = host::pc_colours[10];
    ASSERT_TRUE(window_->focus(x_patience));
    ASSERT_EQ(xdotool(server_->name(), {"key", "alt+Return"}), std::optional(Ended::exit(0)));
    struct Sample {
        int x, y;
        Rgb colour;
    };
    const Sample samples[] = {
        {2, 2, light_green},      {168, 384, light_green},  {173, 384, brown},
        {683, 0, brown},          {683, 767, brown},        {1192, 384, brown},
        {1197, 384, light_green}, {1363, 765, light_green},
    };
    std::string seen = "no picture";
    const auto until = std::chrono::steady_clock::now() + x_patience;
    bool filled = false;
    while (!filled && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(50ms);
        const std::optional<Shot> shot = window_->capture();
        if (!shot) continue;
        seen = std::to_string(shot->width) + "x" + std::to_string(shot->height);
        if (shot->width != 1366 || shot->height != 768) continue;
        filled = true;
        for (const Sample& at : samples) {
            seen += " " + hex(shot->at(at.x, at.y));
            filled = filled && shot->at(at.x, at.y) == at.colour;
        }
    }
    EXPECT_TRUE(filled) << seen;

    // And back to the window it was.
    ASSERT_EQ(xdotool(server_->name(), {"key", "alt+Return"}), std::optional(Ended::exit(0)));
    std::optional<std::array<int, 4>> back;
    for (auto wait = std::chrono::steady_clock::now() + x_patience;
         std::chrono::steady_clock::now() < wait; std::this_thread::sleep_for(50ms)) {
        back = window_->place(x_patience);
        if (back && (*back)[2] == 921 && (*back)[3] == 690) break;
    }
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, *place);
}

TEST_F(DesktopWindow, DestroyedByAnotherClientEndsAsClosedAndSaysNothing) {
    if (!KAV_WINDOW_X11) GTEST_SKIP() << without_x11;
    start("800x600x24");
    ASSERT_TRUE(window_->destroy(x_patience));
    EXPECT_EQ(game_->wait_exit(x_patience), Ended::exit(0)) << said();
    EXPECT_EQ(said(), "");
}

TEST_F(DesktopWindow, TheXServersDeathEndsItWithOneLineAndStatusOne) {
    if (!KAV_WINDOW_X11) GTEST_SKIP() << without_x11;
    start("800x600x24");
    window_.reset();
    server_->kill();
    EXPECT_EQ(game_->wait_exit(x_patience), Ended::exit(1));
    const std::string text = said();
    EXPECT_EQ(text.find("kavalorium: "), 0u) << text;
    EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line: " << text;
}

}  // namespace
}  // namespace kav::e2e
