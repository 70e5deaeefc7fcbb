/*
 * Sends a finished game to the standings, or straight to the reset if flagged.
 */
#include "game/flow.hpp"

namespace kav {

Step end_game(GameState& state, Console&) {
    if (state.skip_standings) {
        state.skip_standings = false;
        return {reset_game};
    }
    return {show_standings};
}

}  // namespace kav
