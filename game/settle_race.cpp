#include "game/flow.hpp"
#include "game/race_lines.hpp"

namespace kav {

Step settle_race(GameState& state, Console& console) {
    if (state.sound_on) console.play_music("p10l8gp12ggl5gl10efgefgefl1g");

    // The text screen keeps the graphics screen's 40 columns.
    console.set_text_mode(0, 0, 0);
    console.set_colour(10, 12, 2);

    console.restore_data();
    Bytes winner_name;
    for (int item = 1; item <= state.winner; ++item) winner_name = console.read_data_item();

    console.locate(13, 12);
    console.print_text("Ha vinto ", LineEnd::stay);
    console.set_colour(30, 3);
    console.print_text(winner_name);

    // The stakes left the money when they were placed: a winning bet gets
    // six times its stake back.
    const int players = state.player_count;
    for (int p = 1; p <= players; ++p) {
        if (state.chosen_horse[p] == state.winner)
            state.money[p] = state.money[p] + 6.0f * static_cast<float>(state.stake[p]);
    }
    // Nothing on the screen shows the payout: it is told.
    console.describe(payout_line(state));

    wait_seconds(console, 2.5f);

    for (int slot = 0; slot < 5; ++slot) {
        state.position[slot] = 10;
        state.previous_position[slot] = 10;
    }
    return {check_ruined_players};
}

}  // namespace kav
