#include "game/flow.hpp"
#include "game/race_lines.hpp"

namespace kav {

namespace {

constexpr unsigned up_arrow = 24;
constexpr float course_top = 1;
constexpr float course_bottom = 176;

void wait_for_start(Console& console, const Bytes& message, float seconds) {
    console.locate(1, 15);
    console.print_text(message);
    console.describe(message);
    wait_seconds(console, seconds);
}

}  // namespace

Step start_race(GameState& state, Console& console) {
    // Skip the five horse names: the letters of the finish word come next.
    console.restore_data();
    for (int item = 1; item <= 5; ++item) console.read_data_item();

    console.set_graphics_mode();
    console.set_graphics_colours(10, 0);
    console.clear_screen();
    state.current_shape = state.horse_shape_a;

    // Lanes 1-4 get their number and an arrow; lane 5's arrow would be
    // overwritten by the distance labels, so it follows them.
    for (int lane = 1; lane <= 4; ++lane) {
        console.locate(5 * lane - 2, 1);
        console.print_text(console.format_number(static_cast<float>(lane)).substr(1) +
                           chr(up_arrow));
    }
    console.locate(23, 1);
    console.print_text("5");

    for (int k = 0; k <= 8; ++k) {
        const float x = static_cast<float>(29 + 32 * k);
        console.draw_line(x, course_top, x, course_bottom, 1);
    }
    console.draw_line(318, course_top, 318, course_bottom);
    console.draw_line(313, course_top, 313, course_bottom);

    for (int k = 0; k <= 8; ++k) {
        console.locate(23, 4 * k + 2);
        console.print_number(static_cast<float>(100 * (k + 1)));
    }

    for (int y = 24; y <= 144; y += 40) {
        console.draw_line(1, static_cast<float>(y), 320, static_cast<float>(y), 1);
    }

    for (int row = 9; row <= 14; ++row) {
        const Bytes letter = console.read_data_item();
        console.locate(row, 40);
        console.print_text(letter);
    }

    console.locate(23, 2);
    console.print_text(chr(up_arrow));

    draw_horses(state, console);

    wait_for_start(console, "Pronti ...", 3.0f);
    wait_for_start(console, "Via !!!!!!", 1.0f);
    console.locate(1, 15);
    console.print_text("          ");
    // The messages' cells cut the tops of these three distance lines.
    for (int x = 125; x <= 189; x += 32) {
        console.draw_line(static_cast<float>(x), course_top, static_cast<float>(x), 12, 1);
    }

    state.current_shape = state.horse_shape_a;
    // The first step may tell the lead.
    state.told_leader = 0;
    state.steps_since_lead_line = lead_line_steps - 1;
    return {run_race};
}

void draw_horses(GameState& state, Console& console) {
    // Every old figure goes before any new one is drawn.
    for (int slot = 0; slot < 5; ++slot) {
        console.set_point(state.previous_position[slot], static_cast<float>(40 * slot), 0);
        console.draw_path("c0" + state.previous_shape);
    }
    for (int slot = 0; slot < 5; ++slot) {
        console.set_point(state.position[slot], static_cast<float>(40 * slot), 1);
        console.draw_path("c2" + state.current_shape);
    }
    wait_seconds(console, 0.4f);
}

}  // namespace kav
