#include "game/flow.hpp"
namespace kav {
Step check_ruined_players(GameState&, Console&) { return {betting_round}; }
Step game_over(GameState&, Console&) { return {end_game}; }
}  // namespace kav
