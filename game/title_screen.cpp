/*
 * Builds the large-letter banner from a readable pattern and paints the title screen: banner,
 * credit, licence lines and prompt. The texts come from the header, while their rows, columns and
 * colours are set here. Nothing here waits for a key; start_up does that once the screen is drawn.
 */
#include "game/title_screen.hpp"

namespace kav {

namespace {

// '#' stands for a full block.
constexpr const char* banner_pattern[5] = {
    "       #   #   ###   #   #   ###   #       ###   ####   ###  #   #  #   #",
    "       #  #   #   #  #   #  #   #  #      #   #  #   #   #   #   #  ## ##",
    "       ###    #####  #   #  #####  #      #   #  ####    #   #   #  # # #",
    "       #  #   #   #   # #   #   #  #      #   #  #  #    #   #   #  #   #",
    "       #   #  #   #    #    #   #  #####   ###   #   #  ###   ###   #   #",
};

std::array<Bytes, 5> make_banner() {
    std::array<Bytes, 5> rows;
    for (int r = 0; r < 5; ++r) {
        rows[r] = banner_pattern[r];
        for (char& c : rows[r])
            if (c == '#') c = static_cast<char>(0xDB);
    }
    return rows;
}

}  // namespace

const std::array<Bytes, 5>& title_banner() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::array<Bytes, 5> banner = make_banner();
    return banner;
}

void draw_title_screen(Console& console) {
    console.set_colour(9, 6, 10);
    console.clear_screen();

    console.locate(5, 1);
    // Each row ends its own line, so one locate is enough for rows 5 to 9.
    for (const Bytes& row : title_banner()) console.print_text(row);

    console.locate(11, 35);
    console.set_colour(5, 2);
    console.print_text(title_text::credit);

    console.locate(17, 23);
    console.set_colour(11, 10);
    console.print_text(title_text::rights);
    console.locate(18, 16);
    console.print_text(title_text::download);
    console.locate(19, 4);
    console.print_text(title_text::licence_1);
    console.locate(20, 4);
    console.print_text(title_text::licence_2);

    // The 28 characters of the prompt take columns 27 to 54, leaving 26 free on either side.
    console.locate(23, 27);
    console.set_colour(14, 2);
    console.print_text(title_text::prompt);
}

}  // namespace kav
