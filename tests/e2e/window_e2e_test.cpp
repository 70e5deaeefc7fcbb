// The real binary in a real window on a private X server (Xvfb): keys typed
// with xdotool, the window's picture read back from the server and checked at
// known cells and pixels of each screen of a game.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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

#include "host/common/picture.hpp"
#include "host/sdl/window_host.hpp"

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

// SDL leaves D-Bus's global state for the program to free (it may not be the
// only user); the checks of this program's own memory stay on.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

namespace kav {
namespace {

using namespace std::chrono_literals;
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

std::string find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string candidate = dir + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

/// A child process started with `args` and `environment`, ended (SIGKILL)
/// when the object goes if it still runs.
class Child {
  public:
    Child(const std::vector<std::string>& args, const std::vector<std::string>& environment,
          const posix_spawn_file_actions_t* actions = nullptr) {
        std::vector<char*> argv;
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& entry : environment)
            envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    /// The exit status once the child has ended within `timeout`; -1 for a
    /// signal.
    std::optional<int> wait_exit(std::chrono::milliseconds timeout) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (!status_) {
            int raw = 0;
            const pid_t done = waitpid(pid_, &raw, WNOHANG);
            if (done == pid_) {
                status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
                break;
            }
            if (std::chrono::steady_clock::now() > until) break;
            std::this_thread::sleep_for(20ms);
        }
        return status_;
    }

  private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

/// The environment of this process with `changes` ("NAME=value" replaces
/// NAME, "NAME" alone removes it).
std::vector<std::string> environment_with(const std::vector<std::string>& changes) {
    std::vector<std::string> result;
    const auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    for (char** entry = environ; *entry; ++entry) {
        const std::string e = *entry;
        bool replaced = false;
        for (const std::string& change : changes) replaced |= name_of(change) == name_of(e);
        if (!replaced) result.push_back(e);
    }
    for (const std::string& change : changes)
        if (change.find('=') != std::string::npos) result.push_back(change);
    return result;
}

/// A private X server on a free display, chosen by the server itself.
class XServer {
  public:
    XServer() {
        const std::string program = find_program("Xvfb");
        if (program.empty()) return;
        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        server_ = std::make_unique<Child>(
            std::vector<std::string>{program, "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                     "800x600x24", "-nolisten", "tcp"},
            environment_with({}), &actions);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        std::string number;
        pollfd pfd{fds[0], POLLIN, 0};
        while (poll(&pfd, 1, 20'000) > 0) {
            char c = 0;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (!number.empty()) name_ = ":" + number;
    }
    bool available() const { return !name_.empty(); }
    const std::string& name() const { return name_; }

  private:
    std::unique_ptr<Child> server_;
    std::string name_;
};

struct Shot {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;
    Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

std::string hex(Rgb colour) {
    char text[16];
    std::snprintf(text, sizeof text, "%06X", colour);
    return text;
}

/// The game's window on the X server, read back pixel by pixel.
class GameWindow {
  public:
    explicit GameWindow(const std::string& display)
        : display_name_(display), x_(XOpenDisplay(display.c_str())) {}
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;
    ~GameWindow() {
        if (x_) XCloseDisplay(x_);
    }

    /// Waits for the mapped window titled "Kavalorium" and gives it the keyboard.
    bool find(std::chrono::milliseconds timeout) {
        if (!x_) return false;
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < until) {
            if (const auto found = search(DefaultRootWindow(x_))) {
                XWindowAttributes attributes{};
                if (XGetWindowAttributes(x_, *found, &attributes) &&
                    attributes.map_state == IsViewable) {
                    window_ = *found;
                    XSetInputFocus(x_, window_, RevertToParent, CurrentTime);
                    XSync(x_, False);
                    return true;
                }
            }
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    Shot capture() const {
        Shot shot;
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(x_, window_, &attributes)) return shot;
        XImage* image =
            XGetImage(x_, window_, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
        if (!image) return shot;
        shot.width = attributes.width;
        shot.height = attributes.height;
        shot.pixels.resize(static_cast<std::size_t>(shot.width) * shot.height);
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x)
                shot.pixels[static_cast<std::size_t>(y) * shot.width + x] =
                    static_cast<Rgb>(XGetPixel(image, x, y) & 0xFFFFFF);
        XDestroyImage(image);
        return shot;
    }

    /// Asks the window to close, as a window manager's close button does.
    void close() {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window_;
        event.xclient.message_type = XInternAtom(x_, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(x_, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(x_, window_, False, NoEventMask, &event);
        XSync(x_, False);
    }

    /// Types X key names (as xdotool knows them) one after another.
    void keys(const std::string& names) const {
        const std::string command =
            "DISPLAY=" + display_name_ + " xdotool key --delay 40 " + names + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    void type(const std::string& text) const {
        const std::string command =
            "DISPLAY=" + display_name_ + " xdotool type --delay 40 '" + text + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

  private:
    std::optional<Window> search(Window under) const {
        char* name = nullptr;
        if (XFetchName(x_, under, &name) && name) {
            const bool match = std::strcmp(name, "Kavalorium") == 0;
            XFree(name);
            if (match) return under;
        }
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(x_, under, &root, &parent, &children, &count)) return std::nullopt;
        std::optional<Window> found;
        for (unsigned i = 0; i < count && !found; ++i) found = search(children[i]);
        if (children) XFree(children);
        return found;
    }

    std::string display_name_;
    Display* x_;
    Window window_ = 0;
};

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

        stderr_path_ = testing::TempDir() + "window_e2e_stderr_" + std::to_string(getpid());
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, stderr_path_.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // No sound device is needed; leak checks stay with the unit tests, as
        // the system's GL and D-Bus libraries keep memory to the end.
        game_ = std::make_unique<Child>(
            std::vector<std::string>{binary},
            environment_with({"DISPLAY=" + server_->name(), "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
                              "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"}),
            &actions);
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_TRUE(game_->started());
        window_ = std::make_unique<GameWindow>(server_->name());
        ASSERT_TRUE(window_->find(30s)) << "no window appeared; stderr: " << game_stderr();
    }

    std::string game_stderr() const {
        std::ifstream in(stderr_path_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    /// Takes pictures of the window until `seen` holds for one of them.
    bool wait_for(const std::function<bool(const Shot&)>& seen,
                  std::chrono::milliseconds timeout = 30s) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < until) {
            last_ = window_->capture();
            if (last_.width > 0 && seen(last_)) return true;
            if (game_->wait_exit(0ms)) return false;
            std::this_thread::sleep_for(40ms);
        }
        return false;
    }

    std::string describe(int picture_width, std::vector<std::pair<int, int>> cells) const {
        const Screen screen{last_, picture_width};
        std::string text = "window " + std::to_string(last_.width) + "x" +
                           std::to_string(last_.height) + ", border " + hex(screen.border());
        for (const auto& [row, column] : cells)
            text += ", cell " + std::to_string(row) + "," + std::to_string(column) + " " +
                    hex(screen.cell(row, column));
        return text;
    }

    std::unique_ptr<XServer> server_;
    std::unique_ptr<Child> game_;
    std::unique_ptr<GameWindow> window_;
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
    window_->keys("space");
    ASSERT_TRUE(wait_for([](const Shot& shot) {
        const Screen screen{shot, 640};
        return screen.cell(2, 2) == blue && screen.cell(5, 25) == red &&
               screen.cell(5, 59) == red && screen.cell(5, 60) == blue &&
               screen.cell(10, 15, 7, 7) == red;
    })) << describe(640, {{2, 2}, {5, 25}, {5, 59}, {5, 60}});

    // Registration on brown; one player, Anna.
    window_->keys("F2");
    ASSERT_TRUE(wait_for([](const Shot& shot) {
        const Screen screen{shot, 640};
        return screen.cell(2, 2) == brown && screen.cell(5, 25) == brown;
    })) << describe(640, {{2, 2}, {5, 25}});
    window_->type("1");
    window_->keys("Return");
    window_->type("Anna");
    window_->keys("Return");

    // Betting screen: blue, Anna's entry light green on red in row 2, the
    // horse list on brown.
    ASSERT_TRUE(wait_for([](const Shot& shot) {
        const Screen screen{shot, 640};
        return screen.cell(4, 2) == blue && screen.cell(2, 11) == red &&
               screen.cell_has(2, 1, light_green) && screen.cell(9, 28) == brown;
    })) << describe(640, {{4, 2}, {2, 11}, {9, 28}});
    window_->type("1");
    window_->keys("Return");
    window_->type("10");
    window_->keys("Return");
    ASSERT_TRUE(wait_for([](const Shot& shot) {
        return Screen{shot, 640}.cell(14, 6) == magenta;
    })) << describe(640, {{14, 6}});
    window_->keys("space");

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
    window_->type("0");
    window_->keys("Return");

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
        window_->keys("space");
        menu = wait_for(shows_menu, 1s);
    }
    ASSERT_TRUE(menu) << describe(640, {{2, 2}, {5, 25}});
    window_->keys("Escape");
    EXPECT_EQ(game_->wait_exit(15s), std::optional<int>(0)) << game_stderr();
}

TEST_F(WindowGame, ClosingTheWindowEndsTheProgramWithStatusZero) {
    ASSERT_TRUE(wait_for([](const Shot& shot) {
        return Screen{shot, 640}.cell(2, 40) == brown;
    })) << describe(640, {{2, 40}});
    window_->close();
    EXPECT_EQ(game_->wait_exit(15s), std::optional<int>(0)) << game_stderr();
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
    window_->keys("alt+Return");
    window_->keys("alt+Return");
    std::this_thread::sleep_for(1s);
    last_ = window_->capture();
    EXPECT_TRUE(shows_anywhere(last_, brown));
    EXPECT_FALSE(shows_anywhere(last_, blue));
    window_->keys("space");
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
        EXPECT_EQ(said.find("kavalorium: no window"), 0u) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
}

}  // namespace
}  // namespace kav
