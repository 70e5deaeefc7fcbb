#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "race_fixture.hpp"
#include "support/heap_in_use.hpp"

namespace kav {
namespace {

using test::heap_in_use;
using test::no_keys;

bool betting_question_waits(HeadlessHost& h) {
    return !h.console().in_graphics_mode() && h.console().text().width() == 80 &&
           h.editing_line() && h.shows(17, ",su che cavallo punti (batti il numero)") &&
           !h.shows(18, "quanto punti");
}

/// One player, ANNA, who stakes everything on horse 1 every round until she
/// is ruined, or stops the game with a 0 once her money is more than a stake
/// can hold. The script grows as the game goes, since nobody knows in
/// advance how many races she wins.
class Player {
  public:
    /// `games` games in a row; `sound_off`: switches the sound off in the
    /// first menu; `check_screens`: checks each screen at its key moments.
    Player(HeadlessHost& host, int games, bool sound_off, bool check_screens)
        : host_(host), games_left_(games), sound_off_(sound_off), check_screens_(check_screens) {
        // Room for every record up front, so that keeping them does not
        // show as heap growth.
        menu_stack.reserve(static_cast<std::size_t>(games) + 1);
        menu_heap.reserve(static_cast<std::size_t>(games) + 1);
    }

    void start() {
        host_.when_shows(23, "Premi un tasto per iniziare.", no_keys, [this](HeadlessHost& h) {
            if (check_screens_) {
                EXPECT_EQ(h.text_at(23, 27, 28), "Premi un tasto per iniziare.");
            }
            h.after_ms(200, key::character('x'), [this](HeadlessHost& h) { at_menu(h); });
        });
    }

    /// The stack address and heap use at each return to the menu.
    std::vector<std::uintptr_t> menu_stack;
    std::vector<std::size_t> menu_heap;
    int games_played = 0;
    int races_run = 0;
    int races_won = 0;
    int games_stopped = 0;
    int games_over = 0;
    /// Leaves at the first menu after a game over.
    bool until_game_over = false;

  private:
    void at_menu(HeadlessHost& host) {
        host.when_shows(16, "F2   > per giocare.", no_keys, [this](HeadlessHost& h) {
            if (sound_off_) {
                sound_off_ = false;
                h.after_ms(50, key::character('s'))
                    .when_shows(23, "Suono   > disattivo.", no_keys,
                                [this](HeadlessHost& h) { at_menu(h); });
                return;
            }
            int marker = 0;
            menu_stack.push_back(reinterpret_cast<std::uintptr_t>(&marker));
            menu_heap.push_back(heap_in_use());
            if (check_screens_) {
                EXPECT_EQ(h.console().text().width(), 80);
                EXPECT_TRUE(h.shows(5, " $  K A V A L O R I U M  $ ", 29)) << h.dump();
            }
            if (games_left_ == 0 || (until_game_over && games_over > 0)) {
                h.after_ms(50, key::escape);
                return;
            }
            --games_left_;
            h.after_ms(50, key::function(2), [this](HeadlessHost& h) { register_anna(h); });
        });
    }

    void register_anna(HeadlessHost& host) {
        host.when_shows(10, "Quanti giocatori (1-4)? ", key::line("1"))
            .when_shows(12, "COME TI CHIAMI GIOC.  1 ? ", key::line("ANNA"),
                        [this](HeadlessHost& h) { next_round(h, 500); });
    }

    void next_round(HeadlessHost& host, int money) {
        const std::string money_text = std::to_string(money);
        if (money > 32767) {
            // More than one stake can hold: she stops the game with a 0 and
            // sees the standings.
            host.when(betting_question_waits, key::line("0"), [this, money_text](HeadlessHost& h) {
                h.when_shows(
                    19, "\xB3 " + money_text + "$ \xB3", no_keys,
                    [this](HeadlessHost& h) {
                        if (check_screens_) {
                            EXPECT_TRUE(h.shows(7, "Z E C C H I N O X", 33)) << h.dump();
                            EXPECT_TRUE(h.shows(23, "ANNA", 1));
                        }
                        ++games_played;
                        ++games_stopped;
                        h.after_ms(3500, key::enter, [this](HeadlessHost& h) { at_menu(h); });
                    },
                    1);
            });
            return;
        }
        host.when(betting_question_waits, key::line("1"), [this, money_text](HeadlessHost& h) {
            if (check_screens_) {
                EXPECT_TRUE(h.shows(2, "ANNA $ " + money_text + " ", 1)) << h.dump();
                EXPECT_TRUE(h.shows(9, " 1 .  Furia d' oro  ", 28));
            }
            h.when_shows(18, ",quanto punti su Furia d' oro  ", key::line(money_text),
                         [this, money_text](HeadlessHost& h) { start_race(h, money_text); });
        });
    }

    void start_race(HeadlessHost& host, const std::string& stake) {
        host.when_shows(14, "I cavalli sono sulla linea di partenza.", key::character('g'),
                        [this, stake](HeadlessHost& h) {
                            h.when(
                                [](HeadlessHost& h) {
                                    return h.console().in_graphics_mode() &&
                                           h.shows(1, "Pronti ...", 15);
                                },
                                no_keys, [this, stake](HeadlessHost& h) { watch_race(h, stake); });
                        });
    }

    void watch_race(HeadlessHost& host, const std::string& stake) {
        if (check_screens_) {
            EXPECT_TRUE(shows_course(host)) << host.dump();
        }
        host.when(
            [](HeadlessHost& h) {
                return !h.console().in_graphics_mode() && h.shows(13, "Ha vinto ", 12);
            },
            no_keys, [this, stake](HeadlessHost& h) { after_result(h, stake); });
    }

    static bool shows_course(HeadlessHost& host) {
        return host.shows(23,
                          "5\x18"
                          "100 200 300 400 500 600 700 800 900",
                          1) &&
               host.shows(3, "1\x18", 1) && host.shows(9, "A", 40) && host.shows(14, "O", 40);
    }

    void after_result(HeadlessHost& host, const std::string& stake) {
        ++races_run;
        const bool won = host.text_at(13, 21, 14) == "Furia d' oro  ";
        if (won) ++races_won;
        if (won) {
            next_round(host, 6 * std::stoi(stake));
            return;
        }
        host.when_shows(15, "ANNA,sei  al  verde   !!!!!!", no_keys, [this](HeadlessHost& h) {
            if (check_screens_) {
                EXPECT_EQ(h.console().text().width(), 40);
                EXPECT_TRUE(h.shows(13, "Ha vinto ", 12));
                EXPECT_TRUE(h.shows(18, "Tornatene pure a casa.", 8));
            }
            h.when_shows(15, "DATEVI ALL'EPICA !!! ", no_keys, [this](HeadlessHost& h) {
                if (check_screens_) {
                    EXPECT_TRUE(h.shows(7, "\xBA ECCEZIONALE ! SIETE TUTTI IN ROSSO !!\xBA", 1));
                    EXPECT_TRUE(h.shows(13, " Questa volta vi e' andata male , eh ?! ", 1));
                }
                ++games_played;
                ++games_over;
                h.after_ms(500, key::enter, [this](HeadlessHost& h) { at_menu(h); });
            });
        });
    }

    HeadlessHost& host_;
    int games_left_;
    bool sound_off_;
    bool check_screens_;
};

TEST(WholeGame, FromTheTitleToGameOverAndBackToTheMenu) {
    HeadlessHost host;
    // Games that she stops with a 0 after lucky races do not count: she
    // plays until she is ruined.
    Player anna(host, 10, false, true);
    anna.until_game_over = true;
    anna.start();
    const RunResult result = host.run();
    EXPECT_TRUE(result.returned) << host.dump();
    EXPECT_FALSE(result.hit_time_limit);
    EXPECT_TRUE(completed(result)) << host.dump();
    EXPECT_EQ(anna.games_over, 1);
    EXPECT_EQ(anna.games_played, anna.games_stopped + 1);
    EXPECT_EQ(anna.menu_stack.size(), static_cast<std::size_t>(anna.games_played) + 1);
    // With sound on: the race tones and the game's melodies were heard.
    int race_tones = 0;
    for (const auto& change : host.output().speaker_changes)
        if (change.frequency == 500) ++race_tones;
    EXPECT_GT(race_tones, 10);
}

TEST(WholeGame, ManyGamesInARowRunInConstantStackAndMemory) {
    constexpr int games = 50;
    HeadlessHost host;
    // Sound off, so that the recording host keeps no growing timeline.
    Player anna(host, games, true, false);
    anna.start();
    const RunResult result = host.run(games * 10 * 60 * 1000);
    ASSERT_TRUE(result.returned) << host.dump();
    EXPECT_TRUE(completed(result)) << host.dump();
    ASSERT_EQ(anna.games_played, games);
    ASSERT_EQ(anna.menu_stack.size(), static_cast<std::size_t>(games + 1));

    // Every return to the menu stands at the same depth of the stack: no
    // game leaves a pending call behind.
    for (std::size_t game = 1; game < anna.menu_stack.size(); ++game)
        EXPECT_EQ(anna.menu_stack[game], anna.menu_stack[0]) << "after game " << game;
    // Nothing accumulates on the heap from game to game: the second half of
    // the games needs no more than the first (buffers that grew once to a
    // longer game's size are allowed for; a leak of even one small block
    // per game is not).
    const auto half = anna.menu_heap.begin() + games / 2;
    const std::size_t first_half = *std::max_element(anna.menu_heap.begin(), half);
    const std::size_t second_half = *std::max_element(half, anna.menu_heap.end());
    EXPECT_LE(second_half, first_half + 1024);
    EXPECT_EQ(host.output().speaker_changes.size(), 0u);
}

}  // namespace
}  // namespace kav
