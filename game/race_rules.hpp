#pragma once

#include <array>

#include "console/console.hpp"
#include "game/game_state.hpp"

namespace kav {

/// The x position a horse must pass (strictly) to finish.
inline constexpr float finish_mark = 315.0f;
/// `winner` while no horse has finished; it reads the unused position slot 5.
inline constexpr int no_winner = 6;

/// The finish test: the horse (1-5) furthest beyond the finish mark, the
/// lowest number among equals, or `no_winner`. Each horse is compared with
/// the position of the current leader, slot 5 (always 0) while there is none.
int finish_winner(const std::array<float, 6>& position);

/// The random part of a horse's step, 4-8, from a draw u in [0, 1).
int draw_length(float u);

/// A horse's next step: the random part plus half of its previous step.
float step_length(float position, float previous_position, int random_part);

/// One step of the race: the finish test on the positions as drawn, then a
/// random step for each horse in turn (five draws, also when the race has
/// ended). Returns true when a horse has finished; otherwise the gait
/// changes, the horses are drawn at their new places and, with sound on, the
/// two step tones play.
bool race_step(GameState& state, Console& console);

}  // namespace kav
