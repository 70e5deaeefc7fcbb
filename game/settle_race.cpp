#include "game/flow.hpp"
namespace kav {
Step settle_race(GameState&, Console&) { return {check_ruined_players}; }
}  // namespace kav
