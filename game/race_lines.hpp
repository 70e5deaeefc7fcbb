#pragma once

#include <array>

#include "console/console.hpp"
#include "game/game_state.hpp"

namespace kav {

// The race told in words on the console's description channel, for a
// player who cannot see the graphics screen: the start's own texts, the
// leading horse whenever the lead changes, and the finish with the winner
// and what it pays, and a lead held for long again. Few words, each horse
// by its number (what the players bet on) and its name.

/// Race steps between two lead lines at least: a step lasts the 0.4 s pause
/// of `draw_horses`, so lead lines come at most one in 2 s, about the time a
/// speech synthesiser takes to say one at its usual rate.
inline constexpr int lead_line_steps = 5;

/// Race steps a lead is held before it is told again (about 4 s).
inline constexpr int lead_repeat_steps = 10;

/// The horse (1-5) furthest ahead at `position`: `told` while it is among
/// the first, else the lowest number among them.
int leading_horse(const std::array<float, 6>& position, int told);

/// "3 Catorcione": a horse as the lines tell it.
Bytes horse_told(int horse);
/// "In testa il 3 Catorcione"
Bytes lead_line(int horse);
/// "Ai 400 ancora il 3": the lead told again, with the last mark of the
/// course the leader at `position` has passed.
Bytes still_leading_line(int horse, float position);
/// "Arrivo: primo il 3 Catorcione"
Bytes finish_line(int winner);
/// What the winner paid: "Anna vince 600 $, Bob vince 1500 $", or
/// "Nessuno ha puntato sul 3 Catorcione".
Bytes payout_line(const GameState& state);

/// Before the horses are drawn at their new places: tells the lead when it
/// has changed and the last lead line is `lead_line_steps` old, or when it
/// has not for `lead_repeat_steps`.
void tell_lead(GameState& state, Console& console);

}  // namespace kav
