// The terminal program in every terminal Debian ships that runs on a
// private X server (Xvfb), one row of a table each: xterm plain and as a
// VT340 (sixel), kitty (its own graphics and keyboard), rxvt-unicode, st,
// mlterm, alacritty, konsole, xfce4-terminal (VTE), zutty, and tmux and GNU
// screen inside xterm; and foot on a private headless Wayland desktop
// (e2e/wayland_desk.hpp). Then the terminals as players open them: screen
// in xfce4-terminal, xfce4-terminal at 80 x 24, xterm with modifyOtherKeys
// 2, PuTTY's pterm. Keys are typed with xdotool (in foot, as the bytes foot
// sends, by a typist in its shell: e2e/terminal_typist.cpp), the terminal's
// window is read back from the server. Each row: a chart of the 16 colours
// as backgrounds and as text (terminal_colour_chart.cpp) before the game;
// the title stays until a key; the modes the program says it chose are the
// ones expected of that terminal; the colours on screen are the PC's, or
// that terminal's fallback; the race at known pixels (the horses' exact
// figures, the finish word's letters) or in characters; the betting screen
// after the race clean of it; Ctrl+F12 only beeps and Esc ends the program
// (or Ctrl+C at a new game's first question); and after it the terminal's
// size, palette, default colours, keyboard flags and title are as before
// and the shell's next line is in the terminal's own colours. A terminal
// that is not installed skips its row and says which package it is in; so
// does a row without the test font, and foot where a process may not put
// keys into its terminal's input (TIOCSTI), and the rows in screen when the
// tests run as the account "nobody" (see screen_refuses_this_user).
//
// Every terminal runs in a private desktop (e2e/test_folder.hpp): its own
// HOME and XDG folders, a font configuration that knows only the test font,
// a session bus that starts no portal. The row's files stay in the build
// folder's test output when it fails, and go when it passes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/glyphs.hpp"
#include "e2e/child_process.hpp"
#include "e2e/test_folder.hpp"
#include "e2e/wayland_desk.hpp"
#include "e2e/x_display.hpp"
#include "host/common/palette.hpp"
#include "host/terminal/drawing/frame_encoder.hpp"
#include "host/terminal/drawing/image_encoder.hpp"
#include "host/terminal/drawing/image_layout.hpp"
#include "scenario/race_fixture.hpp"

namespace kav {
namespace {

using namespace std::chrono_literals;
using e2e::ChildProcess;
using e2e::environment_with;
using e2e::find_program;
using e2e::hex;
using e2e::ProgramWindow;
using e2e::Rgb;
using e2e::Shot;
using e2e::WaylandDesk;
using e2e::WindowOf;
using e2e::XServer;
using terminal::CellGeometry;
using terminal::ImageLayout;
using terminal::ImageProtocol;

/// How a terminal shows the PC's colours in the mode expected of it.
enum class Colours {
    exact,  // 24-bit, or its palette set to the PC's
    cube,   // the nearest of the 256-colour cube and greys
    ansi8,  // xterm's own eight colours, the bright ones for text
};

/// One terminal of the matrix.
struct Row {
    const char* name;
    const char* program;  // to be installed, else the row is skipped
    const char* package;  // the Debian package it is in
    /// Its command line, "@" where the command it runs goes; "SOCKET",
    /// "CONFIG", "FOLDER" and "FONTS" stand for a socket name, a
    /// configuration file, the folder of the test and the folder of the test
    /// font's files. Its font and size come before the rest
    /// (font_options), its colours are the terminal's defaults in a private
    /// HOME.
    std::vector<std::string> args;
    /// What the program says it chose (KAVALORIUM_SAY_MODES).
    const char* modes;
    Colours colours;
    /// The configuration a multiplexer reads (CONFIG).
    const char* config = "";
    /// The terminal titles its window after the program that runs in it
    /// (so the title before the game is not that after it).
    bool own_title = false;
    /// The race is also played in a window made larger, where the picture
    /// must grow.
    bool grows = false;
    /// How far a component of the image's colours may be from the PC's: 0
    /// where they are exact, 3 where the terminal turns sixel's percent into
    /// a byte with no way to 0x55 (33% shows 0x54, 34% 0x57).
    int image_slack = 0;
    /// A terminal on Wayland (on a private headless sway, see
    /// e2e/wayland_desk.hpp), whose keys a typist in its shell puts into its
    /// terminal's input as the bytes it sends for them (`typed`, from
    /// xdotool's names).
    std::string (*typed)(const std::string& key) = nullptr;
    /// The key that starts a game in the menu (F3 is F2's second key, for
    /// terminals that keep F2).
    const char* new_game_key = "F2";
    /// The program is ended by Ctrl+C at the first question of a new game,
    /// not by Esc in the menu: a terminal whose keyboard mode sends Ctrl+C as
    /// a sequence of its own.
    bool ends_with_ctrl_c = false;
    /// The rows the terminal opens with, and has again once the game has
    /// ended (the game is played at 25, which it asks for where it has
    /// fewer).
    int rows = 25;

    bool wayland() const { return typed != nullptr; }
};

/// `row`, opened `rows` high.
Row opened_with_rows(Row row, int rows) {
    row.rows = rows;
    return row;
}

void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

bool is_image_mode(const Row& row) {
    return std::strstr(row.modes, "graphics=cells") == nullptr;
}

ImageProtocol protocol_of(const Row& row) {
    if (std::strstr(row.modes, "graphics=sixel") != nullptr) return ImageProtocol::sixel;
    if (std::strstr(row.modes, "graphics=kitty") != nullptr) return ImageProtocol::kitty;
    return ImageProtocol::none;
}

using namespace host::pc_rgb;

/// The colour a terminal of `colours` shows for PC colour `pc` (0xRRGGBB),
/// as a background or (`text`) as text.
Rgb shown(Colours colours, Rgb pc, bool text = false) {
    switch (colours) {
        case Colours::exact:
            return pc;
        case Colours::cube: {
            std::uint8_t index = 0;
            for (std::uint8_t c = 0; c < 16; ++c)
                if (host::pc_colour(c) == pc) index = terminal::nearest_256(c);
            if (index >= 232) {
                const Rgb grey = 8 + 10 * (index - 232u);
                return grey << 16 | grey << 8 | grey;
            }
            static constexpr Rgb levels[6] = {0, 95, 135, 175, 215, 255};
            const int i = index - 16;
            return levels[i / 36] << 16 | levels[i / 6 % 6] << 8 | levels[i % 6];
        }
        case Colours::ansi8: {
            // xterm's colours by the PC's number: dark ones as backgrounds,
            // bright (bold) ones for the text.
            static constexpr Rgb dark[8] = {0x000000, 0x0000EE, 0x00CD00, 0x00CDCD,
                                            0xCD0000, 0xCD00CD, 0xCDCD00, 0xE5E5E5};
            static constexpr Rgb bright[8] = {0x7F7F7F, 0x5C5CFF, 0x00FF00, 0x00FFFF,
                                              0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
            for (int c = 0; c < 16; ++c)
                if (host::pc_colour(c) == pc) return text && c >= 8 ? bright[c & 7] : dark[c & 7];
            return pc;
        }
    }
    return pc;
}

/// True when no component of `a` and `b` is more than `slack` apart.
bool near(Rgb a, Rgb b, int slack) {
    for (int shift : {0, 8, 16}) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (d < -slack || d > slack) return false;
    }
    return true;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool exists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

/// The terminal's cells in its window: where the first one starts and their
/// size, found on the title screen, whose background fills all 80 x 25
/// cells; and the picture's place in them by the terminal host's own rule.
struct Place {
    int left = 0;
    int top = 0;
    CellGeometry geometry;
    ImageLayout layout;
};

/// The cells of `shot`, from the box of the pixels in `background`.
std::optional<Place> find_cells(const Shot& shot, Rgb background, ImageProtocol protocol) {
    int left = shot.width, top = shot.height, right = -1, bottom = -1;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            if (shot.at(x, y) == background) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0) return std::nullopt;
    Place place;
    place.left = left;
    place.top = top;
    place.geometry = {80, 25, (right - left + 1) / 80, (bottom - top + 1) / 25};
    if (place.geometry.cell_width < 4 || place.geometry.cell_height < 8) return std::nullopt;
    place.layout = terminal::layout_image(place.geometry, terminal::image_limits(protocol));
    return place;
}

/// Where pixels of the graphics screen and cells of the text screens are
/// in a picture of the terminal.
struct View {
    const Shot& shot;
    const Place& place;
    /// How far the picture's colours may be from the PC's (Row::image_slack).
    int slack = 0;

    bool near(Rgb a, Rgb b) const { return kav::near(a, b, slack); }

    /// The colour of the graphics screen's pixel (x, y), where the image
    /// shows its top left corner.
    Rgb pixel(int x, int y) const {
        const ImageLayout& l = place.layout;
        int top = 0;
        while (terminal::screen_row_at(top, l.scale) < y) ++top;
        return shot.at(place.left + l.x + x * l.scale, place.top + l.y + top);
    }
    /// The colour of the middle of cell (row, column), from 1, or of its
    /// top left corner (which no glyph reaches).
    Rgb cell(int row, int column) const {
        const auto& g = place.geometry;
        return shot.at(place.left + (column - 1) * g.cell_width + g.cell_width / 2,
                       place.top + (row - 1) * g.cell_height + g.cell_height / 2);
    }
    Rgb corner(int row, int column) const {
        const auto& g = place.geometry;
        return shot.at(place.left + (column - 1) * g.cell_width,
                       place.top + (row - 1) * g.cell_height);
    }
    /// True when some pixel of cell (row, column) shows `colour`.
    bool cell_has(int row, int column, Rgb colour) const {
        const auto& g = place.geometry;
        for (int y = 0; y < g.cell_height; ++y)
            for (int x = 0; x < g.cell_width; ++x)
                if (shot.at(place.left + (column - 1) * g.cell_width + x,
                            place.top + (row - 1) * g.cell_height + y) == colour)
                    return true;
        return false;
    }
    /// True when every pixel of the cells from (top, left) to (bottom,
    /// right), from 1, shows `colour`.
    bool cells_are(int top, int left, int bottom, int right, Rgb colour) const {
        const auto& g = place.geometry;
        for (int y = (top - 1) * g.cell_height; y < bottom * g.cell_height; ++y)
            for (int x = (left - 1) * g.cell_width; x < right * g.cell_width; ++x)
                if (!near(shot.at(place.left + x, place.top + y), colour)) return false;
        return true;
    }
};

/// The font, its size and the terminal's command line options that name
/// them, for each terminal program the rows start (the first argument): the
/// test font, DejaVu Sans Mono, which is all a terminal's fontconfig finds
/// (e2e/test_folder.hpp), or X's own 6 x 13 "fixed" font (xfonts-base) for
/// xterm, whose Unicode form has the block and line characters. A terminal
/// not named here finds the test font as its default "monospace".
std::vector<std::string> font_options(const std::string& program) {
    static const std::vector<std::pair<const char*, std::vector<std::string>>> fonts = {
        {"xterm", {"-fn", "-misc-fixed-medium-r-semicondensed--13-120-75-75-c-60-iso10646-1"}},
        {"urxvt", {"-fn", "xft:DejaVu Sans Mono:pixelsize=12"}},
        {"stterm", {"-f", "DejaVu Sans Mono:pixelsize=12"}},
        {"mlterm", {"--deffont=DejaVu Sans Mono", "-w", "16"}},
        {"kitty", {"-o", "font_family=DejaVu Sans Mono", "-o", "font_size=11"}},
        {"alacritty", {"-o", "font.normal.family=DejaVu Sans Mono", "-o", "font.size=11"}},
        {"konsole", {"-p", "Font=DejaVu Sans Mono,10,-1,5,50,0,0,0,0,0"}},
        {"xfce4-terminal", {"--font=DejaVu Sans Mono 10"}},
        {"zutty", {"-fontsize", "16"}},
        {"foot", {"-f", "DejaVu Sans Mono:size=8"}},
    };
    for (const auto& [name, options] : fonts)
        if (program == name) return options;
    return {};
}

/// Why GNU screen cannot be tested as this user, or "". Screen keeps the
/// name "nobody" for the users its access lists do not know and grants
/// them no command; run by the account of that name (a distribution's check
/// as an unprivileged user), it refuses every command, its own configuration
/// as much as the key bindings that turn a terminal's function key into its
/// window's ("stuff: permission denied (user nobody)"): F2 never reaches
/// the program, "autodetach off" and "-X quit" are refused too. It takes
/// the name from the account, not from USER or LOGNAME.
std::string screen_refuses_this_user() {
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || std::strcmp(found->pw_name, "nobody") != 0)
        return "";
    return "screen grants no command to the account \"nobody\" (its name for users it does "
           "not know): it would type no function key into the game; run as another user";
}

class TerminalMatrix : public testing::TestWithParam<Row> {
  protected:
    void SetUp() override {
        const Row& row = GetParam();
        const char* needed[] = {row.wayland() ? "sway" : "Xvfb", row.wayland() ? "grim" : "xdotool",
                                row.program};
        for (const char* program : needed)
            if (find_program(program).empty())
                GTEST_SKIP() << program << " is not installed (package "
                             << (program == row.program ? row.package
                                 : *program == 'X'      ? "xvfb"
                                                        : program)
                             << ")";
        if (std::find(row.args.begin(), row.args.end(), "screen") != row.args.end()) {
            const std::string why = screen_refuses_this_user();
            if (!why.empty()) GTEST_SKIP() << why;
        }
        if (row.wayland()) {
            const std::string why = e2e::why_no_typing();
            if (!why.empty())
                GTEST_SKIP() << "keys cannot be typed into " << row.name << ": " << why;
        }
        const char* given = std::getenv("KAV_TERM_BINARY");
        ASSERT_NE(given, nullptr) << "KAV_TERM_BINARY is not set";
        std::string binary = given;
        std::string probe = KAV_TERMINAL_PROBE;
        std::string chart = KAV_COLOUR_CHART;
        std::string typist = KAV_TERMINAL_TYPIST;
        // A desktop of another user (sway as nobody, for a test run as root)
        // gets all of its files in /tmp, where that user can reach them.
        folder_ = std::make_unique<e2e::TestFolder>(
            std::string("terminal_matrix_") + row.name, e2e::test_failed,
            row.wayland() && getuid() == 0 ? e2e::TestFolder::Place::tmp
                                           : e2e::TestFolder::Place::build);
        if (!folder_->missing_font().empty()) GTEST_SKIP() << folder_->missing_font();
        dir_ = folder_->path();
        log_ = dir_ + "/terminal.log";
        if (row.wayland()) {
            // Its sockets in the short folder (the desktop's runtime folder
            // is the private desktop's XDG_RUNTIME_DIR).
            desk_ = std::make_unique<WaylandDesk>(folder_->short_folder(), 1024, 768,
                                                  dir_ + "/sway.log");
            ASSERT_TRUE(desk_->available())
                << "sway did not start: " << read_file(dir_ + "/sway.log");
            // The programs where the desktop's user can run them (a build
            // under /root is not).
            std::filesystem::create_directories(dir_ + "/bin");
            for (std::string* program : {&binary, &probe, &chart, &typist}) {
                const std::string copy =
                    dir_ + "/bin/" + std::filesystem::path(*program).filename().string();
                std::filesystem::copy_file(*program, copy);
                *program = copy;
            }
            ASSERT_EQ(mkfifo((dir_ + "/keys").c_str(), 0600), 0);
            ASSERT_TRUE(desk_->give(dir_)) << dir_;
            if (folder_->short_folder() != dir_) {
                ASSERT_TRUE(desk_->give(folder_->short_folder())) << folder_->short_folder();
            }
        } else {
            server_ = std::make_unique<XServer>("1024x768x24", dir_ + "/xvfb.log", folder_.get());
            ASSERT_TRUE(server_->available()) << "Xvfb did not start";
        }
        // In the test's short folder (TMUX_TMPDIR, SCREENDIR).
        socket_ = "kav";
        if (*row.config != '\0') {
            std::ofstream(dir_ + "/config") << row.config;
        }

        // The colour chart and the game as a player starts it (no forced
        // modes, no colour variable: the terminal is asked), between two
        // looks at the terminal, then the shell's next line. The size is
        // looked at once the chart has ended: a window may still be taking
        // its size when its shell starts (foot's said 24 rows, then 25).
        const std::string d = "'" + dir_ + "'";
        const std::string script =
            "cd " + d + "; " + (desk_ ? "'" + typist + "' keys 2> typist & " : std::string()) +
            "[ -n \"$TMUX\" ] && tmux display -p '#{pane_title}' > pane_before; '" + probe +
            "' before; '" + chart +
            "' 2> chart; stty size > size_before; KAVALORIUM_SAY_MODES=1 '" + binary +
            "' 2> modes; stty size > size_after; '" + probe +
            "' after before; [ -n \"$TMUX\" ] && tmux display -p '#{pane_title}' > pane_after; "
            "printf "
            "'AFTER\\n'; touch done; exec sleep 1000";
        std::vector<std::string> args;
        for (const std::string& arg : row.args) {
            if (arg == "@") {
                args.insert(args.end(), {"/bin/sh", "-c", script});
            } else if (arg == "SOCKET") {
                args.push_back(socket_);
            } else if (arg == "CONFIG") {
                args.push_back(dir_ + "/config");
            } else if (arg == "FOLDER") {
                args.push_back(dir_);
            } else if (arg == "FONTS") {
                args.push_back(folder_->font_folder());
            } else {
                args.push_back(arg);
            }
        }
        const std::vector<std::string> font = font_options(args[0]);
        args.insert(args.begin() + 1, font.begin(), font.end());
        args[0] = find_program(args[0]);
        if (desk_) args = desk_->as_user(args);
        const std::vector<std::string> environment =
            e2e::with(desk_ ? e2e::with(folder_->home_environment(),
                                        e2e::with(desk_->client_environment(),
                                                  {"DBUS_SESSION_BUS_ADDRESS=disabled:"}))
                            : server_->client_environment(),
                      multiplexer_environment());
        const int log = open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(log, 0) << log_;
        terminal_ = std::make_unique<ChildProcess>(
            args, environment, std::vector<ChildProcess::Descriptor>{{0, -1}, {1, log}, {2, log}});
        close(log);
        ASSERT_TRUE(terminal_->started());
        if (desk_) {
            const auto until = std::chrono::steady_clock::now() + 60s;
            while (!title() && std::chrono::steady_clock::now() < until && !terminal_->wait_exit())
                std::this_thread::sleep_for(100ms);
            ASSERT_TRUE(title()) << "no terminal window appeared: " << read_file(log_);
            return;
        }
        window_ = std::make_unique<ProgramWindow>(server_->name(), WindowOf{0, "*"});
        ASSERT_TRUE(window_->connected()) << "no connection to " << server_->name();
        ASSERT_TRUE(window_->find(60s, [this] { return !terminal_->wait_exit(); }))
            << "no terminal window appeared: " << read_file(log_);
    }

    void TearDown() override {
        if (keys_ >= 0) close(keys_);
        terminal_.reset();
        // A multiplexer's server lives apart from the terminal: ended too
        // (none was started where the row was skipped before its folder).
        const Row& row = GetParam();
        if (folder_ && std::find(row.args.begin(), row.args.end(), "tmux") != row.args.end())
            ChildProcess({find_program("tmux"), "-L", socket_, "kill-server"},
                         environment_with(multiplexer_environment()))
                .wait_exit(10s);
        if (folder_ && std::find(row.args.begin(), row.args.end(), "screen") != row.args.end())
            ChildProcess({find_program("screen"), "-S", socket_, "-X", "quit"},
                         environment_with(multiplexer_environment()))
                .wait_exit(10s);
        window_.reset();
        server_.reset();
        desk_.reset();
    }

    /// The terminal's variables beyond its desktop: the locale, none of a
    /// terminal or multiplexer around the test, the game's choices left to
    /// it, the multiplexers' sockets in the test's folder.
    std::vector<std::string> multiplexer_environment() const {
        return {"LANG=C.UTF-8",
                "LC_ALL",
                "COLORTERM",
                "TMUX",
                "STY",
                "TERM",
                "WAYLAND_DISPLAY",
                "XENVIRONMENT",
                "KAVALORIUM_GRAPHICS",
                "KAVALORIUM_KEYS",
                "KAVALORIUM_COLOURS",
                "KAVALORIUM_SCREEN_READER",
                "SDL_AUDIODRIVER=dummy",
                "LIBGL_ALWAYS_SOFTWARE=1",
                "TMUX_TMPDIR=" + folder_->short_folder(),
                "SCREENDIR=" + folder_->short_folder() + "/screen"};
    }

    Rgb colour(Rgb pc, bool text = false) const { return shown(GetParam().colours, pc, text); }

    /// Takes pictures of the window until `seen` holds for one of them.
    bool wait_for(const std::function<bool(const View&)>& seen,
                  std::chrono::milliseconds timeout = 60s) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < until) {
            if (std::optional<Shot> shot = capture()) {
                last_ = std::move(*shot);
                if (place_ &&
                    last_.width >=
                        place_->left + place_->geometry.columns * place_->geometry.cell_width &&
                    last_.height >=
                        place_->top + place_->geometry.rows * place_->geometry.cell_height &&
                    seen(View{last_, *place_, GetParam().image_slack}))
                    return true;
            }
            if (terminal_->wait_exit() || !connected()) return false;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    /// Waits for a text screen on brown for which `seen` holds (the title,
    /// the colour chart), whose background gives the cells' place.
    bool find_brown_screen(const std::function<bool(const View&)>& seen) {
        const auto until = std::chrono::steady_clock::now() + 60s;
        const Rgb background = colour(brown);
        while (std::chrono::steady_clock::now() < until) {
            if (std::optional<Shot> shot = capture()) {
                last_ = std::move(*shot);
                place_ = find_cells(last_, background, protocol_of(GetParam()));
                if (place_ && View{last_, *place_}.cell(24, 80) == background &&
                    View{last_, *place_}.corner(1, 1) == background &&
                    seen(View{last_, *place_, GetParam().image_slack}))
                    return true;
                place_.reset();
            }
            if (terminal_->wait_exit() || !connected()) return false;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    /// Makes the terminal's window `columns` x `rows` cells large, by its
    /// size hints.
    void resize(int columns, int rows) {
        EXPECT_EQ(e2e::xdotool(server_->name(),
                               {"search", "--onlyvisible", "--class", ".", "windowsize",
                                "--usehints", "%@", std::to_string(columns), std::to_string(rows)}),
                  std::optional(e2e::Ended::exit(0)));
    }

    /// The terminal's window: its picture, whether it is still there, its
    /// title.
    std::optional<Shot> capture() { return desk_ ? desk_->capture() : window_->capture(); }
    bool connected() const { return desk_ || window_->connected(); }
    std::optional<std::string> title() {
        return desk_ ? desk_->title(GetParam().program) : window_->title();
    }

    /// Types X key names (as xdotool knows them, apart with spaces) into the
    /// terminal's window; on Wayland the terminal's bytes for them into its
    /// terminal device, as fast as xdotool types them.
    void keys(const std::string& names) {
        if (desk_) {
            // The typist opens the pipe's other end once the shell runs.
            const auto until = std::chrono::steady_clock::now() + 30s;
            while (keys_ < 0 && std::chrono::steady_clock::now() < until) {
                keys_ = open((dir_ + "/keys").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (keys_ < 0) std::this_thread::sleep_for(20ms);
            }
            ASSERT_GE(keys_, 0) << "the typist did not start: " << read_file(dir_ + "/typist");
            fcntl(keys_, F_SETFL, 0);
            for (const std::string& name : e2e::key_names(names)) {
                ASSERT_TRUE(e2e::write_to_pipe(keys_, GetParam().typed(name)))
                    << "could not type " << name << ": " << read_file(dir_ + "/typist");
                std::this_thread::sleep_for(60ms);
            }
            return;
        }
        ASSERT_TRUE(window_->focus(60s)) << "the terminal's window cannot take the keyboard";
        std::vector<std::string> args{"key", "--delay", "60"};
        for (const std::string& name : e2e::key_names(names)) args.push_back(name);
        EXPECT_EQ(e2e::xdotool(server_->name(), args), std::optional(e2e::Ended::exit(0)))
            << "xdotool key " << names;
    }

    std::string describe(const std::vector<std::pair<int, int>>& cells,
                         const std::vector<std::pair<int, int>>& pixels = {}) const {
        // The picture, for a look at what went wrong.
        const std::string picture = dir_ + "/last.ppm";
        if (std::FILE* file = std::fopen(picture.c_str(), "wb")) {
            std::fprintf(file, "P6 %d %d 255\n", last_.width, last_.height);
            for (const Rgb pixel : last_.pixels) {
                const unsigned char rgb[3] = {static_cast<unsigned char>(pixel >> 16),
                                              static_cast<unsigned char>(pixel >> 8),
                                              static_cast<unsigned char>(pixel)};
                std::fwrite(rgb, 1, 3, file);
            }
            std::fclose(file);
        }
        std::string text = "window " + std::to_string(last_.width) + "x" +
                           std::to_string(last_.height) + ", picture in " + picture;
        if (!place_) return text + ", the title's cells not found; terminal: " + read_file(log_);
        const View view{last_, *place_};
        text += ", cells from " + std::to_string(place_->left) + "," + std::to_string(place_->top) +
                " of " + std::to_string(place_->geometry.cell_width) + "x" +
                std::to_string(place_->geometry.cell_height) + ", scale " +
                std::to_string(place_->layout.scale);
        for (const auto& [row, column] : cells)
            text += ", cell " + std::to_string(row) + "," + std::to_string(column) + " " +
                    hex(view.cell(row, column));
        if (place_->layout.fits())
            for (const auto& [x, y] : pixels)
                text += ", pixel " + std::to_string(x) + "," + std::to_string(y) + " " +
                        hex(view.pixel(x, y));
        return text + "; modes: " + read_file(dir_ + "/modes") + "; terminal: " + read_file(log_);
    }

    /// The row's files; declared first, so that it goes last.
    std::unique_ptr<e2e::TestFolder> folder_;
    std::unique_ptr<XServer> server_;
    std::unique_ptr<WaylandDesk> desk_;
    /// The pipe to the typist in the terminal's shell (Wayland rows).
    int keys_ = -1;
    std::unique_ptr<ChildProcess> terminal_;
    std::unique_ptr<ProgramWindow> window_;
    std::string dir_;
    std::string log_;
    std::string socket_;
    Shot last_;
    std::optional<Place> place_;
};

/// True when horse `lane` stands at the start in its first figure, pixel for
/// pixel: its own colour exactly where the figure is, the course's around.
bool horse_at_start(const View& view, int lane) {
    const test::Pixels figure = test::figure_pixels(horse_figure_a, 10, 40 * (lane - 1));
    for (int y = 40 * (lane - 1); y < 40 * (lane - 1) + 8; ++y)
        for (int x = 8; x < 30; ++x) {
            const bool in_figure = figure.count({x, y}) > 0;
            if (!view.near(view.pixel(x, y), in_figure ? light_red : light_green)) return false;
        }
    return true;
}

/// True when text cell (row, column) of the graphics screen shows the glyph
/// of `character` in yellow on the course.
bool letter_at(const View& view, int row, int column, unsigned char character) {
    const Glyph& glyph = glyph_table()[character];
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool ink = (glyph[y] & (0x80 >> x)) != 0;
            const Rgb shown = view.pixel((column - 1) * 8 + x, (row - 1) * 8 + y);
            if (!view.near(shown, ink ? yellow : light_green)) return false;
        }
    return true;
}

/// True when no cell right of the image or under it shows anything but the
/// border's colour (konsole blanked them in its own background).
bool border_around_image(const View& v) {
    const ImageLayout& l = v.place.layout;
    const CellGeometry& g = v.place.geometry;
    const auto border = [&](int x, int y) { return v.shot.at(x, y) == light_green; };
    const int right = v.place.left + (l.column + l.columns) * g.cell_width + g.cell_width / 2;
    const int below = v.place.top + (l.row + l.rows) * g.cell_height + g.cell_height / 2;
    if (l.column + l.columns < g.columns)
        for (int row = l.row; row <= std::min(l.row + l.rows, g.rows - 1); ++row)
            if (!border(right, v.place.top + row * g.cell_height + g.cell_height / 2)) return false;
    if (l.row + l.rows < g.rows)
        for (int column = l.column; column < l.column + l.columns; ++column)
            if (!border(v.place.left + column * g.cell_width + g.cell_width / 2, below))
                return false;
    return true;
}

TEST_P(TerminalMatrix, PlaysARaceInTheTerminalsBestModesAndGivesItBackAsItWas) {
    const Row& row = GetParam();
    // The title the terminal gave its window once it runs the shell (the
    // probe's first answers came back): a terminal may title its new window
    // with its own name first and after its program a moment later, as
    // kitty does ("kitty", then "sh"), later still on a busy machine.
    const auto started = std::chrono::steady_clock::now() + 60s;
    while (!exists(dir_ + "/before") && std::chrono::steady_clock::now() < started)
        std::this_thread::sleep_for(20ms);
    const auto title_before = title();
    // The title in the PC's own colours (or the terminal's fallback), and it
    // stays until a key: no answer of the terminal is taken for one.
    // The 16 colours, first on the text screen (terminal_colour_chart.cpp):
    // the eight backgrounds and the sixteen colours as text.
    ASSERT_TRUE(find_brown_screen([&](const View& v) {
        for (int c = 0; c < 8; ++c)
            if (v.cell(4, 10 * c + 5) != colour(host::pc_colour(c))) return false;
        for (int c = 0; c < 16; ++c)
            if (v.cell(9, 5 * c + 3) != colour(host::pc_colour(c), true)) return false;
        return true;
    })) << "the colour chart: "
        << describe({{4, 5},  {4, 15}, {4, 25}, {4, 35}, {4, 45}, {4, 55}, {4, 65}, {4, 75},
                     {9, 3},  {9, 8},  {9, 13}, {9, 18}, {9, 23}, {9, 28}, {9, 33}, {9, 38},
                     {9, 43}, {9, 48}, {9, 53}, {9, 58}, {9, 63}, {9, 68}, {9, 73}, {9, 78}});
    // Then the graphics screen on each bright background, with its palette's
    // three bright colours in stripes: in an image its pixels, and the cells
    // around the image in the background; in characters the cells' colours.
    for (int background = 8; background < 16; ++background) {
        keys("space");
        const int first = 10 + (background & 1);
        // Colours at x 20, 60, 140, 220 and 300 of the graphics screen (in
        // characters, 4 x 8 pixels to a cell: columns 6, 16, 36, 56, 76).
        const int shown_at[5] = {background, first, first + 2, first + 4, background};
        const int xs[5] = {20, 60, 140, 220, 300};
        ASSERT_TRUE(wait_for([&](const View& v) {
            for (int i = 0; i < 5; ++i) {
                const Rgb pc = host::pc_colour(shown_at[i]);
                if (is_image_mode(row) ? !v.near(v.pixel(xs[i], 100), pc)
                                       : v.cell(13, xs[i] / 4 + 1) != colour(pc))
                    return false;
            }
            return v.cell(1, 1) == colour(host::pc_colour(background));
        })) << "the graphics screen on colour "
            << background << ": "
            << describe({{1, 1}, {13, 6}, {13, 16}, {13, 36}, {13, 56}, {13, 76}},
                        {{20, 100}, {60, 100}, {140, 100}, {220, 100}, {300, 100}});
    }
    keys("space");

    ASSERT_TRUE(find_brown_screen([&](const View& v) {
        return v.cell(5, 8) == colour(light_blue, true);
    })) << describe({{2, 40}, {24, 80}, {5, 8}});
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(wait_for([&](const View& v) {
        return v.cell(2, 40) == colour(brown) && v.cell(5, 8) == colour(light_blue, true);
    })) << "the title did not stay: "
        << describe({{2, 40}, {5, 8}});

    keys("space");
    ASSERT_TRUE(wait_for([&](const View& v) {
        return v.cell(2, 2) == colour(blue) && v.cell(5, 25) == colour(red);
    })) << describe({{2, 2}, {5, 25}});
    const auto new_game = [&] {
        keys(row.new_game_key);
        ASSERT_TRUE(wait_for([&](const View& v) {
            return v.cell(2, 2) == colour(brown) && v.cell(5, 25) == colour(brown);
        })) << describe({{2, 2}, {5, 25}});
    };
    ASSERT_NO_FATAL_FAILURE(new_game());
    keys("1 Return A n n a Return");
    ASSERT_TRUE(wait_for([&](const View& v) {
        return v.cell(4, 2) == colour(blue) && v.cell(2, 11) == colour(red) &&
               v.cell(9, 28) == colour(brown);
    })) << describe({{4, 2}, {2, 11}, {9, 28}});
    keys("1 Return 1 0 Return");
    ASSERT_TRUE(wait_for([&](const View& v) { return v.cell(14, 6) == colour(magenta); }))
        << describe({{14, 6}});
    keys("space");

    if (is_image_mode(row)) {
        // The race course in pixels: light green, the yellow finish lines,
        // the five horses' exact figures at the start, the finish word's
        // letters.
        ASSERT_TRUE(wait_for([](const View& v) {
            if (!v.place.layout.fits()) return false;
            bool horses = true;
            for (int lane = 1; lane <= 5 && horses; ++lane) horses = horse_at_start(v, lane);
            return v.near(v.pixel(50, 10), light_green) && v.near(v.pixel(318, 30), yellow) &&
                   v.near(v.pixel(313, 150), yellow) && horses && letter_at(v, 9, 40, 'A') &&
                   letter_at(v, 14, 40, 'O') && border_around_image(v);
        })) << describe({}, {{50, 10}, {318, 30}, {313, 150}, {10, 0}, {12, 2}});
        if (row.grows) {
            // A larger window: the terminal allows a larger image, and the
            // picture grows to twice the size; then back to 80 x 25.
            resize(166, 53);
            const Place small = *place_;
            place_->geometry.columns = 166;
            place_->geometry.rows = 53;
            place_->layout =
                terminal::layout_image(place_->geometry, terminal::image_limits(protocol_of(row)));
            ASSERT_EQ(place_->layout.scale, 2);
            ASSERT_TRUE(wait_for([](const View& v) {
                return v.near(v.pixel(50, 10), light_green) && v.near(v.pixel(318, 30), yellow) &&
                       v.near(v.pixel(313, 150), yellow) && letter_at(v, 9, 40, 'A') &&
                       letter_at(v, 14, 40, 'O') && border_around_image(v);
            })) << "the picture did not grow with the window: "
                << describe({}, {{50, 10}, {318, 30}, {313, 150}});
            resize(80, 25);
            place_ = small;
        }
    } else {
        // In characters, 4 x 8 pixels to a cell: the course, the horses in
        // their colour at the start, the finish word's letters in yellow as
        // characters in the last two columns.
        ASSERT_TRUE(wait_for([&](const View& v) {
            bool horses = true;
            for (int lane = 1; lane <= 5 && horses; ++lane)
                horses = v.cell_has(5 * (lane - 1) + 1, 4, colour(light_red, true)) ||
                         v.cell_has(5 * (lane - 1) + 1, 5, colour(light_red, true));
            return v.corner(12, 40) == colour(light_green) && horses &&
                   v.cell_has(9, 79, colour(yellow, true)) &&
                   v.cell_has(14, 79, colour(yellow, true));
        })) << describe({{12, 40}, {1, 4}, {9, 79}});
    }

    // The race ends and the next round's betting screen is text again, with
    // nothing of the course left: its blank parts are blue to the last pixel.
    ASSERT_TRUE(wait_for(
        [&](const View& v) {
            return v.cell(4, 2) == colour(blue) && v.cell(2, 11) == colour(red) &&
                   v.cell(9, 28) == colour(brown) && v.cells_are(3, 1, 6, 80, colour(blue)) &&
                   v.cells_are(18, 1, 25, 80, colour(blue)) &&
                   v.cells_are(3, 55, 25, 80, colour(blue));
        },
        90s))
        << describe({{4, 2}, {2, 11}, {9, 28}});

    // 0 ends the game; the standings lead to the menu. Ctrl+F12 is the
    // break key there, which only beeps; Esc ends the program.
    keys("0 Return");
    bool menu = false;
    for (int press = 0; press < 40 && !menu; ++press) {
        keys("space");
        menu = wait_for(
            [&](const View& v) {
                return v.cell(2, 2) == colour(blue) && v.cell(5, 25) == colour(red);
            },
            1500ms);
    }
    ASSERT_TRUE(menu) << describe({{2, 2}, {5, 25}});
    keys("ctrl+F12");
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(wait_for([&](const View& v) {
        return v.cell(2, 2) == colour(blue) && v.cell(5, 25) == colour(red);
    })) << "the menu did not stay after Ctrl+F12: "
        << describe({{2, 2}, {5, 25}});
    EXPECT_FALSE(exists(dir_ + "/after"));
    if (row.ends_with_ctrl_c) {
        ASSERT_NO_FATAL_FAILURE(new_game());
        keys("ctrl+c");
    } else {
        keys("Escape");
    }

    const auto until = std::chrono::steady_clock::now() + 30s;
    while (!exists(dir_ + "/done") && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(exists(dir_ + "/done")) << "the program did not end: " << describe({});

    // The modes expected of the terminal.
    EXPECT_NE(read_file(dir_ + "/modes").find(std::string("kavalorium-term: ") + row.modes + "\n"),
              std::string::npos)
        << read_file(dir_ + "/modes");
    // Its palette, default colours, keyboard flags and title as before.
    EXPECT_FALSE(read_file(dir_ + "/before").empty());
    EXPECT_EQ(read_file(dir_ + "/after"), read_file(dir_ + "/before"));
    EXPECT_EQ(read_file(dir_ + "/pane_after"), read_file(dir_ + "/pane_before"));
    // The size the terminal opened with, before the game (the colour chart
    // has given back the size it asked for) and after it.
    EXPECT_EQ(read_file(dir_ + "/size_before"), std::to_string(row.rows) + " 80\n");
    EXPECT_EQ(read_file(dir_ + "/size_after"), read_file(dir_ + "/size_before"));
    const auto title_after = title();
    if (!row.own_title) {
        EXPECT_EQ(title_after, title_before);
    }
    EXPECT_EQ(title_after.value_or("").find("Gi="), std::string::npos) << *title_after;
    // The shell's next line in the terminal's own colours: its cells'
    // background that of the cells nothing wrote to, and its letters
    // ("AFTER") in none of the game's colours but the greys (a font's
    // smoothing between the terminal's own colours may give a grey), down to
    // the terminal's last row.
    place_->geometry.rows = row.rows;
    ASSERT_TRUE(wait_for([&](const View& v) {
        const Rgb background = v.corner(20, 40);
        for (int column = 1; column <= 5; ++column) {
            if (v.corner(1, column) != background) return false;
            for (const int c : {1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14})
                if (v.cell_has(1, column, host::pc_colour(c))) return false;
        }
        return v.corner(row.rows, 1) == background && v.corner(12, 70) == background;
    })) << describe({{1, 1}, {1, 2}, {20, 40}});
}

// Each terminal at 80 x 25 cells, as Debian installs it.
const std::vector<std::string> xterm{"xterm", "-b", "0", "-geometry", "80x25+0+0", "-e", "@"};

/// What foot 1.13 sends for a key (by xdotool's name) once the program has
/// asked for the kitty keyboard's first level (disambiguated keys), as
/// measured with wtype's keys in it: text as itself, but a shifted letter, Esc
/// and the function keys as kitty's and xterm's sequences.
std::string foot_keys(const std::string& key) {
    static const std::pair<const char*, const char*> named[] = {
        {"space", " "},   {"Return", "\r"},           {"Escape", "\x1b[27u"},
        {"F2", "\x1b[Q"}, {"ctrl+F12", "\x1b[24;5~"},
    };
    for (const auto& [name, bytes] : named)
        if (key == name) return bytes;
    if (key.size() == 1 && std::isupper(static_cast<unsigned char>(key[0])))
        return "\x1b[" + std::to_string(std::tolower(static_cast<unsigned char>(key[0]))) + ";2u";
    if (key.size() == 1 && std::isalnum(static_cast<unsigned char>(key[0]))) return key;
    ADD_FAILURE() << "no bytes of foot's known for key " << key;
    return "";
}

std::vector<std::string> with(std::vector<std::string> args, std::vector<std::string> more) {
    args.insert(args.begin() + 1, more.begin(), more.end());
    return args;
}

INSTANTIATE_TEST_SUITE_P(
    DebianTerminals, TerminalMatrix,
    testing::Values(Row{"xterm", "xterm", "xterm", xterm,
                        "graphics=cells keys=legacy colours=24bit", Colours::exact},
                    Row{"xterm_vt340", "xterm", "xterm", with(xterm, {"-ti", "vt340"}),
                        "graphics=sixel keys=legacy colours=24bit", Colours::exact, "", false, true,
                        3},
                    Row{"kitty",
                        "kitty",
                        "kitty",
                        {"kitty", "--config", "NONE", "-o", "remember_window_size=no", "-o",
                         "initial_window_width=80c", "-o", "initial_window_height=25c", "-o",
                         "window_padding_width=0", "-o", "placement_strategy=top-left", "@"},
                        "graphics=kitty keys=kitty colours=24bit",
                        Colours::exact},
                    Row{"rxvt_unicode",
                        "urxvt",
                        "rxvt-unicode",
                        {"urxvt", "-b", "0", "+sb", "-geometry", "80x25+0+0", "-e", "@"},
                        "graphics=cells keys=legacy colours=palette",
                        Colours::exact},
                    Row{"stterm",
                        "stterm",
                        "stterm",
                        {"stterm", "-g", "80x25+0+0", "-e", "@"},
                        "graphics=cells keys=legacy colours=palette",
                        Colours::exact},
                    Row{"mlterm",
                        "mlterm",
                        "mlterm",
                        {"mlterm", "-geometry", "80x25+0+0", "-e", "@"},
                        "graphics=sixel keys=legacy colours=palette",
                        Colours::exact},
                    Row{"alacritty",
                        "alacritty",
                        "alacritty",
                        {"alacritty", "-o", "window.dimensions.columns=80", "-o",
                         "window.dimensions.lines=25", "-e", "@"},
                        "graphics=cells keys=legacy colours=24bit",
                        Colours::exact},
                    Row{"konsole",
                        "konsole",
                        "konsole",
                        {"konsole", "--nofork", "--hide-menubar", "--hide-tabbar", "-p",
                         "TerminalColumns=80", "-p", "TerminalRows=25", "-p", "ScrollBarPosition=2",
                         "-p", "TerminalMargin=0", "-e", "@"},
                        "graphics=sixel keys=legacy colours=24bit",
                        Colours::exact,
                        "",
                        true},
                    Row{"xfce4_terminal",
                        "xfce4-terminal",
                        "xfce4-terminal",
                        {"xfce4-terminal", "--disable-server", "--geometry", "80x25+0+0",
                         "--hide-menubar", "--hide-toolbar", "--hide-scrollbar", "-x", "@"},
                        "graphics=cells keys=legacy colours=24bit",
                        Colours::exact},
                    Row{"zutty",
                        "zutty",
                        "zutty",
                        {"zutty", "-fontpath", "FONTS", "-font", "DejaVuSansMono", "-geometry",
                         "80x25", "-border", "0", "-e", "@"},
                        "graphics=cells keys=legacy colours=256",
                        Colours::cube},
                    Row{"tmux_in_xterm",
                        "tmux",
                        "tmux",
                        {"xterm", "-b", "0", "-tn", "xterm-256color", "-geometry", "80x25+0+0",
                         "-e", "tmux", "-L", "SOCKET", "-f", "CONFIG", "new-session", "@"},
                        "graphics=cells keys=legacy colours=256",
                        Colours::cube,
                        "set -g status off\nset -g destroy-unattached on\n"},
                    Row{"screen_in_xterm",
                        "screen",
                        "screen",
                        {"xterm", "-b", "0", "-geometry", "80x25+0+0", "-e", "screen", "-c",
                         "CONFIG", "-S", "SOCKET", "@"},
                        "graphics=cells keys=legacy colours=8",
                        Colours::ansi8,
                        "autodetach off\nstartup_message off\n"},
                    Row{"foot",
                        "foot",
                        "foot",
                        // It starts its shell in the folder it started in, which the
                        // desktop's user may not enter (a build under /root).
                        {"foot", "-o", "pad=0x0", "-W", "80x25", "-D", "FOLDER", "@"},
                        "graphics=sixel keys=kitty colours=24bit",
                        Colours::exact,
                        "",
                        false,
                        false,
                        3,
                        foot_keys}),
    [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

/// The same test where players found faults in terminals as they open
/// them: GNU screen in a VTE terminal, which exports COLORTERM=truecolor
/// into screen's shell (and the row sets it besides); a terminal that opens
/// a row short of the game's 25, as gnome-terminal does (VTE obeys a size
/// request), where the game must ask for the rows it needs and give the
/// size back; xterm sending Ctrl+C as CSI 27;5;99~
/// (modifyOtherKeys 2), with F3 for F2 (its font not smoothed: the finish word's thin letters would
/// show no pixel in the PC's yellow); PuTTY's pterm, which says TERM=xterm.
/// Each names its font: DejaVu Sans Mono at 10 points.
INSTANTIATE_TEST_SUITE_P(
    AsPlayersOpenThem, TerminalMatrix,
    testing::Values(
        Row{"screen_in_xfce4_terminal",
            "screen",
            "screen",
            {"env", "COLORTERM=truecolor", "xfce4-terminal", "--disable-server", "--geometry",
             "80x25+0+0", "--font", "DejaVu Sans Mono 10", "--hide-menubar", "--hide-toolbar",
             "--hide-scrollbar", "-x", "screen", "-c", "CONFIG", "-S", "SOCKET", "@"},
            "graphics=cells keys=legacy colours=256",
            Colours::cube,
            "autodetach off\nstartup_message off\n"},
        opened_with_rows(Row{"xfce4_terminal_80x24",
                             "xfce4-terminal",
                             "xfce4-terminal",
                             {"xfce4-terminal", "--disable-server", "--geometry", "80x24+0+0",
                              "--font", "DejaVu Sans Mono 10", "--hide-menubar", "--hide-toolbar",
                              "--hide-scrollbar", "-x", "@"},
                             "graphics=cells keys=legacy colours=24bit",
                             Colours::exact},
                         24),
        Row{"xterm_modify_other_keys",
            "xterm",
            "xterm",
            {"xterm", "-b", "0", "-fa", "DejaVu Sans Mono:antialias=false", "-fs", "10", "-xrm",
             "XTerm*modifyOtherKeys: 2", "-geometry", "80x25+0+0", "-e", "@"},
            "graphics=cells keys=legacy colours=24bit",
            Colours::exact,
            "",
            false,
            false,
            0,
            nullptr,
            "F3",
            true},
        Row{"pterm",
            "pterm",
            "pterm",
            {"pterm", "-geometry", "80x25+0+0", "-fn", "client:DejaVu Sans Mono 10", "-e", "@"},
            "graphics=cells keys=legacy colours=24bit",
            Colours::exact}),
    [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kav
