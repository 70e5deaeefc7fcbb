// A whole game as a screen reader tells it: the text of every screen once,
// the race in words, nothing said twice in a row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/race_lines.hpp"
#include "host/common/screen_reader.hpp"
#include "race_fixture.hpp"

namespace kav {
namespace {

using test::no_keys;

/// The lines read, each with the virtual time its picture was published.
struct Told {
    std::vector<std::string> lines;
    std::vector<std::int64_t> at_ms;

    int count(const std::string& line) const {
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }
    /// Where `line` is, from `from` on; lines.size() when it is not.
    std::size_t find(const std::string& line, std::size_t from = 0) const {
        return static_cast<std::size_t>(
            std::find(lines.begin() + static_cast<long>(std::min(from, lines.size())), lines.end(),
                      line) -
            lines.begin());
    }
    std::string all() const {
        std::string text;
        for (const std::string& line : lines) text += line + "\n";
        return text;
    }
};

/// Reads every picture the game publishes, as the terminal's screen-reader
/// mode and the page's live region do.
void read_every_picture(HeadlessHost& host, host::ScreenReader& reader, Told& told,
                        std::string& pending) {
    host.output().on_screen_changed = [&host, &reader, &told, &pending] {
        pending += reader.read(host.console().snapshot());
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            told.lines.push_back(pending.substr(0, end));
            told.at_ms.push_back(host.elapsed_ms());
            pending.erase(0, end + 1);
        }
    };
}

bool horse_question(HeadlessHost& h, int p) {
    return h.editing_line() && h.console().text().row() == 16 + p &&
           h.shows(16 + p, ",su che cavallo punti (batti il numero)");
}

TEST(ToldGame, EveryScreenOnceTheRaceInWordsNoLineTwiceInARow) {
    HeadlessHost host;
    host::ScreenReader reader;
    Told told;
    std::string pending;
    read_every_picture(host, reader, told, pending);

    script::leave_title(host);
    host.when_shows(16, "F2", key::function(1), {}, 8)
        .when_shows(23, "Premi un tasto per continuare.", key::character(' '));
    script::start_game(host, {"ANNA", "BOB"});
    script::place_bets(host, {{1, 100}, {2, 50}});
    // Round two: a horse that does not run is refused and asked again.
    host.when([](HeadlessHost& h) { return horse_question(h, 1); }, key::line("9"))
        .when([](HeadlessHost& h) { return horse_question(h, 1) && !h.shows(17, "9"); },
              key::line("3"))
        .when_editing(key::line("4"), {}, 18)
        .when_editing(key::line("10"), {}, 19)
        .when_editing(key::line("20"), {}, 20)
        .when_shows(14, "I cavalli sono sulla linea di partenza.", key::character(' '));
    // Round three: a 0 ends the game; the standings, then the menu, then Esc.
    host.when([](HeadlessHost& h) { return horse_question(h, 1); }, key::line("0"))
        .when_shows(7, "Z E C C H I N O X", no_keys)
        .after_ms(4000, key::character(' '))
        .when_shows(16, "F2", key::escape, {}, 8);
    const RunResult result = host.run();
    ASSERT_TRUE(completed(result)) << host.dump();
    ASSERT_EQ(pending, "") << told.all();
    const std::string all = told.all();
    if (std::getenv("KAV_TOLD_TIMES"))
        for (std::size_t i = 0; i < told.lines.size(); ++i)
            std::printf("%lld\t%s\n", static_cast<long long>(told.at_ms[i]), told.lines[i].c_str());

    for (std::size_t i = 1; i < told.lines.size(); ++i)
        EXPECT_NE(told.lines[i], told.lines[i - 1]) << "line " << i << " twice:\n" << all;
    for (const std::string& line : told.lines) {
        EXPECT_EQ(line.find("  "), std::string::npos) << line;
        for (const char c : line) EXPECT_NE(static_cast<unsigned char>(c), 0x1B) << line;
    }

    // Each screen's text once each time it shows (the menu three times: at
    // the start, after the instructions, after the game), banners as words.
    const struct {
        const char* line;
        int times;
    } screens[] = {
        {"Un gioco scritto dagli autori di Kavalorium", 1},
        {"Premi un tasto per iniziare.", 1},
        {"KAVALORIUM", 3},
        {"F2 > per giocare.", 3},
        {"KAVALORIUM - ISTRUZIONI", 1},
        // The instructions' wrapped text, a sentence a line, words whole.
        {"Benvenuti alla corsa dei cavalli che vi fará tremare fino all'ultimo !", 1},
        {"A questa divertente simulazione possono partecipare da 1 a 4 giocatori.", 1},
        {"Inizialmente il capitale a vostra disposizione sará di 500 $.", 1},
        {"All'inizio vorrei sapere quanti giocatori intendono partecipare e,successivamente,su "
         "che cavallo intendono puntare e quanto rischiano su di lui.",
         1},
        {"Quanti giocatori (1-4)? 2", 1},
        {"COME TI CHIAMI GIOC. 1 ? ANNA", 1},
        {"COME TI CHIAMI GIOC. 2 ? BOB", 1},
        {"LISTA CAVALLI", 3},
        {"1 . Furia d' oro", 3},
        {"ANNA,quanto punti su Furia d' oro ? 100", 1},
        {"ZECCHINOX", 1},
        {"ANNA ha 390 $", 1},
        {"BOB ha 430 $", 1},
    };
    for (const auto& screen : screens)
        EXPECT_EQ(told.count(screen.line), screen.times) << screen.line << "\n" << all;
    // The refused answer, then the question again with the right one.
    const std::size_t refused = told.find("ANNA,su che cavallo punti (batti il numero)? 9");
    ASSERT_LT(refused + 1, told.lines.size()) << all;
    EXPECT_EQ(told.lines[refused + 1], "ANNA,su che cavallo punti (batti il numero)? 3") << all;

    // Each race: the start's texts, at least one lead line, never two within
    // a second, and the finish, then the winner's name and the payout.
    std::size_t from = 0;
    for (int race = 1; race <= 2; ++race) {
        const std::size_t ready = told.find("Pronti ...", from);
        ASSERT_LT(ready, told.lines.size()) << "race " << race << "\n" << all;
        EXPECT_EQ(told.lines[ready + 1], "Via !!!!!!") << all;
        std::size_t i = ready + 2;
        std::int64_t last_lead = -1000;
        int leads = 0;
        const auto lead = [](const std::string& line) {
            return line.rfind("In testa il ", 0) == 0 ||
                   line.find(" ancora il ") != std::string::npos;
        };
        for (; i < told.lines.size() && lead(told.lines[i]); ++i) {
            EXPECT_GE(told.at_ms[i] - last_lead, 1000) << "line " << i << "\n" << all;
            last_lead = told.at_ms[i];
            ++leads;
        }
        EXPECT_GE(leads, 1) << all;
        ASSERT_LT(i + 2, told.lines.size()) << all;
        ASSERT_EQ(told.lines[i].rfind("Arrivo: primo il ", 0), 0u) << all;
        const int winner = std::stoi(told.lines[i].substr(17));
        ASSERT_TRUE(winner >= 1 && winner <= 5) << all;
        const std::string name = host::ScreenReader::row_words(horse_table[winner - 1]);
        EXPECT_EQ(told.lines[i], "Arrivo: primo il " + std::to_string(winner) + " " + name);
        EXPECT_EQ(told.lines[i + 1], "Ha vinto " + name) << all;
        const std::vector<int> backed = race == 1 ? std::vector<int>{1, 2} : std::vector<int>{3, 4};
        const std::string payout =
            winner == backed[0]   ? "ANNA vince " + std::to_string(race == 1 ? 600 : 60) + " $"
            : winner == backed[1] ? "BOB vince " + std::to_string(race == 1 ? 300 : 120) + " $"
                                  : "Nessuno ha puntato sul " + std::to_string(winner) + " " + name;
        EXPECT_EQ(told.lines[i + 2], payout) << all;
        from = i + 3;
    }
}

}  // namespace
}  // namespace kav
