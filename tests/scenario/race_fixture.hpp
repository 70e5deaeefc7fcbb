#pragma once

// Helpers shared by the scenario tests of the race and the end of a game.

#include <set>
#include <utility>
#include <vector>

#include "console/console.hpp"
#include "game/flow.hpp"
#include "game/game_state.hpp"
#include "support/headless_host.hpp"

namespace kav::test {

/// A script step that only watches the screen.
inline const std::vector<KeyEvent> no_keys;

/// The game state as start-up leaves it (sound off unless asked for).
inline GameState started_state(bool sound = false) {
    GameState state;
    state.horse_shape_a = horse_figure_a;
    state.horse_shape_b = horse_figure_b;
    state.sound_on = sound;
    state.title_decoration = chr(19);
    for (int slot = 0; slot < 5; ++slot) state.position[slot] = 10;
    for (int p = 1; p <= 4; ++p) state.money[p] = 500;
    return state;
}

/// Puts the players (name, money) into slots 1 onwards.
inline void seat_players(GameState& state,
                         std::initializer_list<std::pair<const char*, float>> players) {
    int p = 0;
    for (const auto& [name, money] : players) {
        ++p;
        state.player_name[p] = name;
        state.money[p] = money;
    }
    state.player_count = p;
}

/// Runs routines from `first` on, as the driver loop does, until one returns
/// `last` (not run) or the program ends.
inline void run_until(GameState& state, Console& console, Routine first, Routine last) {
    Step step{first};
    while (step.routine && step.routine != last) step = step.routine(state, console);
}

using Pixels = std::set<std::pair<int, int>>;

/// The pixels of colour `colour` in the band of pixel rows y0..y1.
inline Pixels pixels_of(const GraphicsScreen& screen, int colour, int y0, int y1) {
    Pixels found;
    for (int y = y0; y <= y1; ++y)
        for (int x = 0; x < graphics_width; ++x)
            if (screen.pixel(x, y) == colour) found.insert({x, y});
    return found;
}

/// The pixels a horse figure covers when drawn from (x, y), as drawn by a
/// console of its own on an empty screen.
inline Pixels figure_pixels(const Bytes& shape, float x, int y) {
    test::Machine machine;
    Console& scratch = machine.console;
    scratch.set_graphics_mode();
    scratch.set_graphics_colours(10, 0);
    scratch.clear_screen();
    scratch.set_point(x, static_cast<float>(y), 1);
    scratch.draw_path("c2" + shape);
    return pixels_of(scratch.graphics(), 2, 0, graphics_height - 1);
}

/// The horse's lane band: its figure's rows.
inline Pixels lane_figure(const GraphicsScreen& screen, int horse) {
    const int y = 40 * (horse - 1);
    return pixels_of(screen, 2, y, y + 7);
}

}  // namespace kav::test
