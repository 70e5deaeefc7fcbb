// Random players: any key a person can press, at any moment, for many virtual
// minutes and several games. The game must never end by itself (only by Esc
// in the menu, or Ctrl+C in an answer where that is allowed), never report
// "Illegal function call", never stop moving, keep the key queue drained and
// keep the screen within its rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "support/headless_host.hpp"
#include "support/heap_in_use.hpp"

namespace kav {
namespace {

using test::heap_in_use;

// --- keys as the hosts deliver them -----------------------------------------

using pc::Key;

constexpr std::uint8_t shifted = shift::left_shift;

/// The control characters 1-31 (and 127) with the keys that give them:
/// Ctrl + a letter for 1-26.
KeyEvent control_character(int code) {
    return pc::control(static_cast<std::uint8_t>(code));
}

/// F1-F12 (`number`), plain (0), with Shift (1), Ctrl (2) or Alt (3).
KeyEvent function_key(int number, int modifier) {
    static constexpr std::array<std::uint8_t, 4> flags = {0, shifted, shift::ctrl, shift::alt};
    return *pc::press(pc::function_key(number), flags[modifier]);
}

/// The cursor block and its Ctrl and Alt forms, with the extended prefix.
KeyEvent cursor_block_key(std::mt19937& rng) {
    static constexpr std::array<Key, 10> keys = {
        Key::home, Key::up,   Key::page_up,   Key::left,   Key::right,
        Key::end,  Key::down, Key::page_down, Key::insert, Key::del};
    static constexpr std::array<std::uint8_t, 4> flags = {0, shifted, shift::ctrl, shift::alt};
    const auto i = std::uniform_int_distribution<std::size_t>(0, 9)(rng);
    const auto modifier = static_cast<std::size_t>(std::uniform_int_distribution<int>(0, 3)(rng));
    return *pc::press(keys[i], flags[modifier]);
}

/// Alt + a letter, a digit or one of the keys that have an Alt code.
KeyEvent alt_key(std::mt19937& rng) {
    const int pick = std::uniform_int_distribution<int>(0, 40)(rng);
    if (pick < 26)
        return *pc::press(pc::stroke_for(static_cast<std::uint8_t>('a' + pick))->key, shift::alt);
    // The digit row: 1 to 0, - and =.
    if (pick < 38)
        return *pc::press(static_cast<Key>(static_cast<int>(Key::digit_1) + pick - 26), shift::alt);
    static constexpr std::array<Key, 3> others = {Key::enter, Key::backspace, Key::tab};
    return *pc::press(others[static_cast<std::size_t>(pick - 38)], shift::alt);
}

/// The break press and the presses that only look like it.
KeyEvent break_like(std::mt19937& rng) {
    static constexpr std::array<KeyEvent, 6> keys = {
        key::ctrl_break,
        key::ctrl_break,
        *pc::press(Key::scroll_lock, shift::ctrl | shift::caps_lock),
        *pc::press(Key::scroll_lock, shift::ctrl | shifted),
        KeyEvent{0, scan::scroll_lock, 0},  // Scroll Lock as though it were a key
        KeyEvent{0, 0, 0},                  // a press with neither character nor scan code
    };
    return keys[std::uniform_int_distribution<std::size_t>(0, keys.size() - 1)(rng)];
}

int roll(std::mt19937& rng, int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(rng);
}

bool chance(std::mt19937& rng, double p) {
    return std::bernoulli_distribution(p)(rng);
}

// --- what a soak run counts ----------------------------------------------------

struct Tally {
    int runs = 0;
    int ended_by_escape = 0;
    int ended_by_ctrl_c = 0;
    int menus = 0;
    int instructions = 0;
    int games = 0;
    int races = 0;
    int results = 0;
    int ruins = 0;
    int game_overs = 0;
    int standings = 0;
    int redo_from_start = 0;
    int key_line_text = 0;
    int key_line_40 = 0;
    int key_line_graphics = 0;
    int keys_pressed = 0;
    std::size_t most_keys_queued = 0;
    std::int64_t longest_unread_ms = 0;  // keys waiting with none read
};

enum class Screen {
    title,
    menu,
    instructions,
    player_count,
    name,
    horse,
    stake,
    start_prompt,
    race,
    result,
    game_over,
    standings,
    other
};

/// One random player on one headless host. Every step looks at the screen,
/// picks keys (sensible answers most of the time while in a "play" phase,
/// anything at all in a "chaos" phase), types them, and schedules the next.
class Monkey {
  public:
    struct Options {
        bool allow_ctrl_c = false;
    };

    Monkey(HeadlessHost& host, std::mt19937& rng, Tally& tally, Options options,
           std::vector<std::size_t>& heap)
        : host_(host), rng_(rng), tally_(tally), options_(options), heap_(heap) {}

    void start() { schedule(roll(rng_, 1, 400)); }

    /// Checks the screen's rules; called at every step.
    void check_screen() {
        const TextScreen& text = host_.console().text();
        ASSERT_TRUE(text.width() == 40 || text.width() == 80) << text.width();
        if (host_.console().in_graphics_mode()) {
            ASSERT_EQ(text.width(), 40);
        }
        ASSERT_EQ(text.cells().size(), static_cast<std::size_t>(screen_rows * text.width()));
        // Nothing the game does takes the cursor to row 25: only a locate
        // there could, and the game never asks for it.
        ASSERT_GE(text.row(), 1);
        ASSERT_LE(text.row(), 24) << host_.dump();
        ASSERT_GE(text.column(), 1);
        ASSERT_LE(text.column(), text.width() + 1);
        // Every question of the game is asked on the 80-column text screen.
        if (host_.editing_line()) {
            ASSERT_FALSE(host_.console().in_graphics_mode());
            ASSERT_EQ(text.width(), 80);
        }
        if (text.key_line_on()) {
            for (int column = 1; column <= text.width(); ++column)
                ASSERT_EQ(text.cell(25, column).attribute, 0x70)
                    << "key line overwritten at column " << column << "\n"
                    << host_.dump();
        }
    }

  private:
    Screen screen() const {
        HeadlessHost& h = host_;
        const TextScreen& text = h.console().text();
        if (h.console().in_graphics_mode()) return Screen::race;
        if (h.editing_line()) {
            // The question stands on the cursor's row, or above it when the
            // answer has run on into the next row.
            for (int row = text.row(); row >= std::max(1, text.row() - 4); --row) {
                const std::string shown = h.row_text(row);
                if (shown.find("Quanti giocatori") != std::string::npos)
                    return Screen::player_count;
                if (shown.find("COME TI CHIAMI GIOC.") != std::string::npos) return Screen::name;
                if (shown.find(",su che cavallo punti") != std::string::npos) return Screen::horse;
                if (shown.find(",quanto punti su ") != std::string::npos) return Screen::stake;
            }
            return Screen::other;
        }
        if (h.shows(23, "Premi un tasto per iniziare.", 27)) return Screen::title;
        if (h.shows(4, "I S T R U Z I O N I")) return Screen::instructions;
        if (h.shows(16, "F2   > per giocare.", 8)) return Screen::menu;
        if (h.shows(14, "I cavalli sono sulla linea di partenza.", 5)) return Screen::start_prompt;
        if (text.width() == 40 && h.shows(7, "ECCEZIONALE")) return Screen::game_over;
        if (text.width() == 40 && h.shows(13, "Ha vinto ", 12)) return Screen::result;
        if (h.shows(7, "Z E C C H I N O X")) return Screen::standings;
        return Screen::other;
    }

    void schedule(int delay_ms) {
        host_.after_ms(delay_ms, std::vector<KeyEvent>{}, [this](HeadlessHost& h) { step(h); });
    }

    void step(HeadlessHost& h) {
        check_screen();
        observe();
        const Screen now = screen();
        std::vector<KeyEvent> keys;
        if (chance(rng_, chaos_ ? 0.7 : 0.06)) {
            keys = chaos_keys();
        } else {
            keys = play_keys(now);
        }
        tally_.keys_pressed += static_cast<int>(keys.size());
        h.after_ms(0, keys, [this](HeadlessHost& h) {
            queued_after_typing_ = h.console().queued_keys();
            schedule(next_delay());
        });
    }

    /// Counts screens as they come and checks that the game keeps moving.
    void observe() {
        Console& console = host_.console();
        const std::int64_t now = host_.elapsed_ms();
        if (now >= phase_ends_ms_) {
            chaos_ = !chaos_;
            phase_ends_ms_ = now + roll(rng_, 20, 120) * 1000;
        }
        tally_.most_keys_queued = std::max(tally_.most_keys_queued, console.queued_keys());
        if (now >= next_sample_ms_ && screen() == Screen::menu) {
            // Taken in the menu, so that every sample sees the same screen
            // (a race also holds the graphics picture). The recording output
            // keeps every sound and bell: emptied first, so that only the
            // program's own memory counts.
            host_.output().speaker_changes = {};
            host_.output().bells = {};
            heap_.push_back(heap_in_use());
            next_sample_ms_ = now + 60'000;
        }

        // Keys waiting are read within a while: the queue is empty, or has
        // shrunk since the last keys were typed.
        const std::size_t queued = console.queued_keys();
        if (queued == 0 || queued < queued_after_typing_) unread_since_ms_ = now;
        tally_.longest_unread_ms = std::max(tally_.longest_unread_ms, now - unread_since_ms_);

        const Screen now_screen = screen();
        const TextScreen& text = console.text();
        if (text.key_line_on()) {
            if (console.in_graphics_mode())
                ++tally_.key_line_graphics;
            else if (text.width() == 40)
                ++tally_.key_line_40;
            else
                ++tally_.key_line_text;
        }
        for (int row = 1; row <= 24 && !seen_redo_; ++row)
            if (host_.shows(row, "Redo from start", 1)) {
                ++tally_.redo_from_start;
                seen_redo_ = true;
            }
        const bool ruin_shown = host_.shows(15, ",sei  al  verde   !!!!!!");
        if (ruin_shown && !ruin_shown_) ++tally_.ruins;
        ruin_shown_ = ruin_shown;
        if (now_screen == last_screen_) return;
        seen_redo_ = false;
        switch (now_screen) {
            case Screen::menu:
                ++tally_.menus;
                break;
            case Screen::instructions:
                ++tally_.instructions;
                break;
            case Screen::player_count:
                if (last_screen_ == Screen::menu) ++tally_.games;
                break;
            case Screen::race:
                ++tally_.races;
                break;
            case Screen::result:
                ++tally_.results;
                break;
            case Screen::game_over:
                ++tally_.game_overs;
                break;
            case Screen::standings:
                ++tally_.standings;
                break;
            default:
                break;
        }
        last_screen_ = now_screen;
    }

    int next_delay() {
        const int pick = roll(rng_, 0, 99);
        if (pick < 2) return roll(rng_, 5000, 60000);  // a person who walks away
        if (pick < 10) return roll(rng_, 800, 4000);
        if (last_screen_ == Screen::race && !chaos_) return roll(rng_, 1000, 4000);
        return roll(rng_, 1, 400);
    }

    // --- any key at all --------------------------------------------------

    KeyEvent any_key() {
        const int pick = roll(rng_, 0, 99);
        if (pick < 25) return key::character(static_cast<char>(roll(rng_, 32, 126)));
        if (pick < 35) return key::character(static_cast<char>('0' + roll(rng_, 0, 9)));
        if (pick < 43) return key::enter;
        if (pick < 51) {
            int code = roll(rng_, 1, 32);
            if (code == 32) code = 127;
            if (code == 3 && !options_.allow_ctrl_c) code = 20;
            return control_character(code);
        }
        if (pick < 57) return pc::typed(static_cast<std::uint8_t>(roll(rng_, 128, 255)));
        if (pick < 66) return function_key(roll(rng_, 1, 12), roll(rng_, 0, 3));
        if (pick < 75) return cursor_block_key(rng_);
        if (pick < 79) return alt_key(rng_);
        if (pick < 83) return break_like(rng_);
        if (pick < 86) return control_character(20);  // Ctrl+T: the key line
        if (pick < 89) return key::escape;
        if (pick < 93) return key::backspace;
        if (pick < 95) return *pc::press(Key::tab, shifted);
        if (pick < 96) return *pc::press(Key::tab, shift::ctrl);
        if (pick < 97) return pc::control(10);  // Ctrl+J
        // Any scan code at all, as a keyboard of another kind might send.
        if (pick < 98) return {0, static_cast<std::uint8_t>(roll(rng_, 1, 255)), 0};
        return key::function(6);
    }

    std::vector<KeyEvent> chaos_keys() {
        std::vector<KeyEvent> keys;
        if (chance(rng_, 0.04)) {
            // A long burst into whatever reads the keys: past the line's 255.
            const int length = roll(rng_, 250, 320);
            for (int i = 0; i < length; ++i)
                keys.push_back(chance(rng_, 0.5)
                                   ? key::character(static_cast<char>('0' + roll(rng_, 0, 9)))
                                   : key::character(static_cast<char>(roll(rng_, 32, 126))));
            if (chance(rng_, 0.7)) keys.push_back(key::enter);
            return keys;
        }
        if (chance(rng_, 0.04)) {
            // A key held down: the keyboard repeats it.
            return std::vector<KeyEvent>(static_cast<std::size_t>(roll(rng_, 20, 60)), any_key());
        }
        const int length = chance(rng_, 0.7) ? roll(rng_, 1, 3) : roll(rng_, 4, 24);
        for (int i = 0; i < length; ++i) keys.push_back(any_key());
        return keys;
    }

    // --- keys that play the game ------------------------------------------

    std::vector<KeyEvent> answer(const std::string& text) {
        std::vector<KeyEvent> keys;
        if (chance(rng_, 0.05)) keys.push_back(control_character(20));  // the key line
        if (chance(rng_, 0.05)) keys.push_back(key::ctrl_break);
        for (const KeyEvent& k : key::line(text)) keys.push_back(k);
        return keys;
    }

    std::string pick(std::initializer_list<const char*> choices) {
        const auto i = std::uniform_int_distribution<std::size_t>(0, choices.size() - 1)(rng_);
        return *(choices.begin() + i);
    }

    std::string random_name() {
        const int length = chance(rng_, 0.9) ? roll(rng_, 1, 8) : roll(rng_, 0, 12);
        std::string name;
        for (int i = 0; i < length; ++i) {
            const int kind = roll(rng_, 0, 9);
            if (kind < 6)
                name.push_back(static_cast<char>('A' + roll(rng_, 0, 25)));
            else if (kind < 8)
                name.push_back(static_cast<char>('0' + roll(rng_, 0, 9)));
            else if (kind < 9)
                name.push_back(static_cast<char>(roll(rng_, 128, 255)));
            else
                name.push_back(static_cast<char>(roll(rng_, 32, 126)));
        }
        return name;
    }

    /// The money of the player whose stake is asked, from the status line
    /// (row 2, or row 1 once four players have scrolled it); 500 if unsure.
    int money_of_asked_player() {
        const TextScreen& text = host_.console().text();
        std::string question;
        for (int row = text.row(); row >= std::max(1, text.row() - 4) && question.empty(); --row)
            if (host_.shows(row, ",quanto punti su ")) question = host_.row_text(row);
        const std::size_t comma = question.find(",quanto punti su ");
        if (comma == std::string::npos || comma < 4) return 500;
        const std::string name = question.substr(4, comma - 4);
        for (int row = 1; row <= 2; ++row) {
            const std::string status = host_.row_text(row);
            const std::size_t at = status.find(name + " $ ");
            if (at == std::string::npos) continue;
            const std::size_t digits = at + name.size() + 3;
            std::size_t end = digits;
            while (end < status.size() && status[end] >= '0' && status[end] <= '9') ++end;
            if (end == digits || end - digits > 7) return 500;
            return std::stoi(status.substr(digits, end - digits));
        }
        return 500;
    }

    std::vector<KeyEvent> play_keys(Screen screen) {
        switch (screen) {
            case Screen::menu: {
                const int p = roll(rng_, 0, 99);
                if (p < 75) return {key::function(2)};
                if (p < 80) return {pc::typed(175)};  // the F2 character typed
                if (p < 85) return {key::function(1)};
                if (p < 88) return {control_character(26)};
                if (p < 94) return {key::character(chance(rng_, 0.5) ? 's' : 'S')};
                if (p < 95) return {key::escape};
                return {any_key()};
            }
            case Screen::player_count:
                return answer(chance(rng_, 0.75)
                                  ? std::to_string(roll(rng_, 1, 4))
                                  : pick({"0", "00", "5", "9", "004", "01", "", "-2", "2.5", "abc",
                                          "1,2", "\"3\"", "  2  ", "12345678", "000000000"}));
            case Screen::name:
                if (chance(rng_, 0.03)) return {key::function(6), key::enter};
                if (chance(rng_, 0.03)) return answer("\"  " + random_name() + "\"");
                return answer(random_name());
            case Screen::horse:
                return answer(chance(rng_, 0.85) ? std::to_string(roll(rng_, 1, 5))
                                                 : pick({"0", "6", "x", "05", "", "12", "  9",
                                                         "123456789", "-1", "1e3", "5,"}));
            case Screen::stake: {
                const int money = money_of_asked_player();
                const int p = roll(rng_, 0, 99);
                std::string stake;
                if (p < 35)
                    stake = std::to_string(std::min(money, 32767));  // everything
                else if (p < 80)
                    stake = std::to_string(roll(rng_, 1, std::max(1, std::min(money, 32767))));
                else if (p < 84)
                    stake = "0";
                else
                    stake = pick({"32767", "32768", "40000", "65536", "99999999", "100000000", "-5",
                                  "", "1.5", std::to_string(money + 1).c_str()});
                return answer(stake);
            }
            case Screen::standings:
                // Mostly let it end by itself or with a key; Esc while the
                // tiles are drawn leaves at once.
                return {chance(rng_, 0.3) ? key::escape : any_key()};
            default:
                return {chance(rng_, 0.8) ? key::character(static_cast<char>(roll(rng_, 32, 126)))
                                          : any_key()};
        }
    }

    HeadlessHost& host_;
    std::mt19937& rng_;
    Tally& tally_;
    Options options_;
    std::vector<std::size_t>& heap_;  // memory in use, once a virtual minute
    std::int64_t next_sample_ms_ = 60'000;
    bool chaos_ = true;  // switched to play at the first step
    std::int64_t phase_ends_ms_ = 0;
    std::size_t queued_after_typing_ = 0;
    std::int64_t unread_since_ms_ = 0;
    Screen last_screen_ = Screen::other;
    bool seen_redo_ = false;
    bool ruin_shown_ = false;
};

struct SoakCase {
    unsigned seed;
    Micros start;  // time of day the clock starts at
    std::int64_t minutes;
    bool allow_ctrl_c;
};

/// Runs the game again and again (a new program after every legitimate
/// end) until `minutes` virtual minutes have gone by, checking every end.
Tally soak(const SoakCase& c) {
    std::mt19937 rng(c.seed);
    Tally tally;
    Micros start = c.start;
    std::int64_t left_ms = c.minutes * 60 * 1000;
    std::vector<std::size_t> heap;
    heap.reserve(static_cast<std::size_t>(c.minutes) + 16);
    while (left_ms > 0 && !::testing::Test::HasFatalFailure()) {
        HeadlessHost host(start);
        Monkey monkey(host, rng, tally, {c.allow_ctrl_c}, heap);
        monkey.start();
        ++tally.runs;
        const std::int64_t limit_ms = left_ms;
        const RunResult result = host.run(limit_ms);
        const std::int64_t ran_ms = host.elapsed_ms();
        left_ms -= std::max<std::int64_t>(ran_ms, 1);
        start += ran_ms * 1000;

        EXPECT_NE(result.message, "Illegal function call") << host.dump();
        EXPECT_EQ(result.status, 0) << result.message << "\n" << host.dump();
        if (result.hit_time_limit) {
            EXPECT_EQ(ran_ms, limit_ms);  // the clock ran all the way
            break;
        }
        if (result.returned) {
            // Only Esc in the menu ends the game's own flow.
            ++tally.ended_by_escape;
            EXPECT_TRUE(host.shows(18, "Esc   > per uscire.", 7)) << host.dump();
        } else {
            ++tally.ended_by_ctrl_c;
            EXPECT_TRUE(c.allow_ctrl_c) << "ended by itself\n" << host.dump();
            EXPECT_EQ(result.message, "*Break*");
            // "*Break*" follows the line, wrapping like it.
            std::string shown;
            for (int row = 1; row <= 24; ++row) shown += host.row_text(row);
            EXPECT_NE(shown.find("*Break*"), std::string::npos) << host.dump();
            // Ctrl+C throws away the keys still waiting.
            EXPECT_EQ(host.console().queued_keys(), 0u);
        }
    }
    // Memory does not creep up over the virtual minutes: the last third of
    // the samples stays near the first third.
    if (heap.size() >= 6) {
        const auto third = static_cast<std::ptrdiff_t>(heap.size() / 3);
        const std::size_t early = *std::max_element(heap.begin(), heap.begin() + third);
        const std::size_t late = *std::max_element(heap.end() - third, heap.end());
        EXPECT_LT(late, early + 64 * 1024) << "heap grew from " << early << " to " << late;
    }
    return tally;
}

std::string describe(const Tally& t) {
    return "runs " + std::to_string(t.runs) + ", Esc " + std::to_string(t.ended_by_escape) +
           ", Ctrl+C " + std::to_string(t.ended_by_ctrl_c) + ", menus " + std::to_string(t.menus) +
           ", instructions " + std::to_string(t.instructions) + ", games " +
           std::to_string(t.games) + ", races " + std::to_string(t.races) + ", results " +
           std::to_string(t.results) + ", ruins " + std::to_string(t.ruins) + ", game overs " +
           std::to_string(t.game_overs) + ", standings " + std::to_string(t.standings) + ", redo " +
           std::to_string(t.redo_from_start) + ", key line 80/40/graphics " +
           std::to_string(t.key_line_text) + "/" + std::to_string(t.key_line_40) + "/" +
           std::to_string(t.key_line_graphics) + ", keys " + std::to_string(t.keys_pressed) +
           ", most queued " + std::to_string(t.most_keys_queued) + ", longest unread " +
           std::to_string(t.longest_unread_ms) + " ms";
}

constexpr Micros hour = 3600 * micros_per_second;

TEST(Soak, AnyKeysOverManyGamesNeverEndTheProgramWrongly) {
    const SoakCase cases[] = {
        {20240601u, 12 * hour, 15, false},
        {7u, 23 * hour + 50 * 60 * micros_per_second, 15, false},  // over midnight
        {31337u, 9 * hour, 15, false},
        // More players, so that the screens a random player rarely sees (the
        // instructions) are visited however the game's timing moves.
        {1u, 8 * hour, 15, false},
        {2u, 14 * hour, 15, false},
        {3u, 20 * hour, 15, false},
    };
    Tally all;
    for (const SoakCase& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        const Tally t = soak(c);
        std::printf("seed %u: %s\n", c.seed, describe(t).c_str());
        // The game kept moving and drained the keys it was given.
        EXPECT_LT(t.longest_unread_ms, 90'000) << describe(t);
        // Keys pile up only while the game is busy (a race, a pause) and
        // never reach the queue's limit, so none was dropped.
        EXPECT_LT(t.most_keys_queued, Keyboard::capacity) << describe(t);
        all.races += t.races;
        all.ruins += t.ruins;
        all.game_overs += t.game_overs;
        all.standings += t.standings;
        all.instructions += t.instructions;
        all.key_line_40 += t.key_line_40;
        all.key_line_graphics += t.key_line_graphics;
    }
    // The random players got far enough for the soak to mean something: races,
    // both ends of a game, and the key line on the race and result screens.
    EXPECT_GE(all.races, 15) << describe(all);
    EXPECT_GE(all.ruins, 1) << describe(all);
    EXPECT_GE(all.game_overs, 1) << describe(all);
    EXPECT_GE(all.standings, 1) << describe(all);
    EXPECT_GE(all.instructions, 1) << describe(all);
    EXPECT_GT(all.key_line_40, 0) << describe(all);
    EXPECT_GT(all.key_line_graphics, 0) << describe(all);
}

TEST(Soak, CtrlCInAnAnswerEndsTheProgramNormally) {
    // Two players, so that a Ctrl+C lands in an answer however the game's
    // timing moves.
    int ended_by_ctrl_c = 0;
    for (const SoakCase& c :
         {SoakCase{4242u, 15 * hour, 10, true}, SoakCase{5u, 10 * hour, 10, true}}) {
        const Tally t = soak(c);
        std::printf("seed %u: %s\n", c.seed, describe(t).c_str());
        ended_by_ctrl_c += t.ended_by_ctrl_c;
    }
    EXPECT_GE(ended_by_ctrl_c, 1);
}

}  // namespace
}  // namespace kav
