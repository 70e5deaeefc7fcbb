#include "game/flow.hpp"
#include "game/numeric_answer.hpp"

namespace kav {

namespace {

constexpr LineEnd stay = LineEnd::stay;

void draw_status_and_horses(GameState& state, Console& console) {
    console.set_colour(14, 1);
    console.clear_screen();
    console.locate(2, 1);
    int status_column = 1;
    const int players = state.player_count;
    for (int p = 1; p <= players; ++p) {
        console.set_colour(10, 4);
        console.tab_to(static_cast<std::int16_t>(status_column));
        console.print_text(state.player_name[p], stay);
        console.print_text(" $", stay);
        console.print_number(state.money[p], stay);
        status_column = p * 22;
    }

    console.set_colour(14, 4);
    console.locate(7, 22);
    console.print_text("-------- LISTA CAVALLI --------");
    console.restore_data();
    console.set_colour(10, 6);
    for (int h = 1; h <= 5; ++h) {
        console.locate(h + 8, 28);
        const Bytes horse_name = console.read_data_item();
        console.print_number(static_cast<float>(h), stay);
        console.print_text(".  ", stay);
        console.print_text(horse_name);
    }
    console.set_colour(14, 13);
    console.locate(17, 1);
}

/// Blanks a refused answer on blue, from the column where it was typed, and
/// puts the cursor back at the start of its row for the question again.
void blank_refused(GameState& state, Console& console, int row, int column) {
    console.set_colour(std::nullopt, 1);
    console.locate(row, column);
    console.print_spaces(static_cast<std::int16_t>(state.answer_length));
    console.locate(row, 1);
    console.set_colour(std::nullopt, 13);
}

/// The horse question of player `p`, until it is 1 to 5. False when a 0
/// ends the game.
bool ask_horse(GameState& state, Console& console, int p) {
    const int n = static_cast<int>(state.player_name[p].size());
    for (;;) {
        console.tab_to(5);
        console.print_text(state.player_name[p], stay);
        console.print_text(",su che cavallo punti (batti il numero)", stay);
        const Bytes horse_answer = console.input_line("");
        state.answer = horse_answer;
        if (check_numeric_answer(state) == Verdict::end_game) return false;
        bool refused = state.answer_invalid;
        if (!refused) {
            state.chosen_horse[p] = answer_value(horse_answer);
            refused = state.chosen_horse[p] < 1 || state.chosen_horse[p] > 5;
        }
        if (!refused) return true;
        state.answer_invalid = false;
        console.beep();
        blank_refused(state, console, 16 + p, n + 46);
    }
}

/// The stake question of player `p`, until it is at most the player's
/// money. False when a 0 ends the game.
bool ask_stake(GameState& state, Console& console, int p) {
    const int n = static_cast<int>(state.player_name[p].size());
    console.restore_data();
    Bytes horse_name;
    for (int i = 1; i <= state.chosen_horse[p]; ++i) horse_name = console.read_data_item();
    state.chosen_horse_name[p] = horse_name;

    const int row = 16 + state.player_count + p;
    for (;;) {
        console.tab_to(5);
        console.print_text(state.player_name[p], stay);
        console.print_text(",quanto punti su ", stay);
        console.print_text(state.chosen_horse_name[p], stay);
        state.answer = console.input_line("");
        if (check_numeric_answer(state) == Verdict::end_game) return false;
        bool refused = false;
        if (state.answer_invalid) {
            state.answer_invalid = false;
            refused = true;
        } else {
            // Up to eight digits may be typed, but a stake is a 16-bit number:
            // a value above 32767 cannot be held, so it is refused like a stake
            // above the money instead of overflowing the stake.
            const std::int32_t value = answer_value(state.answer);
            if (value > 32767) {
                refused = true;
            } else {
                state.stake[p] = static_cast<std::int16_t>(value);
                refused = state.stake[p] > state.money[p];
            }
        }
        if (!refused) return true;
        console.beep();
        blank_refused(state, console, row, n + 38);
    }
}

}  // namespace

Step betting_round(GameState& state, Console& console) {
    draw_status_and_horses(state, console);

    const int players = state.player_count;
    for (int p = 1; p <= players; ++p)
        if (!ask_horse(state, console, p)) return {end_game};
    for (int p = 1; p <= players; ++p)
        if (!ask_stake(state, console, p)) return {end_game};

    // The stakes are taken only now, so a game ended by a 0 above leaves
    // every player's money as it was before the round.
    for (int p = 1; p <= players; ++p) state.money[p] -= state.stake[p];

    console.locate(14, 5);
    console.print_text("I cavalli sono sulla linea di partenza.Premi un tasto per farli partire.");
    console.await_key();
    do {
        state.answer = console.read_key();
    } while (state.answer.empty());
    return {start_race};
}

}  // namespace kav
