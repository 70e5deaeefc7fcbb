/*
 * Clears all names and gives slots 1 to 4 their starting 500.
 */
#include "game/flow.hpp"

namespace kav {

Step reset_game(GameState& state, Console&) {
    for (Bytes& name : state.player_name) name.clear();
    for (int p = 1; p <= 4; ++p) state.money[p] = 500;
    return {main_menu};
}

}  // namespace kav
