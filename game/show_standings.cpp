#include <initializer_list>

#include "game/flow.hpp"

namespace kav {

namespace {

constexpr unsigned escape = 27;
// A money box is three rows high: from row 10 it stays inside the panel's rows 9-13, and from row
// 18 it ends at row 20, clear of the names.
constexpr int panel_row = 10;
constexpr int name_row = 23;
constexpr int money_row = 18;

Bytes codes(std::initializer_list<unsigned> list) {
    Bytes text;
    for (unsigned code : list) text += chr(code);
    return text;
}

Bytes repeated(unsigned code, int count) {
    // The count must not be negative: the cast would turn it into a huge size.
    return Bytes(static_cast<std::size_t>(count), static_cast<char>(code));
}

Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes text;
    for (const Bytes& part : parts) text += part;
    return text;
}

/// The reads of the one key looked for between a row of tops and its
/// bottoms: 25 empty reads are 125 ms, so the eight rows come down in one
/// second, each in a picture of its own in every host, and a player who
/// sees them start has time to press Esc (the terminal's 60 ms to tell a
/// lone Esc from a sequence included).
constexpr int reads_between_rows = 25;

/// The key read between a row of tops and its bottoms: the first that comes
/// within `reads_between_rows` reads, or none.
Bytes key_between_rows(Console& console) {
    console.await_key(reads_between_rows);
    for (int read = 1; read <= reads_between_rows; ++read) {
        Bytes key = console.read_key();
        if (!key.empty()) return key;
    }
    return {};
}

// Sixteen tiles of five characters fill the 80 columns exactly, so no line end is printed between
// rows. A tile of another width would break the grid.
void print_row_of(Console& console, const Bytes& tile) {
    for (int tile_number = 1; tile_number <= 16; ++tile_number)
        console.print_text(tile, LineEnd::stay);
}

}  // namespace

Step show_standings(GameState& state, Console& console) {
    console.set_colour(15, 0, 11);
    console.clear_screen();
    // The money stands apart from its owner's name on the screen: each
    // player's line is told instead, once the money has settled.
    console.tell_rows(9, screen_rows);
    console.set_colour(std::nullopt, 4);

    // Rows 1-16: box tops and bottoms, 16 to a row. Esc between a row of
    // tops and its row of bottoms leaves the screen at once; any other key
    // read there is swallowed.
    const Bytes top = codes({0xDA, 0xC4, 0xC4, 0xC4, 0xBF});
    const Bytes bottom = codes({0xC0, 0xC4, 0xC4, 0xC4, 0xD9});
    for (int pair = 1; pair <= 8; ++pair) {
        print_row_of(console, top);
        if (key_between_rows(console) == chr(escape)) return {reset_game};
        print_row_of(console, bottom);
    }

    console.set_colour(14, 10);
    console.locate(6, 20);
    console.print_text(joined({chr(0xC9), repeated(0xCD, 41), chr(0xBB)}));
    console.locate(7, 20);
    console.print_text(
        joined({chr(0xBA), Bytes(12, ' '), "Z E C C H I N O X", Bytes(12, ' '), chr(0xBA)}));
    console.locate(8, 20);
    console.print_text(
        joined({codes({0xC8, 0xCD, 0xCB}), repeated(0xCD, 37), codes({0xCB, 0xCD, 0xBC})}));

    for (int row = 9; row <= 13; ++row) {
        console.locate(row, 22);
        console.print_text(chr(0xBA), LineEnd::stay);
        console.set_colour(std::nullopt, 0);
        console.print_spaces(37);
        console.set_colour(std::nullopt, 10);
        console.print_text(chr(0xBA));
    }

    const int players = state.player_count;
    for (int i = 1; i <= players; ++i) {
        const int column = 23 * i - 22;
        console.set_colour(7, 0);
        console.locate(name_row, column);
        console.print_text(state.player_name[i]);

        const Bytes money_text = console.format_number(state.money[i]) + "$";
        const int length = static_cast<int>(money_text.size());

        // The money shows in the panel first, then settles above the name.
        const int panel_column = 40 - length;
        console.set_colour(0, 2);
        draw_money_box(console, money_text, panel_row, panel_column);
        busy_pause(console, 300);
        if (state.sound_on) {
            for (int frequency = 200; frequency <= 400; frequency += 20)
                console.play_tone(static_cast<std::int16_t>(frequency), 0.1f);
        }
        console.set_colour(7, 0);
        for (int k = 0; k <= 2; ++k) {
            console.locate(panel_row + k, panel_column);
            console.print_spaces(static_cast<std::int16_t>(length + 3));
        }
        busy_pause(console, 300);

        console.set_colour(0, 2);
        draw_money_box(console, money_text, money_row, column);
        console.describe(state.player_name[i] + " ha" + console.format_number(state.money[i]) +
                         " $");
        if (state.sound_on) {
            for (int frequency = 400; frequency >= 200; frequency -= 10)
                console.play_tone(static_cast<std::int16_t>(frequency), 0.7f);
        }
    }

    wait_seconds(console, 3.0f);
    // Only a key pressed after the pause leaves early; after 10000 empty
    // reads the screen leaves by itself.
    while (!console.read_key().empty()) {
    }
    console.describe(any_key_line);
    console.await_key(10000);
    for (int tries = 1; tries <= 10000; ++tries) {
        if (!console.read_key().empty()) break;
    }
    return {reset_game};
}

// Each row comes to length + 3 columns: two corners and length + 1 bars, or two sides, the text
// and one blank. The wipe in show_standings relies on this size.
void draw_money_box(Console& console, const Bytes& money_text, int box_row, int box_column) {
    const int length = static_cast<int>(money_text.size());
    console.locate(box_row, box_column);
    console.print_text(chr(0xDA), LineEnd::stay);
    for (int k = 1; k <= length + 1; ++k) console.print_text(chr(0xC4), LineEnd::stay);
    console.print_text(chr(0xBF));

    console.locate(box_row + 1, box_column);
    console.print_text(chr(0xB3), LineEnd::stay);
    console.print_text(money_text, LineEnd::stay);
    console.print_text(codes({' ', 0xB3}));

    console.locate(box_row + 2, box_column);
    console.print_text(chr(0xC0), LineEnd::stay);
    for (int k = 1; k <= length + 1; ++k) console.print_text(chr(0xC4), LineEnd::stay);
    console.print_text(chr(0xD9));
}

}  // namespace kav
