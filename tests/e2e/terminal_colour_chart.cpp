// The 16 PC colours on the screen through the terminal program's own host,
// handed to it as `main` hands it the game, a key press from one chart to
// the next; the terminal matrix reads them off the terminal's window.
//  1. The text screen on brown, whose cells find the chart as the title's
//     find the game: row 3 to 5 the eight backgrounds (0-7), ten columns
//     each, two of them brown; row 8 to 10 the sixteen colours as text, full
//     blocks three columns wide in every five, on black (colour 0 on light
//     grey).
//  2. The graphics screen once for each bright background (8-15), which
//     fills it, with three stripes of its palette's bright colours (10, 12,
//     14 or 11, 13, 15 by the background's parity) at x 40-79, 120-159 and
//     200-239: the terminal shows them as cells' backgrounds where it draws
//     the graphics screen in characters, and around its image where it draws
//     an image.
#include "console/console.hpp"
#include "host/terminal/terminal_host.hpp"

namespace {

void await_any_key(kav::Console& console) {
    for (;;) {
        console.await_key();
        if (!console.read_key().empty()) return;
    }
}

void chart(kav::Console& console) {
    console.set_text_mode(0, 0, 0);
    console.set_width(80);
    console.set_colour(15, 6, 6);
    console.clear_screen();
    for (int row = 3; row <= 5; ++row)
        for (int colour = 0; colour < 8; ++colour) {
            console.locate(row, 10 * colour + 2);
            console.set_colour(15, colour);
            console.print_text(kav::Bytes(8, ' '), kav::LineEnd::stay);
        }
    for (int row = 8; row <= 10; ++row)
        for (int colour = 0; colour < 16; ++colour) {
            console.locate(row, 5 * colour + 2);
            console.set_colour(colour, colour == 0 ? 7 : 0);
            console.print_text(kav::Bytes(3, static_cast<char>(0xDB)), kav::LineEnd::stay);
        }
    await_any_key(console);

    console.set_graphics_mode();
    for (int background = 8; background < 16; ++background) {
        console.set_graphics_colours(background, background & 1);
        for (int stripe = 1; stripe <= 3; ++stripe)
            for (int x = 80 * stripe - 40; x < 80 * stripe; ++x)
                console.draw_line(static_cast<float>(x), 0, static_cast<float>(x), 199, stripe);
        await_any_key(console);
    }
}

}  // namespace

int main() {
    return kav::run_in_terminal(chart);
}
