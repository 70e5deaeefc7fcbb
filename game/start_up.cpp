#include "game/flow.hpp"
#include "game/title_screen.hpp"

namespace kav {

Step start_up(GameState& state, Console& console) {
    state.horse_shape_a = horse_figure_a;
    state.horse_shape_b = horse_figure_b;
    state.sound_on = true;
    state.title_decoration = chr(19);

    // The menu knows F1 and F2 by these characters; F6 only types its text.
    console.set_soft_key(1, chr(menu_key::instructions));
    console.set_soft_key(2, chr(menu_key::play));
    console.set_soft_key(6, "GOTO 22222");
    console.trap_break_key(shift::ctrl, scan::scroll_lock, [&console] { break_handler(console); });

    // Seed: the seconds of the time of day plus the timer, in double precision.
    const Bytes clock = console.clock_text();
    double seconds = 0;
    for (std::size_t i = clock.size() >= 2 ? clock.size() - 2 : 0; i < clock.size(); ++i)
        if (clock[i] >= '0' && clock[i] <= '9') seconds = seconds * 10 + (clock[i] - '0');
    const double timer = console.timer_seconds();
    console.reseed_random(seconds + timer);

    for (int horse = 0; horse < 5; ++horse) state.position[horse] = 10;
    for (int player = 1; player <= 4; ++player) state.money[player] = 500;

    console.set_text_mode(0, 0, 0);
    console.set_width(80);
    console.hide_key_line();
    draw_title_screen(console);

    // Every pass draws a random number, so the races depend on how long the
    // player looked at the title.
    console.await_key();
    do {
        state.answer = console.read_key();
        console.random_unit();
    } while (state.answer.empty());
    return {main_menu};
}

}  // namespace kav
