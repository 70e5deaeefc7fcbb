#include "game/flow.hpp"
namespace kav {
Verdict check_numeric_answer(GameState&) { return Verdict::go_on; }
}  // namespace kav
