/*
 * Runs one routine after another, each naming its successor, until none is named.
 */
#include "game/flow.hpp"

namespace kav {

void run_game(Console& console) {
    console.set_data_list(game_data_list());
    GameState state;
    Step step{start_up};
    while (step.routine) step = step.routine(state, console);
}

}  // namespace kav
