#include "game/flow.hpp"
namespace kav {
Step end_game(GameState&, Console&) { return {reset_game}; }
Step show_standings(GameState&, Console&) { return {reset_game}; }
void draw_money_box(Console&, const Bytes&, int, int) {}
Step reset_game(GameState&, Console&) { return {main_menu}; }
}  // namespace kav
