/*
 * Puts the race into short Italian sentences and decides when the lead is worth telling.
 * `tell_lead` counts its own calls as steps and keeps its memory in `told_leader` and
 * `steps_since_lead_line`, which `start_race` sets so that the first step may already speak.
 */
#include "game/race_lines.hpp"

#include <algorithm>
#include <string>

namespace kav {

int leading_horse(const std::array<float, 6>& position, int told) {
    int leader = 1;
    for (int horse = 2; horse <= 5; ++horse)
        if (position[horse - 1] > position[leader - 1]) leader = horse;
    // On a tie the horse already told stays leader, so drawing level is no change of lead. A
    // `told` of 0, before any lead line, fails the range test and is not used as an index.
    if (told >= 1 && told <= 5 && position[told - 1] == position[leader - 1]) return told;
    return leader;
}

Bytes horse_told(int horse) {
    Bytes name = horse_table[static_cast<std::size_t>(horse - 1)];
    // For an all-blank name, npos + 1 wraps to 0 and everything is erased.
    name.erase(name.find_last_not_of(' ') + 1);
    return std::to_string(horse) + " " + name;
}

Bytes lead_line(int horse) {
    return "In testa il " + horse_told(horse);
}

Bytes still_leading_line(int horse, float position) {
    // Short: the name came with the lead. The course's marks are 100 at the
    // first line (x 29), then one every 32.
    const int passed = position < 29 ? 0 : std::min(static_cast<int>((position - 29) / 32), 8) + 1;
    // At position 130, 101 / 32 truncates to 3, so `passed` is 4 and the line says "Ai 400"; from
    // 285 on it stays at 900.
    if (passed == 0) return "Ancora in testa il " + std::to_string(horse);
    return "Ai " + std::to_string(100 * passed) + " ancora il " + std::to_string(horse);
}

Bytes finish_line(int winner) {
    return "Arrivo: primo il " + horse_told(winner);
}

Bytes payout_line(const GameState& state) {
    Bytes line;
    for (int p = 1; p <= state.player_count; ++p) {
        if (state.chosen_horse[p] != state.winner) continue;
        if (!line.empty()) line += ", ";
        line += state.player_name[p] + " vince " + std::to_string(6 * state.stake[p]) + " $";
    }
    if (line.empty()) line = "Nessuno ha puntato sul " + horse_told(state.winner);
    return line;
}

void tell_lead(GameState& state, Console& console) {
    ++state.steps_since_lead_line;
    const int leader = leading_horse(state.position, state.told_leader);
    if (leader == state.told_leader) {
        // A lead held for long is told again, so that the race is never
        // long silent.
        if (state.steps_since_lead_line < lead_repeat_steps) return;
        state.steps_since_lead_line = 0;
        console.describe(still_leading_line(leader, state.position[leader - 1]));
        return;
    }
    // Too soon: `told_leader` stays as it was while the count runs on, so a later step tells the
    // change, unless the old leader is back in front by then.
    if (state.steps_since_lead_line < lead_line_steps) return;
    state.told_leader = leader;
    state.steps_since_lead_line = 0;
    console.describe(lead_line(leader));
}

}  // namespace kav
