// The key line that Ctrl+T switches on in an answer stays on row 25 through
// every later screen of the game, and none of them trips over it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/headless_host.hpp"

namespace kav {
namespace {

const std::vector<KeyEvent> no_keys;

/// Row 25 as the key line shows the game's soft keys (F1, F2, F6).
std::string key_line(int width) {
    const std::string labels[] = {"1\x1a", "2\xaf", "3", "4", "5", "6GOTO 2", "7", "8", "9", "10"};
    std::string row;
    for (int key = 0; key < width / 8; ++key) {
        std::string label = labels[key];
        label.resize(8, ' ');
        row += label;
    }
    return row;
}

/// Row 25 is the key line in reverse colours, with the labels on the text
/// screens.
void expect_key_line(HeadlessHost& h, const std::string& where) {
    SCOPED_TRACE(where);
    const int width = h.console().text().width();
    ASSERT_TRUE(h.console().text().key_line_on());
    if (!h.console().in_graphics_mode()) {
        EXPECT_EQ(h.row_text(25), key_line(width)) << h.dump();
    }
    for (int column = 1; column <= width; ++column)
        ASSERT_EQ(h.attribute(25, column), 0x70) << "column " << column << "\n" << h.dump();
}

bool result_shown(HeadlessHost& h) {
    return !h.console().in_graphics_mode() && h.shows(13, "Ha vinto ", 12);
}

TEST(KeyLine, SwitchedOnAtTheFirstAnswerItStaysThroughAWholeGame) {
    HeadlessHost host;
    std::vector<std::string> screens_seen;
    const auto seen = [&](HeadlessHost& h, const std::string& screen) {
        screens_seen.push_back(screen);
        expect_key_line(h, screen);
    };

    host.when_shows(23, "Premi un tasto per iniziare.", key::character(' '))
        .when_shows(16, "F2", key::function(2), {}, 8);
    // Ctrl+T in the first answer. Four players, so that the last stake
    // question stands on row 24 and its Enter scrolls the text window.
    std::vector<KeyEvent> count = {KeyEvent{20, 20, shift::ctrl}};
    for (const KeyEvent& k : key::line("4")) count.push_back(k);
    host.when_editing(count, {}, 10);
    const char* names[] = {"ANNA", "BEA", "CARLO", "DORA"};
    for (int p = 1; p <= 4; ++p) host.when_editing(key::line(names[p - 1]), {}, 11 + p);
    host.check([&](HeadlessHost& h) { seen(h, "registration"); });
    // Everyone backs horse 1 with all their money: either all are ruined,
    // or all win and stop the next round with a 0.
    for (int p = 1; p <= 4; ++p) host.when_editing(key::line("1"), {}, 16 + p);
    for (int p = 1; p <= 4; ++p) host.when_editing(key::line("500"), {}, 20 + p);
    host.when_shows(14, "I cavalli sono sulla linea di partenza.", no_keys, [&](HeadlessHost& h) {
        EXPECT_TRUE(h.shows(1, "ANNA $ 500 ", 1)) << h.dump();  // scrolled once
        seen(h, "start prompt");
        h.after_ms(100, key::character('g'))
            .when([](HeadlessHost& h) { return h.console().in_graphics_mode(); }, no_keys,
                  [&](HeadlessHost& h) { seen(h, "race"); })
            .when(result_shown, no_keys, [&](HeadlessHost& h) {
                seen(h, "result");
                const bool won = h.shows(13, "Furia d' oro", 21);
                if (won) {
                    h.when_editing(
                         no_keys, [&](HeadlessHost& h) { seen(h, "betting"); }, 17)
                        .after_ms(0, key::line("0"))
                        .when_shows(7, "Z E C C H I N O X", no_keys,
                                    [&](HeadlessHost& h) { seen(h, "standings"); });
                } else {
                    h.when_shows(15, "DORA,sei", no_keys, [&](HeadlessHost& h) { seen(h, "ruin"); })
                        .when_shows(15, "DATEVI ALL'EPICA !!! ", no_keys,
                                    [&](HeadlessHost& h) { seen(h, "game over"); })
                        .after_ms(200, key::enter);
                }
                h.when_shows(23, "Suono   > attivo.   ", no_keys, [&](HeadlessHost& h) {
                     EXPECT_TRUE(h.shows(16, "F2   > per giocare.", 8)) << h.dump();
                     seen(h, "menu");
                 }).after_ms(100, key::escape);
            });
    });

    const RunResult result = host.run();
    EXPECT_TRUE(result.returned) << result.message << "\n" << host.dump();
    EXPECT_TRUE(completed(result)) << host.dump();
    EXPECT_EQ(screens_seen.size(), 7u);
}

}  // namespace
}  // namespace kav
