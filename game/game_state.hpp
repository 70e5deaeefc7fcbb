#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "console/bytes.hpp"

namespace kav {

/// Everything the game shares between its routines, one record for the whole
/// run. Counts, player and horse numbers are integers and switches are
/// booleans; the money and the horses' places stay single precision, since
/// the game adds, compares and prints them as such (money grows past the
/// whole numbers a float holds exactly and then prints in E form); `stake`
/// is a 16-bit integer.
///
/// Per-player slots are indexed by the player number 1-4 and slot 0 is never
/// used: every screen place the game computes is written in that number (the
/// name question on row 11 + p, the status entries at column 22 p, the
/// standings' names at column 23 p - 22), and so are the questions it prints
/// ("COME TI CHIAMI GIOC.  1 "), so an index of the number itself keeps each
/// of those formulas as it is said. Per-horse slots 0-4 are indexed by the
/// horse number minus one.
struct GameState {
    /// Players still in the game, 1-4 once a game runs.
    int player_count = 0;
    std::array<Bytes, 5> player_name{};
    std::array<float, 5> money{};
    /// The horse (1-5) each player backs this round, its name as the stake
    /// question shows it, and the stake.
    std::array<int, 5> chosen_horse{};
    std::array<Bytes, 5> chosen_horse_name{};
    std::array<std::int16_t, 5> stake{};
    /// Slot 5 is never written: the finish test compares with it (0) while
    /// no horse has won.
    std::array<float, 6> position{};
    std::array<float, 5> previous_position{};
    /// The winning horse, 1-5 (`no_winner` while no horse has finished).
    int winner = 0;
    bool sound_on = false;
    Bytes horse_shape_a;
    Bytes horse_shape_b;
    Bytes current_shape;
    Bytes previous_shape;
    Bytes title_decoration;
    /// The last key a key wait read, or the typed answer handed to
    /// `check_numeric_answer`.
    Bytes answer;
    /// What `check_numeric_answer` found: the answer refused, and its length.
    bool answer_invalid = false;
    int answer_length = 0;
    /// The end of this game skips the standings (nobody is left to list).
    bool skip_standings = false;
    /// The race told in words: the horse the last lead line named (0 before
    /// the first of a race) and the race steps drawn since.
    int told_leader = 0;
    int steps_since_lead_line = 0;
};

/// The soft-key texts that start-up gives F1 and F2: the menu knows the two
/// keys by them (so Ctrl+Z, which also types character 26, opens the
/// instructions too).
namespace menu_key {
inline constexpr unsigned instructions = 26;  // F1
inline constexpr unsigned play = 175;         // F2
}  // namespace menu_key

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
