/*
 * Holds the fixed names, letters and horse drawings, and joins the first two into one data list.
 */
#include "game/game_state.hpp"

namespace kav {

const std::array<Bytes, 5> horse_table{
    "Furia d' oro  ", "Turbine       ", "Catorcione    ", "Speedy Gonzale", "Turbo Diesel  ",
};

const std::array<Bytes, 6> finish_letters{"A", "R", "R", "I", "V", "O"};

const Bytes horse_figure_a = "dr3dl3bdl2ud3bdrdbu5bl2l2drl3dbdld2bu5ld";
const Bytes horse_figure_b = "dr3dl5ud3bdbrdbllbu5l2drl3blbul2bd2br2dbdbldbrl";

// Horse names must stay in front: the betting questions read them from the list's start.
std::vector<Bytes> game_data_list() {
    std::vector<Bytes> items(horse_table.begin(), horse_table.end());
    items.insert(items.end(), finish_letters.begin(), finish_letters.end());
    return items;
}

}  // namespace kav
