#include "game/flow.hpp"

namespace kav {

// Accepts one to eight decimal digits. An accepted answer of zeros ends the
// game: the caller, seeing `Verdict::end_game`, leaves its question at once
// and continues with `end_game`, so nothing of the question stays pending.
Verdict check_numeric_answer(GameState& state) {
    state.answer_length = static_cast<int>(state.answer.size());
    if (state.answer_length < 1 || state.answer_length > 8) {
        state.answer_invalid = true;
        return Verdict::go_on;
    }
    bool all_zeros = true;
    for (char c : state.answer) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 48 || code > 57) state.answer_invalid = true;
        if (c != '0') all_zeros = false;
    }
    if (all_zeros && !state.answer_invalid) return Verdict::end_game;
    return Verdict::go_on;
}

}  // namespace kav
