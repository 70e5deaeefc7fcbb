#include "game/flow.hpp"

namespace kav {

Step check_ruined_players(GameState& state, Console& console) {
    // After every removal the check starts again from the first slot, so
    // players ruined in the same race are found in the slots they moved to.
    bool removed = true;
    while (removed) {
        removed = false;
        const int players = state.player_count;
        for (int slot = 1; slot <= players; ++slot) {
            if (state.money[slot] == 0) {
                if (!ruin_player(state, console, slot)) return {game_over};
                removed = true;
                break;
            }
        }
    }
    console.set_width(80);
    return {betting_round};
}

bool ruin_player(GameState& state, Console& console, int slot) {
    console.set_colour(14, 12);
    console.locate(15, 8);
    console.print_text(state.player_name[slot], LineEnd::stay);
    console.print_text(",sei  al  verde   !!!!!!");
    console.locate(16, 12);
    console.print_text("Mi dispiace per te,");
    console.locate(17, 3);
    console.print_text("ma i cavalli non sono il tuo forte.");
    console.locate(18, 8);
    console.print_text("Tornatene pure a casa.");

    if (state.sound_on) {
        for (int start = 400; start >= 100; start -= 100) {
            for (int frequency = start; frequency <= start + 50; ++frequency)
                console.play_tone(static_cast<std::int16_t>(frequency), 0.15f);
        }
        // Only queued: the hum sounds during the pause below.
        console.play_tone(37, 24);
    }

    const int last = state.player_count - 1;
    for (int k = slot; k <= last; ++k) {
        state.player_name[k] = state.player_name[k + 1];
        state.money[k] = state.money[k + 1];
    }

    wait_seconds(console, 5.0f);
    --state.player_count;
    return state.player_count > 0;
}

}  // namespace kav
