// What a race costs the terminal in each way of drawing it.
//
// Runs one race of the game on a virtual clock, keeps every picture the
// console publishes during it (one per race step and start message), and
// turns them into the terminal host's bytes at 80 x 25 cells: as sixel images
// (xterm's 6 x 13 cells), as kitty images (kitty's 9 x 18 cells) and as
// characters (24-bit colour). Prints bytes per picture and per second of the
// race for each.
//
//   race_bytes                      the figures
//   race_bytes --play sixel|kitty|cells ROUNDS OUT
//                                   inside a terminal: writes the race's
//                                   frames ROUNDS times as fast as the
//                                   terminal takes them, asks for the device
//                                   attributes (answered once it has drawn
//                                   everything before) and writes the
//                                   frames per second to OUT
//
// Run through bench/race_bytes.sh, which also plays the frames in a real
// xterm and kitty under Xvfb.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "game/flow.hpp"
#include "game/game_state.hpp"
#include "host/common/picture.hpp"
#include "host/terminal/screen_painter.hpp"
#include "host/terminal/session/terminal_features.hpp"
#include "host/terminal/session/terminal_write.hpp"
#include "support/recording_output.hpp"
#include "support/virtual_clock.hpp"

namespace kav {
namespace {

struct Picture {
    Micros at;
    Snapshot snapshot;
};

/// The pictures of one race from the start message to the finish.
std::vector<Picture> race_pictures() {
    VirtualClock clock;
    RecordingOutput output(clock);
    Console console(clock, output);
    std::vector<Picture> pictures;
    int seen = 0;
    clock.on_sleep = [&](Micros) {
        if (output.screen_changes == seen) return;
        seen = output.screen_changes;
        Snapshot snapshot = console.snapshot();
        if (snapshot.graphics) pictures.push_back({clock.now(), std::move(snapshot)});
    };
    GameState state;
    state.horse_shape_a = horse_figure_a;
    state.horse_shape_b = horse_figure_b;
    state.title_decoration = Bytes(1, '\x13');
    for (int slot = 0; slot < 5; ++slot) state.position[slot] = 10;
    console.set_data_list(game_data_list());
    Step step = start_race(state, console);
    while (step.routine == &run_race) step = step.routine(state, console);
    return pictures;
}

struct Mode {
    const char* name;
    terminal::ImageProtocol images;
    terminal::CellGeometry geometry;
};

constexpr Mode modes[] = {
    {"sixel", terminal::ImageProtocol::sixel, {80, 25, 6, 13}},
    {"kitty", terminal::ImageProtocol::kitty, {80, 25, 9, 18}},
    {"cells", terminal::ImageProtocol::none, {80, 25, 0, 0}},
};

std::vector<std::uint32_t> graphics_picture(const Snapshot& snapshot) {
    return host::render_picture(snapshot, {true, true}).pixels;
}

/// Each picture's bytes, the first drawing the whole image.
std::vector<std::string> frames(const Mode& mode, const std::vector<Picture>& pictures) {
    terminal::TerminalModes terminal_modes;
    terminal_modes.images = mode.images;
    terminal_modes.features.colours = terminal::ColourMode::truecolor;
    terminal::ScreenPainter painter(terminal_modes, graphics_picture);
    painter.terminal_reset();
    std::vector<std::string> out;
    for (const Picture& picture : pictures)
        out.push_back(painter.paint(picture.snapshot, mode.geometry, true));
    return out;
}

int figures() {
    const std::vector<Picture> pictures = race_pictures();
    if (pictures.size() < 2) {
        std::fputs("no race\n", stderr);
        return 1;
    }
    const double seconds = static_cast<double>(pictures.back().at - pictures.front().at) / 1e6;
    std::printf("race: %zu pictures in %.1f s\n", pictures.size(), seconds);
    std::printf("%-6s %12s %12s %12s %12s\n", "mode", "first", "mean/step", "max/step", "per s");
    for (const Mode& mode : modes) {
        const std::vector<std::string> bytes = frames(mode, pictures);
        std::size_t total = 0;
        std::size_t largest = 0;
        for (std::size_t i = 1; i < bytes.size(); ++i) {
            total += bytes[i].size();
            largest = std::max(largest, bytes[i].size());
        }
        std::printf("%-6s %12zu %12.0f %12zu %12.0f\n", mode.name, bytes[0].size(),
                    static_cast<double>(total) / static_cast<double>(bytes.size() - 1), largest,
                    static_cast<double>(total) / seconds);
    }
    return 0;
}

/// Waits up to `ms` for the primary device attributes' answer.
bool await_fence(int ms) {
    std::string got;
    char buffer[256];
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        pollfd fd{0, POLLIN, 0};
        if (::poll(&fd, 1, 100) <= 0) continue;
        const ssize_t n = ::read(0, buffer, sizeof buffer);
        if (n <= 0) return false;
        got.append(buffer, static_cast<std::size_t>(n));
        const std::size_t start = got.find("\x1b[?");
        if (start != std::string::npos && got.find('c', start) != std::string::npos) return true;
    }
    return false;
}

int play(const char* name, int rounds, const char* out_path) {
    const Mode* mode = nullptr;
    for (const Mode& m : modes)
        if (std::strcmp(m.name, name) == 0) mode = &m;
    if (mode == nullptr || rounds <= 0) return 2;
    const std::vector<std::string> bytes = frames(*mode, race_pictures());
    termios saved{};
    ::tcgetattr(0, &saved);
    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    ::tcsetattr(0, TCSANOW, &raw);
    terminal::write_all(1, terminal::enter_bytes());
    const auto start = std::chrono::steady_clock::now();
    std::size_t written = 0;
    for (int round = 0; round < rounds; ++round) {
        // Each round from the whole image on, as after leaving and coming back.
        for (std::size_t i = round == 0 ? 0 : 1; i < bytes.size(); ++i) {
            terminal::write_all(1, bytes[i]);
            written += bytes[i].size();
        }
    }
    terminal::write_all(1, "\x1b[c");
    const bool fenced = await_fence(120'000);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    terminal::write_all(1, "\x1b[0m\x1b[2J\x1b[?25h\x1b[?7h\x1b[?1049l");
    ::tcsetattr(0, TCSANOW, &saved);
    const std::size_t count = static_cast<std::size_t>(rounds) * (bytes.size() - 1) + 1;
    if (std::FILE* file = std::fopen(out_path, "w")) {
        std::fprintf(file, "%s: %zu frames, %zu bytes in %.2f s: %.0f frames/s, %.1f MB/s%s\n",
                     name, count, written, seconds, static_cast<double>(count) / seconds,
                     static_cast<double>(written) / seconds / 1e6, fenced ? "" : " (no answer)");
        std::fclose(file);
    }
    return fenced ? 0 : 1;
}

}  // namespace
}  // namespace kav

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--play") == 0)
        return kav::play(argv[2], std::atoi(argv[3]), argv[4]);
    return kav::figures();
}
