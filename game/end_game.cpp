#include "game/flow.hpp"

namespace kav {

Step end_game(GameState& state, Console&) {
    if (state.skip_standings == 1) {
        state.skip_standings = 0;
        return {reset_game};
    }
    return {show_standings};
}

}  // namespace kav
