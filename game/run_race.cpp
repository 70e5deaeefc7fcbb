/*
 * Runs the race step by step until a horse has passed the mark, then goes on to the settling. Each
 * step tests the current places before it moves the horses, so the winner is decided on what is on
 * screen. Speed is not stored: it is the gap between `position` and `previous_position`.
 */
#include "game/flow.hpp"
#include "game/race_lines.hpp"
#include "game/race_rules.hpp"

namespace kav {

int finish_winner(const std::array<float, 6>& position) {
    int winner = no_winner;
    for (int horse = 1; horse <= 5; ++horse) {
        const float x = position[horse - 1];
        if (x > finish_mark && x > position[winner - 1]) winner = horse;
    }
    return winner;
}

int draw_length(float u) {
    // The cast drops the fraction: u = 0.5 gives 2.4, so 2 + 4 = 6. An 8 needs u of about 0.833 or
    // more, so it is rarer than the others.
    return static_cast<int>(u * 4.8f) + 4;
}

float step_length(float position, float previous_position, int random_part) {
    // A horse that went from 90 to 100 carries over 5; with a random part of 6 it moves 11, to
    // 111.
    const float half_previous = (position - previous_position) / 2.0f;
    return static_cast<float>(random_part) + half_previous;
}

bool race_step(GameState& state, Console& console) {
    state.previous_shape = state.current_shape;
    state.winner = finish_winner(state.position);
    const bool finished = state.winner != no_winner;

    for (int slot = 0; slot < 5; ++slot) {
        const int random_part = draw_length(console.random_unit());
        const float step =
            step_length(state.position[slot], state.previous_position[slot], random_part);
        // The old place must be saved before the move, or the next step would find no gap and lose
        // the carried speed.
        state.previous_position[slot] = state.position[slot];
        state.position[slot] = state.position[slot] + step;
    }
    // The positions of the step that ended the race are never drawn: the
    // screen keeps the places the finish test saw.
    if (finished) {
        console.describe(finish_line(state.winner));
        return true;
    }

    state.current_shape =
        state.current_shape == state.horse_shape_a ? state.horse_shape_b : state.horse_shape_a;
    tell_lead(state, console);
    draw_horses(state, console);
    if (state.sound_on) {
        console.play_tone(500, 0.5f);
        console.play_tone(200, 0.5f);
    }
    return false;
}

Step run_race(GameState& state, Console& console) {
    while (!race_step(state, console)) {
    }
    return {settle_race};
}

}  // namespace kav
