/*
 * Drives the program from its title through the menu and the instructions page, checking whole
 * screens as well as keys, bells and start-up state. Each script waits until a known text shows,
 * then sends keys or calls one of the expect functions, which compare the 25 rows by character and
 * attribute. The waits look for text that is drawn late, so that a check does not meet a
 * half-drawn screen. Scripts that reach the menu usually leave it with Esc, which makes the run
 * return, while Ctrl+C at a line input makes it end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/random.hpp"
#include "game/flow.hpp"
#include "game/title_screen.hpp"
#include "support/headless_host.hpp"

namespace kav {
namespace {

const std::vector<KeyEvent> no_keys;

// The first argument is the foreground and the second the background, as green_on_red shows. The
// two names ending in back stand for the attribute of cells that carry no text of their own.
constexpr std::uint8_t title_back = text_attribute(9, 6);
constexpr std::uint8_t menu_back = text_attribute(14, 9);  // the title left yellow
constexpr std::uint8_t green_on_red = text_attribute(10, 4);
constexpr std::uint8_t green_on_brown = text_attribute(10, 14);

// The menu is complete once its key loop has drawn the sound line.
bool shows_menu(HeadlessHost& host) {
    // The match ends before the word for on or off, so it holds whichever way the sound is
    // switched.
    return host.shows(23, "Suono   > ", 7);
}
bool shows_instructions(HeadlessHost& host) {
    // This is the tail of the prompt that starts in column 27: 19 characters precede it, and 27 +
    // 19 = 46. Waiting for the tail means that the whole prompt is on the screen.
    return host.shows(23, "continuare.", 46);
}

// Covers the 25 rows: 14 blank ones, 5 of banner, the credit in row 11, four lines in rows 17 to
// 20 and the prompt in row 23. An empty result from row_differs means that the row matches.
void expect_title_screen(HeadlessHost& host) {
    SCOPED_TRACE(host.dump());
    const TextScreen& text = host.console().text();
    EXPECT_EQ(text.width(), 80);
    EXPECT_EQ(text.border(), 10);
    for (int row : {1, 2, 3, 4, 10, 12, 13, 14, 15, 16, 21, 22, 24, 25})
        EXPECT_EQ(host.row_differs(row, {}, title_back), "");

    const auto& banner = title_banner();
    // The banner art itself is not fixed here. Each line must consist of spaces and full blocks,
    // contain at least one block and be at most 77 characters long; the screen must then show it
    // from column 1 of rows 5 to 9.
    for (int r = 0; r < 5; ++r) {
        EXPECT_LE(banner[r].size(), 77u);
        EXPECT_NE(banner[r].find('\xDB'), std::string::npos);
        EXPECT_EQ(banner[r].find_first_not_of(" \xDB"), std::string::npos);
        EXPECT_EQ(host.row_differs(5 + r, {{1, banner[r], title_back}}, title_back), "");
    }
    EXPECT_EQ(host.row_differs(11, {{35, title_text::credit, text_attribute(5, 2)}}, title_back),
              "");
    const std::uint8_t cyan_on_green = text_attribute(11, 10);
    EXPECT_EQ(host.row_differs(17, {{23, title_text::rights, cyan_on_green}}, title_back), "");
    EXPECT_EQ(host.row_differs(18, {{16, title_text::download, cyan_on_green}}, title_back), "");
    EXPECT_EQ(host.row_differs(19, {{4, title_text::licence_1, cyan_on_green}}, title_back), "");
    EXPECT_EQ(host.row_differs(20, {{4, title_text::licence_2, cyan_on_green}}, title_back), "");
    EXPECT_EQ(host.row_differs(23, {{27, "Premi un tasto per iniziare.", text_attribute(14, 2)}},
                               title_back),
              "");
    // The cursor must rest at the start of the row after the prompt.
    EXPECT_EQ(text.row(), 24);
    EXPECT_EQ(text.column(), 1);
}

TEST(Title, ScreenCellByCellAndItsFreeTextsFitTheirRows) {
    // Every free text is one line between its start column and column 80.
    const std::pair<const char*, int> free_texts[] = {
        {title_text::credit, 35},   {title_text::rights, 23},   {title_text::download, 16},
        {title_text::licence_1, 4}, {title_text::licence_2, 4},
    };
    // The last column used is start + length - 1. The credit at column 35 may thus have up to 46
    // characters, and a licence line at column 4 up to 77.
    for (const auto& [text, column] : free_texts)
        EXPECT_LE(column + static_cast<int>(std::strlen(text)) - 1, 80) << text;
    EXPECT_NE(std::string(title_text::licence_1).find("MIT"), std::string::npos);

    HeadlessHost host;
    // The screen is checked before the key is sent, because that key replaces the title with the
    // menu.
    host.when_shows(23, "Premi un tasto per iniziare.", no_keys, expect_title_screen)
        .after_ms(20, key::character('x'))
        .when(shows_menu, {key::escape});
    const RunResult result = host.run();
    EXPECT_TRUE(result.returned);
    EXPECT_TRUE(completed(result));
}

// Runs start_up alone from a fixed clock time, so its random numbers can be predicted. A second
// generator with the same seed then tells how many of them the title's key wait used up.
TEST(Title, StartUpStateSeedAndOneRandomDrawPerPassOfTheWait) {
    // 12:00:37.70: the clock text rounds to 12:00:38, so the seed is 38 plus
    // the timer's 43237.7.
    const Micros start = (12 * 3600 + 37) * micros_per_second + 700'000;
    RandomGenerator reference;
    // The timer value passes through single precision: 43237.7f is really 43237.69921875. Adding
    // the plain double 43237.7 would give a slightly different seed.
    reference.reseed(38.0 + static_cast<double>(43237.7f));

    for (int delay_ms : {-1, 100}) {
        SCOPED_TRACE(delay_ms < 0 ? "key already waiting" : "key after 100 ms");
        HeadlessHost host(start);
        GameState state;
        Step next{};
        float after = 0;
        // A key queued before the run is there on the first pass of the wait. The other case keeps
        // the wait going for 100 ms.
        if (delay_ms < 0)
            host.console().press_key(key::character('x'));
        else
            host.after_ms(delay_ms, key::character('x'));
        const RunResult result = host.run([&](Console& console) {
            next = start_up(state, console);
            // This draw comes directly after those of the wait, so its place in the sequence gives
            // away how many came before it.
            after = console.random_unit();
        });
        EXPECT_TRUE(completed(result)) << host.dump();
        EXPECT_EQ(next.routine, &main_menu);
        // The key that left the title stays behind in answer.
        EXPECT_EQ(state.answer, "x");
        EXPECT_TRUE(state.sound_on);
        EXPECT_EQ(state.title_decoration, "\x13");
        for (int slot = 0; slot < 5; ++slot) {
            EXPECT_EQ(state.position[slot], 10);
            EXPECT_EQ(state.previous_position[slot], 0);
        }
        // Start-up fills slots 0 to 4 with 10, and slot 5 must keep its 0.
        EXPECT_EQ(state.position[5], 0);
        EXPECT_EQ(state.money[0], 0);
        for (int p = 1; p <= 4; ++p) EXPECT_EQ(state.money[p], 500);

        // How many numbers the wait drew: one per pass, at least one.
        RandomGenerator r = reference;
        // Counts the reference numbers that come before the one drawn after start-up. If the wait
        // drew one, the first number differs, drawn becomes 1 and the second number matches. Exact
        // comparison works because equal seeds give equal sequences; the cap ends the search when
        // no match turns up.
        int drawn = 0;
        while (drawn < 1000 && r.next() != after) ++drawn;
        if (delay_ms < 0)
            EXPECT_EQ(drawn, 1);
        else
            EXPECT_GT(drawn, 10);
    }
}

TEST(Title, AnyKeyOnlyLeavesTheTitle) {
    // F1 and F2 leave the title as their characters; F6 leaves it on "G" and
    // its other nine characters reach the menu, which ignores them. In each
    // case the menu then waits for a key of its own.
    const KeyEvent keys[] = {key::character('x'), key::enter,       key::function(1),
                             key::function(2),    key::function(6), KeyEvent{0, scan::up}};
    // A title key passed on to the menu would show up here: F1 would open the instructions and F2
    // would ask for the number of players. The menu is therefore watched for 200 ms before Esc is
    // sent.
    for (const KeyEvent& title_key : keys) {
        SCOPED_TRACE(testing::Message() << "scan code " << int{title_key.scan_code});
        HeadlessHost host;
        host.when_shows(23, "Premi un tasto per iniziare.", title_key)
            .when(shows_menu, no_keys)
            .after_ms(200, no_keys,
                      [](HeadlessHost& h) {
                          EXPECT_TRUE(shows_menu(h)) << h.dump();
                          EXPECT_FALSE(h.editing_line()) << h.dump();
                      })
            .after_ms(0, key::escape);
        const RunResult result = host.run();
        EXPECT_TRUE(result.returned);
        EXPECT_TRUE(completed(result));
        EXPECT_TRUE(host.output().bells.empty());
    }
}

TEST(Title, BreakKeyBeepsAndTheTitleStays) {
    HeadlessHost host;
    // The copy holds whole cells, so a change of colour alone would also be noticed.
    std::vector<Cell> before;
    host.when_shows(23, "Premi un tasto per iniziare.", no_keys,
                    [&](HeadlessHost& h) { before = h.console().text().cells(); })
        .after_ms(10, key::ctrl_break)
        .after_ms(100, no_keys,
                  [&](HeadlessHost& h) {
                      EXPECT_EQ(h.output().bells.size(), 1u);
                      EXPECT_TRUE(h.console().text().cells() == before) << h.dump();
                  })
        .after_ms(0, key::character(' '))
        .when(shows_menu, {key::escape});
    const RunResult result = host.run();
    EXPECT_TRUE(result.returned);
    EXPECT_TRUE(completed(result));
    // The count is still 1 after the space and the Esc, so neither of those keys made a sound.
    EXPECT_EQ(host.output().bells.size(), 1u);
}

// Takes the part of the sound line that follows its label, since this is the only text on the menu
// that varies. A row without a case keeps an empty segment list and must be blank in menu_back.
void expect_menu_screen(HeadlessHost& host, const char* sound_state) {
    SCOPED_TRACE(host.dump());
    const std::uint8_t title = text_attribute(26, 4);
    const std::string title_line = " $ \x13 $  K A V A L O R I U M  $ \x13 $ ";
    // With 35 characters from column 25, the title line reaches column 59. The check guards the
    // hand-written string, and its failure leaves this function but not the test.
    ASSERT_EQ(title_line.size(), 35u);
    for (int row = 1; row <= 25; ++row) {
        std::vector<Segment> segments;
        switch (row) {
            case 5:
                segments = {{25, title_line, title}};
                break;
            case 10:
                segments = {{15, "Premi:", green_on_red}};
                break;
            // Key name and description are separate segments because their colours differ. They
            // adjoin without a gap: F1 takes columns 8 and 9, and the description starts at 10.
            case 14:
                segments = {{8, "F1", green_on_brown},
                            {10, "   > per le istruzioni.", green_on_red}};
                break;
            case 16:
                segments = {{8, "F2", green_on_brown}, {10, "   > per giocare.", green_on_red}};
                break;
            case 18:
                segments = {{7, "Esc", green_on_brown}, {10, "   > per uscire.", green_on_red}};
                break;
            case 22:
                segments = {{7, "S", green_on_brown},
                            {8, "   > (dis)abilita il suono.", green_on_red}};
                break;
            case 23:
                // The label takes columns 7 to 11, so the state text starts at 12.
                segments = {{7, "Suono", green_on_brown}, {12, sound_state, green_on_red}};
                break;
            default:
                break;
        }
        EXPECT_EQ(host.row_differs(row, segments, menu_back), "");
    }
}

TEST(Menu, ScreenCellByCellAndTheSoundSwitch) {
    // Both texts have 15 characters. The spaces after the shorter word matter: they must have
    // replaced the end of the longer one when the sound is switched back on.
    const char* on = "   > attivo.   ";
    const char* off = "   > disattivo.";
    HeadlessHost host;
    script::leave_title(host);
    // The sound is on at first. S turns it off, s turns it on again, and the three keys SsS go
    // off, on, off, which is why the last check expects it to be off.
    host.when(shows_menu, no_keys, [&](HeadlessHost& h) { expect_menu_screen(h, on); })
        // The sound line shows the new state from the pass after the key.
        .after_ms(10, key::character('S'))
        .after_ms(12, no_keys, [&](HeadlessHost& h) { expect_menu_screen(h, off); })
        .after_ms(10, key::character('s'))
        .after_ms(12, no_keys, [&](HeadlessHost& h) { expect_menu_screen(h, on); })
        .after_ms(10, key::typed("SsS"))
        .after_ms(20, no_keys, [&](HeadlessHost& h) { expect_menu_screen(h, off); })
        .after_ms(10, key::escape);
    const RunResult result = host.run();
    EXPECT_TRUE(result.returned);
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(completed(result));
    EXPECT_FALSE(result.hit_time_limit);
}

TEST(Menu, OtherKeysAreIgnoredSilently) {
    // F3, an arrow, Alt+X, F10 and F6 (which types "GOTO 22222"): none is a
    // menu key, so the menu stays as it is and nothing sounds.
    HeadlessHost host;
    std::vector<Cell> before;
    script::leave_title(host);
    // The picture is copied before the keys are sent. The later comparison includes the sound
    // line, so a switch of the sound would be seen as well.
    host.when(shows_menu, no_keys, [&](HeadlessHost& h) { before = h.console().text().cells(); })
        .after_ms(10, {key::function(3), KeyEvent{0, scan::up}, KeyEvent{0, 45, shift::alt},
                       key::function(10), key::function(6), key::character('x')})
        .after_ms(100, no_keys,
                  [&](HeadlessHost& h) {
                      EXPECT_TRUE(h.console().text().cells() == before) << h.dump();
                      EXPECT_FALSE(h.editing_line());
                  })
        .after_ms(0, key::escape);
    const RunResult result = host.run();
    EXPECT_TRUE(result.returned);
    EXPECT_TRUE(completed(result));
    EXPECT_TRUE(host.output().bells.empty());
}

TEST(Menu, KeysAreKnownByTheirCharacters) {
    // Ctrl+Z gives character 26 like F1; any key giving 175 starts a game like F2.
    HeadlessHost host;
    script::leave_title(host);
    // The 26 comes with the scan code of another key, and the 175 further down with scan code 0,
    // so neither could be recognised by its scan code.
    host.when(shows_menu, {KeyEvent{26, 44, shift::ctrl}})
        .when(shows_instructions, {key::character(' ')})
        .when(shows_menu, {KeyEvent{175, 0}})
        .when_editing(
            no_keys,
            [](HeadlessHost& h) {
                EXPECT_TRUE(h.shows(10, "Quanti giocatori (1-4)? ", 14)) << h.dump();
            },
            10)
        .after_ms(0, key::ctrl_c);
    const RunResult result = host.run();
    // Ctrl+C while a line is being edited ends the program with status 0, whereas Esc in the menu
    // makes the run return.
    EXPECT_TRUE(result.ended);
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(completed(result));
}

// Checks the page row by row, with blank rows in the page colour and the body text in its own. It
// changes nothing, so one script can call it twice to show that a key left the page as it was.
void expect_instructions_page(HeadlessHost& host) {
    SCOPED_TRACE(host.dump());
    const std::uint8_t page = text_attribute(11, 4);
    const std::uint8_t text = green_on_red;
    // The entry for screen row n is at index n - 1, and an empty entry is a blank row. Spaces at
    // the end of a text are part of the expectation: those cells carry the text attribute, while
    // the rest of a row carries the page attribute. Trimming them would make the comparison fail.
    const std::vector<std::vector<Segment>> rows = {
        {},
        {},
        {},
        {{17, "K A V A L O R I U M  -  I S T R U Z I O N I", page}},
        {},
        {},
        {},
        {{13, "Benvenuti alla corsa   dei  cavalli  che vi far\xA0   tremare", text}},
        {{1, "     fino all'ultimo !", text}},
        {{1, "           A questa divertente simulazione possono partecipare da  1 a 4        ",
          text}},
        {{1, "     giocatori.Inizialmente il capitale a vostra disposizione sar\xA0 di           ",
          text}},
        {{1, "     500 $.Cercate di investirli bene !", text}},
        {{1, "           All'inizio vorrei sapere quanti giocatori intendono parteci-         ",
          text}},
        {{1, "     pare e,successivamente,su che cavallo intendono puntare e quanto           ",
          text}},
        {{1, "     rischiano su di lui.", text}},
        {{1, "           Rispondete al mio quiz e poi..... armatevi di binocolo e             ",
          text}},
        {{1, "     seguite la corsa  !!!", text}},
        {},
        {},
        {{1, "        N.B.: Per interrompere il gioco premi '0' in un input numerico.",
          text_attribute(14, 4)}},
        {},
        {},
        {{27, "Premi un tasto per continuare.", text_attribute(14, 2)}},
        {},
        {},
    };
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(host.row_differs(row, rows[row - 1], page), "");
}

TEST(Menu, InstructionsPageAndBackToACompleteMenu) {
    HeadlessHost host;
    // The first menu is kept as the model for the second. The page in between uses other colours
    // and rows, so equality shows that the menu repaints the whole screen on the way back.
    std::vector<Cell> menu;
    script::leave_title(host);
    host.when(shows_menu, no_keys, [&](HeadlessHost& h) { menu = h.console().text().cells(); })
        .after_ms(10, key::function(1))
        .when(shows_instructions, no_keys, expect_instructions_page)
        // The break key beeps on this page too and changes nothing.
        .after_ms(10, key::ctrl_break)
        .after_ms(100, no_keys, expect_instructions_page)
        .after_ms(0, key::character('q'))
        .when(shows_menu, no_keys,
              [&](HeadlessHost& h) { EXPECT_TRUE(h.console().text().cells() == menu) << h.dump(); })
        // And in the menu.
        .after_ms(10, key::ctrl_break)
        .after_ms(
            100, no_keys,
            [&](HeadlessHost& h) { EXPECT_TRUE(h.console().text().cells() == menu) << h.dump(); })
        .after_ms(0, key::escape);
    const RunResult result = host.run();
    EXPECT_TRUE(result.returned);
    EXPECT_TRUE(completed(result));
    // One bell belongs to the break key on the page and one to the break key in the menu; F1, q
    // and Esc must stay silent.
    EXPECT_EQ(host.output().bells.size(), 2u);
}

}  // namespace
}  // namespace kav
