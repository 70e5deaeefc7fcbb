/*
 * Shows the box and the farewell after the last player is ruined, waits for a new key press, then
 * returns `end_game` as the next step with the standings switched off.
 */
#include "game/flow.hpp"

namespace kav {

namespace {

constexpr unsigned double_horizontal = 0xCD;

Bytes game_over_box_row(unsigned left, const Bytes& inside, unsigned right) {
    return chr(left) + inside + chr(right);
}

}  // namespace

Step game_over(GameState& state, Console& console) {
    busy_pause(console, 1900);
    console.set_colour(8, 2);
    console.clear_screen();
    if (state.sound_on) console.play_music("l8ggeagp16l4el8fdl2c");

    // 38 columns and the two border characters make a box 40 wide; the message inside must also be
    // exactly 38 characters, or its right edge moves out of line.
    const Bytes rule(38, static_cast<char>(double_horizontal));
    const Bytes blank(38, ' ');
    console.locate(5, 1);
    console.print_text(game_over_box_row(0xC9, rule, 0xBB));
    console.print_text(game_over_box_row(0xBA, blank, 0xBA));
    console.print_text(game_over_box_row(0xBA, " ECCEZIONALE ! SIETE TUTTI IN ROSSO !!", 0xBA));
    console.print_text(game_over_box_row(0xBA, blank, 0xBA));
    console.print_text(game_over_box_row(0xC8, rule, 0xBC));

    console.locate(13, 1);
    console.print_text(" Questa volta vi e' andata male , eh ?! ");
    console.print_text(" Non vi posso dire di darvi all'ippica, ");
    console.print_text(" e allora:", LineEnd::stay);
    console.set_colour(30, 12);
    console.print_text("DATEVI ALL'EPICA !!! ");

    // Keys pressed during the pauses and the melody do not count.
    while (!console.read_key().empty()) {
    }
    console.describe(any_key_line);
    console.await_key();
    // `read_key` can return an empty answer, so it is asked until a key arrives; the key itself is
    // dropped.
    while (console.read_key().empty()) {
    }

    console.set_width(80);
    state.skip_standings = true;
    return {end_game};
}

}  // namespace kav
