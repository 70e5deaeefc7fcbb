/*
 * Shows the menu and turns single keys into the next step: a new game, the instructions page or
 * the end of the program. An outer loop draws the screen and an inner loop handles keys, so
 * leaving the inner one redraws everything, as is needed once the instructions have cleared the
 * screen. The sound switch kept here is read by later routines before they play anything.
 */
#include "game/flow.hpp"

namespace kav {

namespace {

constexpr LineEnd stay = LineEnd::stay;

void draw_menu(const GameState& state, Console& console) {
    console.set_colour(std::nullopt, 9);
    console.clear_screen();

    console.set_colour(26, 4);
    console.locate(5, 25);
    console.print_text(" $ ", stay);
    console.print_text(state.title_decoration, stay);
    console.print_text(" $  K A V A L O R I U M  $ ", stay);
    console.print_text(state.title_decoration, stay);
    console.print_text(" $ ");

    console.set_colour(10, 4);
    console.locate(10, 15);
    console.print_text("Premi:");

    struct KeyLine {
        int row;
        int column;
        const char* label;
        const char* description;
    };
    // This table only draws the keys. Their codes are tested separately in `main_menu`, so a new
    // key needs an entry here and a test there.
    static constexpr KeyLine key_lines[] = {
        {14, 8, "F1", "   > per le istruzioni."},
        {16, 8, "F2", "   > per giocare."},
        {18, 7, "Esc", "   > per uscire."},
        {22, 7, "S", "   > (dis)abilita il suono."},
    };
    for (const KeyLine& line : key_lines) {
        console.set_colour(10, 14);
        console.locate(line.row, line.column);
        console.print_text(line.label, stay);
        console.set_colour(10, 4);
        console.print_text(line.description);
    }
}

void draw_sound_line(const GameState& state, Console& console) {
    console.set_colour(10, 14);
    console.locate(23, 7);
    console.print_text("Suono", stay);
    console.set_colour(10, 4);
    // Both texts are 15 characters, so each covers the other.
    console.print_text(state.sound_on ? "   > attivo.   " : "   > disattivo.");
}

}  // namespace

Step main_menu(GameState& state, Console& console) {
    for (;;) {
        draw_menu(state, console);
        for (;;) {
            // Each pass after a key says it again: the key ended the wait.
            console.await_key();
            // An empty read matches none of the tests below, so the loop just waits again.
            state.answer = console.read_key();
            draw_sound_line(state, console);
            if (state.answer == "S" || state.answer == "s") state.sound_on = !state.sound_on;
            // A null routine stops the driver loop, and with it the program.
            if (state.answer == chr(27)) return {nullptr};
            if (state.answer == chr(menu_key::instructions)) {
                console.set_colour(11);
                show_instructions(state, console);
                break;  // the menu is drawn again from the start
            }
            if (state.answer == chr(menu_key::play)) return {register_players};
        }
    }
}

// The title is printed in the colour the caller has set; the rest of the page sets its own.
void show_instructions(GameState& state, Console& console) {
    console.clear_screen();
    console.locate(4, 17);
    console.print_text("K A V A L O R I U M  -  I S T R U Z I O N I");
    console.set_colour(10);
    // 0xA0 is the a with acute accent in code page 437. The long texts are laid
    // out for the hard wrap at column 80: every continuation row starts with
    // five blanks.
    console.locate(8, 13);
    // A hex escape takes in every hex digit that follows it, so the accented letter stands in a
    // literal of its own and the text after it can be edited freely.
    console.print_text(
        "Benvenuti alla corsa   dei  cavalli  che vi far"
        "\xA0"
        "   tremare");
    console.print_text("     fino all'ultimo !");
    // For example, the first literal has 72 characters up to the 4 and 13 blanks, 85 in all: 80
    // fill the row and the last five indent the next.
    console.print_text(
        "           A questa divertente simulazione possono partecipare da  1 a 4             "
        "giocatori.Inizialmente il capitale a vostra disposizione sar"
        "\xA0"
        " di                "
        "500 $.Cercate di investirli bene !");
    console.print_text(
        "           All'inizio vorrei sapere quanti giocatori intendono parteci-              "
        "pare e,successivamente,su che cavallo intendono puntare e quanto                "
        "rischiano su di lui.");
    console.print_text(
        "           Rispondete al mio quiz e poi..... armatevi di binocolo e                  "
        "seguite la corsa  !!!");

    console.set_colour(14);
    console.locate(20, 1);
    console.print_text("        N.B.: Per interrompere il gioco premi '0' in un input numerico.");
    console.locate(23, 27);
    console.set_colour(14, 2);
    console.print_text("Premi un tasto per continuare.");

    console.await_key();
    // The closing key stays in `answer`, but the menu reads a new key before it tests again, so
    // that key does not also act as a menu choice.
    do {
        state.answer = console.read_key();
    } while (state.answer.empty());
}

// Gets no game state, so a break can only sound the beep and changes nothing in the game.
void break_handler(Console& console) {
    console.beep();
}

}  // namespace kav
