// The terminal program in real terminals on a private X server (Xvfb):
// `xterm -ti vt340`, which shows sixel images, and kitty, which has its own
// graphics and keyboard protocols. Keys are typed with xdotool, the
// terminal's window is read back from the server, and the race is checked
// at known pixels: the course's colours, a horse's exact figure at the
// scale the terminal's size gives, the letters at the finish; and the
// picture gone without a trace when the text screens return.
#include <fcntl.h>
#include <gtest/gtest.h>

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

#include "console/glyphs.hpp"
#include "e2e/child_process.hpp"
#include "e2e/x_display.hpp"
#include "host/common/palette.hpp"
#include "host/terminal/image_encoder.hpp"
#include "host/terminal/image_layout.hpp"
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
using e2e::WindowOf;
using e2e::XServer;
using terminal::CellGeometry;
using terminal::ImageLayout;
using terminal::ImageProtocol;

using namespace host::pc_rgb;

/// Colours as a terminal shows them: sixel colour registers are in percent,
/// so a component may be one or two off.
bool near(Rgb a, Rgb b) {
    for (int shift : {0, 8, 16}) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (d < -3 || d > 3) return false;
    }
    return true;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/// The terminal's cells and the picture's place in them, from the window's
/// size (the terminals run with no padding around their 80 x 25 cells).
struct Place {
    CellGeometry geometry;
    ImageLayout layout;
};

Place place_of(const Shot& shot, ImageProtocol protocol) {
    Place place;
    place.geometry = {80, 25, shot.width / 80, shot.height / 25};
    place.layout = terminal::layout_image(place.geometry, terminal::image_limits(protocol));
    return place;
}

/// Where pixels of the graphics screen and cells of the text screens are
/// in a picture of the terminal.
struct View {
    const Shot& shot;
    Place place;

    /// The colour of the graphics screen's pixel (x, y), where the image
    /// shows its top left corner.
    Rgb pixel(int x, int y) const {
        const ImageLayout& l = place.layout;
        int top = 0;
        while (terminal::screen_row_at(top, l.scale) < y) ++top;
        return shot.at(l.x + x * l.scale, l.y + top);
    }
    /// The colour of the middle of text cell (row, column), from 1.
    Rgb cell(int row, int column) const {
        const auto& g = place.geometry;
        return shot.at((column - 1) * g.cell_width + g.cell_width / 2,
                       (row - 1) * g.cell_height + g.cell_height / 2);
    }
    /// True when every pixel of the cells from (top, left) to (bottom,
    /// right), from 1, shows `colour`.
    bool cells_are(int top, int left, int bottom, int right, Rgb colour) const {
        const auto& g = place.geometry;
        for (int y = (top - 1) * g.cell_height; y < bottom * g.cell_height; ++y)
            for (int x = (left - 1) * g.cell_width; x < right * g.cell_width; ++x)
                if (!near(shot.at(x, y), colour)) return false;
        return true;
    }
};

struct Terminal {
    const char* name;
    ImageProtocol protocol;
};

void PrintTo(const Terminal& terminal, std::ostream* out) {
    *out << terminal.name;
}

class TerminalPixels : public testing::TestWithParam<Terminal> {
  protected:
    void SetUp() override {
        const Terminal& t = GetParam();
        if (find_program("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed";
        if (find_program(t.name).empty()) GTEST_SKIP() << t.name << " is not installed";
        ASSERT_FALSE(find_program("xdotool").empty()) << "xdotool is not installed";
        const char* binary = std::getenv("KAV_TERM_BINARY");
        ASSERT_NE(binary, nullptr) << "KAV_TERM_BINARY is not set";
        const std::string base =
            testing::TempDir() + "terminal_pixels_" + t.name + "_" + std::to_string(getpid());
        server_ = std::make_unique<XServer>("1024x768x24", base + "_xvfb.log");
        ASSERT_TRUE(server_->available()) << "Xvfb did not start";
        log_ = base + "_terminal.log";

        // The game as a player starts it: no forced modes, no colour
        // variable (the terminal is asked), no sound device needed.
        const std::vector<std::string> environment = environment_with(
            e2e::with(server_->client_environment(),
                      {"LANG=C.UTF-8", "LC_ALL", "COLORTERM", "TMUX", "STY", "WAYLAND_DISPLAY",
                       "KAVALORIUM_GRAPHICS", "KAVALORIUM_KEYS", "KAVALORIUM_COLOURS",
                       "SDL_AUDIODRIVER=dummy", "LIBGL_ALWAYS_SOFTWARE=1"}));
        std::vector<std::string> args;
        if (t.protocol == ImageProtocol::sixel) {
            args = {find_program("xterm"), "-ti",       "vt340", "-class", window_class, "-b", "0",
                    "-geometry",           "80x25+0+0", "-e",    binary};
        } else {
            args = {find_program("kitty"),
                    "--class",
                    window_class,
                    "--config",
                    "NONE",
                    "-o",
                    "remember_window_size=no",
                    "-o",
                    "initial_window_width=80c",
                    "-o",
                    "initial_window_height=25c",
                    "-o",
                    "window_padding_width=0",
                    "-o",
                    "placement_strategy=top-left",
                    binary};
        }
        const int log = open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(log, 0) << log_;
        terminal_ = std::make_unique<ChildProcess>(
            args, environment, std::vector<ChildProcess::Descriptor>{{0, -1}, {1, log}, {2, log}});
        close(log);
        ASSERT_TRUE(terminal_->started());
        window_ = std::make_unique<ProgramWindow>(server_->name(), WindowOf{0, window_class});
        ASSERT_TRUE(window_->connected()) << "no connection to " << server_->name();
        ASSERT_TRUE(window_->find(60s, [this] { return !terminal_->wait_exit(); }))
            << "no terminal window appeared: " << read_file(log_);
    }

    /// Takes pictures of the window until `seen` holds for one of them.
    bool wait_for(const std::function<bool(const View&)>& seen,
                  std::chrono::milliseconds timeout = 60s) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < until) {
            if (std::optional<Shot> shot = window_->capture()) {
                last_ = std::move(*shot);
                if (last_.width >= 80 && last_.height >= 25 &&
                    seen(View{last_, place_of(last_, GetParam().protocol)}))
                    return true;
            }
            if (terminal_->wait_exit() || !window_->connected()) return false;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    /// Types X key names (as xdotool knows them, apart with spaces) into the
    /// terminal's window.
    void keys(const std::string& names) {
        ASSERT_TRUE(window_->focus(60s)) << "the terminal's window cannot take the keyboard";
        std::vector<std::string> args{"key", "--delay", "60"};
        for (const std::string& name : e2e::key_names(names)) args.push_back(name);
        EXPECT_EQ(e2e::xdotool(server_->name(), args), std::optional(e2e::Ended::exit(0)))
            << "xdotool key " << names;
    }

    std::string describe(const std::vector<std::pair<int, int>>& cells,
                         const std::vector<std::pair<int, int>>& pixels = {}) const {
        if (last_.width < 80 || last_.height < 25) return "no picture of the window";
        const View view{last_, place_of(last_, GetParam().protocol)};
        std::string text = "window " + std::to_string(last_.width) + "x" +
                           std::to_string(last_.height) + ", scale " +
                           std::to_string(view.place.layout.scale);
        for (const auto& [row, column] : cells)
            text += ", cell " + std::to_string(row) + "," + std::to_string(column) + " " +
                    hex(view.cell(row, column));
        if (view.place.layout.fits())
            for (const auto& [x, y] : pixels)
                text += ", pixel " + std::to_string(x) + "," + std::to_string(y) + " " +
                        hex(view.pixel(x, y));
        // The picture, for a look at what went wrong.
        const std::string picture = log_ + ".ppm";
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
        return text + "; picture in " + picture + "; terminal: " + read_file(log_);
    }

    static constexpr const char* window_class = "KavaloriumTest";
    std::unique_ptr<XServer> server_;
    std::unique_ptr<ChildProcess> terminal_;
    std::unique_ptr<ProgramWindow> window_;
    std::string log_;
    Shot last_;
};

/// True when horse `lane` stands at the start in its first figure, pixel for
/// pixel: its own colour exactly where the figure is, the course's around.
bool horse_at_start(const View& view, int lane) {
    const test::Pixels figure = test::figure_pixels(horse_figure_a, 10, 40 * (lane - 1));
    for (int y = 40 * (lane - 1); y < 40 * (lane - 1) + 8; ++y)
        for (int x = 8; x < 30; ++x) {
            const bool in_figure = figure.count({x, y}) > 0;
            if (!near(view.pixel(x, y), in_figure ? light_red : light_green)) return false;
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
            if (!near(shown, ink ? yellow : light_green)) return false;
        }
    return true;
}

TEST_P(TerminalPixels, TheRaceInPixelsAndTheTextScreensCleanAfterIt) {
    // The title in the PC's own colours: brown in a light green border.
    ASSERT_TRUE(wait_for([](const View& v) {
        return near(v.cell(2, 40), brown) && near(v.cell(24, 80), brown);
    })) << describe({{2, 40}, {24, 80}});

    keys("space");
    ASSERT_TRUE(wait_for([](const View& v) {
        return near(v.cell(2, 2), blue) && near(v.cell(5, 25), red);
    })) << describe({{2, 2}, {5, 25}});
    keys("F2");
    ASSERT_TRUE(wait_for([](const View& v) {
        return near(v.cell(2, 2), brown) && near(v.cell(5, 25), brown);
    })) << describe({{2, 2}, {5, 25}});
    keys("1 Return A n n a Return");
    ASSERT_TRUE(wait_for([](const View& v) {
        return near(v.cell(4, 2), blue) && near(v.cell(2, 11), red) && near(v.cell(9, 28), brown);
    })) << describe({{4, 2}, {2, 11}, {9, 28}});
    keys("1 Return 1 0 Return");
    ASSERT_TRUE(wait_for([](const View& v) { return near(v.cell(14, 6), 0xAA00AA); }))
        << describe({{14, 6}});
    keys("space");

    // The race course in pixels: light green, the yellow finish lines, the
    // five horses' exact figures at the start, the finish word's letters.
    ASSERT_TRUE(wait_for([](const View& v) {
        if (!v.place.layout.fits()) return false;
        bool horses = true;
        for (int lane = 1; lane <= 5 && horses; ++lane) horses = horse_at_start(v, lane);
        return near(v.pixel(50, 10), light_green) && near(v.pixel(318, 30), yellow) &&
               near(v.pixel(313, 150), yellow) && horses && letter_at(v, 9, 40, 'A') &&
               letter_at(v, 14, 40, 'O');
    })) << describe({}, {{50, 10}, {318, 30}, {313, 150}, {10, 0}, {12, 2}});

    // The race ends and the next round's betting screen is text again, with
    // nothing of the course left where the image was: the blank parts of
    // the screen (above and below the horse list and question, and right of
    // them) are blue to the last pixel.
    ASSERT_TRUE(wait_for(
        [](const View& v) {
            return near(v.cell(4, 2), blue) && near(v.cell(2, 11), red) &&
                   near(v.cell(9, 28), brown) && v.cells_are(3, 1, 6, 80, blue) &&
                   v.cells_are(18, 1, 25, 80, blue) && v.cells_are(3, 55, 25, 80, blue);
        },
        90s))
        << describe({{4, 2}, {2, 11}, {9, 28}});

    // 0 ends the game; the standings lead to the menu, and Esc there ends
    // the program, which closes the terminal.
    keys("0 Return");
    bool menu = false;
    for (int press = 0; press < 40 && !menu; ++press) {
        keys("space");
        menu = wait_for(
            [](const View& v) { return near(v.cell(2, 2), blue) && near(v.cell(5, 25), red); },
            1500ms);
    }
    ASSERT_TRUE(menu) << describe({{2, 2}, {5, 25}});
    keys("Escape");
    EXPECT_TRUE(terminal_->wait_exit(30s).has_value()) << read_file(log_);
}

INSTANTIATE_TEST_SUITE_P(RealTerminals, TerminalPixels,
                         testing::Values(Terminal{"xterm", ImageProtocol::sixel},
                                         Terminal{"kitty", ImageProtocol::kitty}),
                         [](const testing::TestParamInfo<Terminal>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kav
