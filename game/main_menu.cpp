#include "game/flow.hpp"
namespace kav {
Step main_menu(GameState&, Console&) { return {nullptr}; }
void show_instructions(GameState&, Console&) {}
void break_handler(Console& console) { console.beep(); }
}  // namespace kav
