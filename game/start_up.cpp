#include "game/flow.hpp"
namespace kav {
Step start_up(GameState&, Console&) { return {main_menu}; }
}  // namespace kav
