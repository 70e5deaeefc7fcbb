#include "game/flow.hpp"
#include "game/numeric_answer.hpp"

namespace kav {

namespace {

constexpr LineEnd stay = LineEnd::stay;

/// Asks for the number of players until it is 1 to 4. False when the
/// answer was a 0 and the game is to end.
bool ask_player_count(GameState& state, Console& console) {
    for (;;) {
        console.set_colour(10, 6);
        console.clear_screen();
        console.locate(10, 14);
        const Bytes player_count_answer = console.input_line("Quanti giocatori (1-4)");
        state.answer = player_count_answer;
        // A 0 here ends the game without standings: there is nobody to list.
        state.skip_standings = true;
        if (check_numeric_answer(state) == Verdict::end_game) return false;
        state.skip_standings = false;
        if (state.answer_invalid) {
            state.answer_invalid = false;
            console.beep();
            continue;
        }
        state.player_count = answer_value(player_count_answer);
        if (state.player_count < 1 || state.player_count > 4) {
            console.beep();
            continue;
        }
        return true;
    }
}

/// Asks player `player` for a name of 1 to 8 characters on row 11 + player.
void ask_name(GameState& state, Console& console, int player) {
    const int row = 11 + player;
    for (;;) {
        console.locate(std::nullopt, 10);
        console.print_text("COME TI CHIAMI GIOC. ", stay);
        console.print_number(static_cast<float>(player), stay);
        state.player_name[player] = console.input_line("");
        const auto length = state.player_name[player].size();
        if (length > 8) {
            console.beep();
            console.set_colour(14, 4);
            console.locate(21, 18);
            console.print_text("Per favore,batti nomi con meno di 8 lettere.");
            busy_pause(console, 5400);
            console.set_colour(10, 6);
            console.locate(21, 18);
            console.print_spaces(44);
            console.print_text("", stay);
            console.locate(row, 36);
            console.print_spaces(static_cast<std::int16_t>(length));  // a line holds at most 255
            console.print_text("", stay);
            console.locate(row, 1);
            continue;
        }
        if (length == 0) {
            console.beep();
            console.locate(row, 1);
            continue;
        }
        return;
    }
}

}  // namespace

Step register_players(GameState& state, Console& console) {
    if (!ask_player_count(state, console)) return {end_game};

    for (Bytes& name : state.player_name) name.clear();
    console.print_text("");
    const int players = state.player_count;
    for (int player = 1; player <= players; ++player) ask_name(state, console, player);
    return {betting_round};
}

}  // namespace kav
