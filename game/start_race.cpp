#include "game/flow.hpp"
namespace kav {
Step start_race(GameState&, Console&) { return {run_race}; }
void draw_horses(GameState&, Console&) {}
}  // namespace kav
