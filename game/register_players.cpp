#include "game/flow.hpp"
namespace kav {
Step register_players(GameState&, Console&) { return {betting_round}; }
}  // namespace kav
