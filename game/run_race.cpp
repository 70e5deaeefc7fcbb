#include "game/flow.hpp"
namespace kav {
Step run_race(GameState&, Console&) { return {settle_race}; }
}  // namespace kav
