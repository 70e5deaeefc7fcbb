#include "game/flow.hpp"
namespace kav {
Step betting_round(GameState&, Console&) { return {start_race}; }
}  // namespace kav
