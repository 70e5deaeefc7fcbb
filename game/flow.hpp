#pragma once

#include "console/console.hpp"
#include "game/game_state.hpp"

namespace kav {

struct Step;
/// A routine of the game that continues into another one returns that one as
/// its next step; the driver loop runs it. Nothing stays pending, so the
/// stack stays flat across any number of rounds and games.
using Routine = Step (*)(GameState&, Console&);
struct Step {
    Routine routine = nullptr;  // nullptr: the program ends
};

/// Runs the game from start-up until it ends through Esc in the menu.
/// Console operations may end it earlier by throwing `ProgramEnd`.
void run_game(Console& console);

// The routines, each in a file of its own.
Step start_up(GameState& state, Console& console);
Step main_menu(GameState& state, Console& console);
Step register_players(GameState& state, Console& console);
Step betting_round(GameState& state, Console& console);
Step start_race(GameState& state, Console& console);
Step run_race(GameState& state, Console& console);
Step settle_race(GameState& state, Console& console);
Step check_ruined_players(GameState& state, Console& console);
Step game_over(GameState& state, Console& console);
Step end_game(GameState& state, Console& console);
Step show_standings(GameState& state, Console& console);
Step reset_game(GameState& state, Console& console);

/// Subroutines that return to their caller.
void show_instructions(GameState& state, Console& console);
void break_handler(Console& console);
void draw_horses(GameState& state, Console& console);
void draw_money_box(Console& console, const Bytes& money_text, int box_row, int box_column);
/// Tells the player in `slot` that they are ruined and removes them; returns
/// whether players remain.
bool ruin_player(GameState& state, Console& console, int slot);

/// What the numeric answer check decided: the caller goes on (and looks at
/// `answer_invalid`), or the game ends and the caller returns `end_game`.
enum class Verdict { go_on, end_game };
Verdict check_numeric_answer(GameState& state);

/// Waits until `timer_seconds` has grown by `seconds`, also across midnight.
void wait_seconds(Console& console, float seconds);
/// A counted busy pause of `passes` passes.
void busy_pause(Console& console, int passes);

/// Told where the screen awaits a key without saying so (the game-over box,
/// the standings).
inline constexpr const char* any_key_line = "Premi un tasto per continuare.";

}  // namespace kav
