/*
 * Builds the spoken texts of the race and decides when a new leader is worth a line. The last
 * leader told and the steps since then live in the game state, so they carry over from step to
 * step.
 */
#include "game/race_lines.hpp"

#include <string>

namespace kav {

int leading_horse(const std::array<float, 6>& position, int told) {
    int leader = 1;
    for (int horse = 2; horse <= 5; ++horse)
        if (position[horse - 1] > position[leader - 1]) leader = horse;
    // A tie keeps the horse already told: with 2 and 4 level and 4 told, 4 stays, so a tie brings
    // no new line.
    if (told >= 1 && told <= 5 && position[told - 1] == position[leader - 1]) return told;
    return leader;
}

Bytes lead_line(int horse) {
    return "In testa il " + std::to_string(horse);
}

Bytes finish_line(int winner) {
    return "Arrivo: primo il " + std::to_string(winner);
}

Bytes payout_line(const GameState& state) {
    Bytes line;
    for (int p = 1; p <= state.player_count; ++p) {
        if (state.chosen_horse[p] != state.winner) continue;
        if (!line.empty()) line += ", ";
        // The product is an int, so even the largest stake fits: 6 * 32767 = 196602.
        line += state.player_name[p] + " vince " + std::to_string(6 * state.stake[p]) + " $";
    }
    if (line.empty()) line = "Nessuno ha puntato sul " + std::to_string(state.winner);
    return line;
}

void tell_lead(GameState& state, Console& console) {
    ++state.steps_since_lead_line;
    const int leader = leading_horse(state.position, state.told_leader);
    // A change that comes too early is not lost, since the next step compares with the old
    // `told_leader` again.
    if (leader == state.told_leader || state.steps_since_lead_line < lead_line_steps) return;
    state.told_leader = leader;
    state.steps_since_lead_line = 0;
    console.describe(lead_line(leader));
}

}  // namespace kav
