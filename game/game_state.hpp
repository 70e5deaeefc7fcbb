#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "console/bytes.hpp"

namespace kav {

/// Everything the game knows, one record for the whole run. Numbers are
/// single precision like all of the game's quantities; `stake` is a 16-bit
/// integer. Per-player slots are indexed by the player number 1-4 (slot 0
/// is never used), per-horse slots 0-4 by the horse number minus one.
struct GameState {
    // Shared by several routines.
    float player_count = 0;
    std::array<Bytes, 5> player_name{};
    std::array<float, 5> money{};
    std::array<float, 5> chosen_horse{};
    std::array<std::int16_t, 5> stake{};
    /// Slot 5 is never written: the finish test compares with it (0) while
    /// no horse has won.
    std::array<float, 6> position{};
    std::array<float, 5> previous_position{};
    float winner = 0;
    float sound_on = 0;
    Bytes horse_shape_a;
    Bytes horse_shape_b;
    Bytes current_shape;
    Bytes previous_shape;
    Bytes title_decoration;
    Bytes answer;
    float answer_invalid = 0;
    float answer_length = 0;
    float skip_standings = 0;

    // Working fields of single routines.
    float status_column = 0;
    Bytes player_count_answer;
    std::array<Bytes, 5> horse_answer{};
    std::array<Bytes, 5> chosen_horse_name{};
    std::array<Bytes, 5> stake_answer{};
    Bytes horse_name;
};

/// The five horses' names, 14 characters each.
extern const std::array<Bytes, 5> horse_table;
/// The letters written down beside the finish line.
extern const std::array<Bytes, 6> finish_letters;
/// The two running poses of a horse, as turtle paths.
extern const Bytes horse_figure_a;
extern const Bytes horse_figure_b;

/// The program's data list: the horse names, then the finish letters.
std::vector<Bytes> game_data_list();

}  // namespace kav
