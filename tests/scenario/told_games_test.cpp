// Whole games as a screen reader tells them, for one and four players, with
// the sound on and off, with a refused stake of the last player (which on
// the bottom row scrolls the screen) and with two players ruined in one
// race: every line in the order it appeared, none twice in a row, none cut
// short, and every amount of money on the line of its owner.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "host/common/screen_reader.hpp"
#include "race_fixture.hpp"

namespace kav {
namespace {

using test::no_keys;

/// The winner of a game's first race. The race draws on from where the
/// title screen left the generator, which the script's moment to leave the
/// title alone decides: the same in every game below, whatever is bet.
int first_race_winner() {
    HeadlessHost host;
    int winner = 0;
    script::leave_title(host);
    script::start_game(host, {"ANNA"});
    script::place_bets(host, {{1, 10}});
    host.when_shows(13, "Ha vinto", no_keys, [&winner](HeadlessHost& h) {
        for (int horse = 1; horse <= 5; ++horse)
            if (h.shows(13, horse_table[horse - 1], 21)) winner = horse;
    });
    // It ends at the time limit, in the next round.
    (void)host.run(5 * 60 * 1000);
    return winner;
}

/// Reads the pictures as a host that draws at its own pace does: of the
/// pictures the game publishes between two of its waits only the last, the
/// lines cut at "\n".
class Listener {
  public:
    explicit Listener(HeadlessHost& host) : host_(host) {
        host.output().on_screen_changed = [this] {
            // The host's own hand-back is set once the run has begun: the
            // latest picture is heard at each, before the script goes on.
            if (!hooked_) {
                hooked_ = true;
                host_.clock().on_sleep =
                    [this, script = std::move(host_.clock().on_sleep)](Micros deadline) {
                        if (waiting_) hear(latest_);
                        waiting_ = false;
                        script(deadline);
                    };
            }
            latest_ = host_.console().snapshot();
            waiting_ = true;
        };
    }
    /// Everything told, once the game has ended.
    const std::vector<std::string>& lines() {
        if (waiting_) hear(latest_);
        waiting_ = false;
        if (!pending_.empty()) lines_.push_back(pending_ + " (open)");
        pending_.clear();
        return lines_;
    }

  private:
    void hear(const Snapshot& snapshot) {
        pending_ += reader_.read(snapshot);
        for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
            lines_.push_back(pending_.substr(0, end));
            pending_.erase(0, end + 1);
        }
    }

    HeadlessHost& host_;
    host::ScreenReader reader_;
    Snapshot latest_;
    bool hooked_ = false;
    bool waiting_ = false;
    std::string pending_;
    std::vector<std::string> lines_;
};

enum class Trouble { refused_stake, two_ruined };

struct Case {
    int players;
    bool sound;
    Trouble trouble;
};

std::string case_name(const Case& c) {
    return std::to_string(c.players) + (c.players == 1 ? " player" : " players") +
           (c.sound ? ", sound on, " : ", sound off, ") +
           (c.trouble == Trouble::refused_stake ? "a refused stake" : "ruin");
}

/// A horse in a question: "Catorcione ?", "Speedy Gonzale?".
std::string horse_in_question(int horse) {
    return host::ScreenReader::row_words(horse_table[horse - 1] + "?");
}

std::string horse_name(int horse) {
    return host::ScreenReader::row_words(horse_table[horse - 1]);
}

struct Player {
    std::string name;
    int horse;
    int stake;
    int money;  // after the first race
};

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

TEST(ToldGames, EveryGameIsToldOnceInOrderWithEachAmountOnItsOwnersLine) {
    const int winner = first_race_winner();
    ASSERT_TRUE(winner >= 1 && winner <= 5);
    std::vector<int> losers;
    for (int horse = 1; horse <= 5; ++horse)
        if (horse != winner) losers.push_back(horse);

    const Case cases[] = {
        {1, true, Trouble::refused_stake}, {1, false, Trouble::refused_stake},
        {1, true, Trouble::two_ruined},    {1, false, Trouble::two_ruined},
        {4, true, Trouble::refused_stake}, {4, false, Trouble::refused_stake},
        {4, true, Trouble::two_ruined},    {4, false, Trouble::two_ruined},
    };
    // Two names of one length, so that the second ruin line differs from
    // the first only in its first word.
    const char* names[] = {"ANNA", "DINO", "CARLA", "BRUNO"};
    for (const Case& c : cases) {
        SCOPED_TRACE(case_name(c));
        const bool ruin = c.trouble == Trouble::two_ruined;
        // With a ruin the first two (or the one) stake everything on a horse
        // that loses, the others a little on the winner; else each backs a
        // horse of their number, and the last player's first stake is more
        // than they have.
        std::vector<Player> players;
        for (int p = 1; p <= c.players; ++p) {
            Player player{names[p - 1], p, 10 * p, 0};
            if (ruin) {
                player.horse = p <= 2 ? losers[static_cast<std::size_t>(p - 1)] : winner;
                player.stake = p <= 2 ? 500 : 10;
            }
            player.money = 500 - player.stake + (player.horse == winner ? 6 * player.stake : 0);
            players.push_back(player);
        }
        std::vector<Player> left;
        for (const Player& player : players)
            if (player.money > 0) left.push_back(player);

        HeadlessHost host;
        Listener listener(host);
        const int n = c.players;
        script::leave_title(host);
        if (!c.sound)
            host.when_shows(16, "F2", key::character('s'), {}, 8)
                .when_shows(23, "disattivo", key::function(2));
        else
            host.when_shows(16, "F2", key::function(2), {}, 8);
        host.when_editing(key::line(std::to_string(n)), {}, 10);
        for (int p = 1; p <= n; ++p) host.when_editing(key::line(names[p - 1]), {}, 11 + p);
        for (int p = 1; p <= n; ++p)
            host.when_editing(key::line(std::to_string(players[p - 1].horse)), {}, 16 + p);
        for (int p = 1; p <= n; ++p) {
            if (p == n && !ruin) host.when_editing(key::line("9999"), {}, 16 + n + p);
            host.when_editing(key::line(std::to_string(players[p - 1].stake)), {},
                              std::min(16 + n + p, 24));
        }
        host.when_shows(14, "I cavalli sono sulla linea di partenza.", key::character(' '));
        if (left.empty()) {
            host.when_shows(15, "DATEVI ALL'EPICA", no_keys).after_ms(2000, key::character(' '));
        } else {
            // The next round, a 0, the standings and a key once they await it.
            host.when([](HeadlessHost& h) { return h.editing_line() && h.shows(17, ",su che"); },
                      key::line("0"))
                .when_shows(7, "Z E C C H I N O X", no_keys)
                .after_ms(15000, key::character(' '));
        }
        host.when_shows(16, "F2", key::escape, {}, 8);
        const RunResult result = host.run();
        ASSERT_TRUE(completed(result)) << host.dump();
        const std::vector<std::string>& lines = listener.lines();
        const std::string all = joined(lines);

        // What must be told, in this order (other lines may come between).
        std::vector<std::string> told = {"KAVALORIUM"};
        if (!c.sound) told.push_back("Suono > disattivo.");
        told.push_back("Quanti giocatori (1-4)? " + std::to_string(n));
        for (int p = 1; p <= n; ++p)
            told.push_back("COME TI CHIAMI GIOC. " + std::to_string(p) + " ? " + names[p - 1]);
        const auto betting_screen = [&](const std::vector<Player>& in_play, bool first) {
            for (const Player& player : in_play)
                told.push_back(player.name + " $ " + std::to_string(first ? 500 : player.money));
            told.push_back("LISTA CAVALLI");
            for (int horse = 1; horse <= 5; ++horse)
                told.push_back(std::to_string(horse) + " . " + horse_name(horse));
        };
        betting_screen(players, true);
        for (const Player& player : players)
            told.push_back(player.name + ",su che cavallo punti (batti il numero)? " +
                           std::to_string(player.horse));
        for (const Player& player : players) {
            const std::string question =
                player.name + ",quanto punti su " + horse_in_question(player.horse) + " ";
            if (&player == &players.back() && !ruin) told.push_back(question + "9999");
            told.push_back(question + std::to_string(player.stake));
        }
        const std::vector<std::string> race = {"I cavalli sono sulla linea di partenza.",
                                               "Premi un tasto per farli partire.", "Pronti ...",
                                               "Via !!!!!!"};
        told.insert(told.end(), race.begin(), race.end());
        told.push_back("Arrivo: primo il " + std::to_string(winner) + " " + horse_name(winner));
        told.push_back("Ha vinto " + horse_name(winner));
        std::string payout;
        for (const Player& player : players) {
            if (player.horse != winner) continue;
            if (!payout.empty()) payout += ", ";
            payout += player.name + " vince " + std::to_string(6 * player.stake) + " $";
        }
        if (payout.empty())
            payout = "Nessuno ha puntato sul " + std::to_string(winner) + " " + horse_name(winner);
        told.push_back(payout);
        if (ruin) {
            for (int p = 1; p <= std::min(n, 2); ++p) {
                told.push_back(std::string(names[p - 1]) + ",sei al verde !!!!!!");
                if (p == 1) {
                    told.push_back("Mi dispiace per te, ma i cavalli non sono il tuo forte.");
                    told.push_back("Tornatene pure a casa.");
                }
            }
        }
        if (left.empty()) {
            told.push_back("ECCEZIONALE ! SIETE TUTTI IN ROSSO !!");
            told.push_back("Questa volta vi e' andata male , eh ?!");
            told.push_back("Non vi posso dire di darvi all'ippica, e allora:DATEVI ALL'EPICA !!!");
        } else {
            betting_screen(left, false);
            told.push_back(left[0].name + ",su che cavallo punti (batti il numero)? 0");
            told.push_back("ZECCHINOX");
            for (const Player& player : left)
                told.push_back(player.name + " ha " + std::to_string(player.money) + " $");
        }
        told.push_back("Premi un tasto per continuare.");
        told.push_back("KAVALORIUM");

        std::size_t at = 0;
        for (const std::string& line : told) {
            const auto found = std::find(lines.begin() + static_cast<long>(at), lines.end(), line);
            ASSERT_NE(found, lines.end()) << "\"" << line << "\" not after line " << at << ":\n"
                                          << all;
            at = static_cast<std::size_t>(found - lines.begin()) + 1;
        }
        // The wait for a key is said right after the last of what shows.
        const auto awaited =
            std::find(lines.begin(), lines.end(), "Premi un tasto per continuare.");
        ASSERT_NE(awaited, lines.begin());
        EXPECT_EQ(*(awaited - 1), told[told.size() - 3]) << all;
        // The betting screen once a round, the scrolled one not again.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "LISTA CAVALLI"), left.empty() ? 1 : 2)
            << all;

        const std::regex money(R"(\d+ ?\$|\$ ?\d+)");
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string& line = lines[i];
            if (i > 0) {
                EXPECT_NE(line, lines[i - 1]) << "line " << i << " twice:\n" << all;
            }
            EXPECT_EQ(line.find("  "), std::string::npos) << line;
            EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
            // A line that starts with a player's name and a comma is a
            // question or a ruin, and whole: one of those above.
            for (const char* name : names)
                if (line.rfind(std::string(name) + ",", 0) == 0) {
                    EXPECT_NE(std::find(told.begin(), told.end(), line), told.end())
                        << "cut short: " << line << "\n"
                        << all;
                }
            // Each amount on the line (or the part of it between commas) of
            // the one player it belongs to.
            std::size_t from = 0;
            while (from <= line.size()) {
                const std::size_t comma = std::min(line.find(", ", from), line.size());
                const std::string clause = line.substr(from, comma - from);
                from = comma + 2;
                if (!std::regex_search(clause, money)) continue;
                const auto owners = std::count_if(
                    std::begin(names), std::end(names),
                    [&](const char* name) { return clause.find(name) != std::string::npos; });
                EXPECT_EQ(owners, 1) << "whose money? " << line << "\n" << all;
            }
        }
    }
}

}  // namespace
}  // namespace kav
