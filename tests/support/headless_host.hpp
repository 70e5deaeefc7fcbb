#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/console.hpp"
#include "console/pc_keys.hpp"
#include "support/machine.hpp"
#include "support/recording_output.hpp"
#include "support/virtual_clock.hpp"

namespace kav {

/// Key presses for scripts, from the PC keyboard of the console.
namespace key {
inline constexpr KeyEvent enter = pc::control(13);
inline constexpr KeyEvent escape = pc::control(27);
inline constexpr KeyEvent backspace = pc::control(8);
inline constexpr KeyEvent ctrl_break = pc::ctrl_break;
inline constexpr KeyEvent ctrl_c = pc::control(3);
/// F1..F12 for 1..12.
constexpr KeyEvent function(int number) {
    return *pc::press(pc::function_key(number));
}
/// A character with the key that types it on a US layout (scan code 0 for
/// one without a key of its own).
constexpr KeyEvent character(char c) {
    return pc::typed(static_cast<std::uint8_t>(c));
}
/// The characters of `text`, one key each.
std::vector<KeyEvent> typed(const std::string& text);
/// The characters of `text` followed by Enter.
std::vector<KeyEvent> line(const std::string& text);
}  // namespace key

/// The attribute byte that `set_colour(foreground, background)` gives a
/// text cell.
constexpr std::uint8_t text_attribute(int foreground, int background) {
    return make_attribute(foreground, background);
}

/// A run of cells expected on a row: `text` from `column` in `attribute`.
struct Segment {
    int column;
    std::string text;
    std::uint8_t attribute;
};

/// How a headless run ended. A test that runs a script must look at it: a
/// step whose trigger never came leaves the run waiting until the time limit
/// and would otherwise pass unnoticed (`completed` checks that).
struct [[nodiscard]] RunResult {
    bool returned = false;        // run_game came back (Esc in the menu)
    bool ended = false;           // a console operation threw ProgramEnd
    int status = 0;               // ProgramEnd's status
    std::string message;          // ProgramEnd's message
    bool hit_time_limit = false;  // the host stopped it at the virtual time limit
    std::size_t steps_left = 0;   // script steps that never fired
};

/// The game on a virtual clock with scripted keys, on the test's own thread.
///
/// A script is a list of steps done in order. A step waits for its trigger
/// (a virtual time after the previous step fired, a text on the screen, a
/// line input waiting, any condition), then its keys are typed one per
/// hand-back of the processor (so a line input sees them as typed, not
/// buffered). Its action, if any, runs at once when it has no keys, else at
/// the hand-back after its last key. The clock moves only while the game
/// hands the processor back, so waits cost no real time. Past the time
/// limit the host asks the program to stop, so every run ends.
///
///     HeadlessHost host;
///     script::leave_title(host);
///     host.when_shows(16, "F2", key::function(2), {}, 8)
///         .when_editing(key::line("2"), {}, 10)
///         .when_editing({}, [](HeadlessHost& h) {
///             EXPECT_TRUE(h.shows(12, "COME TI CHIAMI GIOC.  1 ? ", 10)) << h.dump();
///         }, 12);
///     RunResult result = host.run();  // ends at the time limit, in the name question
class HeadlessHost {
  public:
    /// `start`: the time of day the virtual clock starts at.
    explicit HeadlessHost(Micros start = 12 * 3600 * micros_per_second);
    HeadlessHost(const HeadlessHost&) = delete;
    HeadlessHost& operator=(const HeadlessHost&) = delete;
    ~HeadlessHost();

    using Action = std::function<void(HeadlessHost&)>;

    // --- the script (each call appends a step and returns *this) --------
    /// Presses `keys` `ms` virtual milliseconds after the previous step fired
    /// (after the start for the first step).
    HeadlessHost& after_ms(std::int64_t ms, std::vector<KeyEvent> keys, Action action = {});
    HeadlessHost& after_ms(std::int64_t ms, KeyEvent key, Action action = {});
    /// Presses `keys` once row `row` shows `text`: at `column` when given,
    /// anywhere in the row otherwise.
    HeadlessHost& when_shows(int row, const std::string& text, std::vector<KeyEvent> keys,
                             Action action = {}, std::optional<int> column = std::nullopt);
    HeadlessHost& when_shows(int row, const std::string& text, KeyEvent key, Action action = {},
                             std::optional<int> column = std::nullopt);
    /// Presses `keys` once `condition` holds. A condition is looked at again
    /// only when the screen has changed since it last failed (a cell, the
    /// cursor, the width, the colours, the mode or a pixel), so it must
    /// depend on the screen alone; to wait for a moment use `after_ms`.
    HeadlessHost& when(std::function<bool(HeadlessHost&)> condition, std::vector<KeyEvent> keys,
                       Action action = {});
    /// Presses `keys` once a line input waits for its line (its cursor is
    /// shown), with the cursor on row `row` when given. The surest moment to
    /// check a screen after an answer: a refusal beeps and blanks first.
    HeadlessHost& when_editing(std::vector<KeyEvent> keys, Action action = {},
                               std::optional<int> row = std::nullopt);
    /// Runs `action` (e.g. screen checks) at the next hand-back of the
    /// processor after the previous step's keys are all pressed. That is when
    /// the game has taken them and waits again, unless it waits for a sound
    /// first (a beep): then use `when_editing` or `when_shows`.
    HeadlessHost& check(Action action);

    // --- running ---------------------------------------------------------
    /// Runs `run_game` until it returns or ends, or until the virtual clock
    /// has run `limit_ms` milliseconds (then asks it to stop).
    RunResult run(std::int64_t limit_ms = 10 * 60 * 1000);
    /// Runs `body` on the console in place of the whole game, with the same
    /// script and time limit (for testing a single routine).
    RunResult run(const std::function<void(Console&)>& body,
                  std::int64_t limit_ms = 10 * 60 * 1000);

    // --- the machine -------------------------------------------------------
    Console& console() { return machine_.console; }
    VirtualClock& clock() { return machine_.clock; }
    RecordingOutput& output() { return machine_.output; }
    /// Virtual milliseconds since the run began.
    std::int64_t elapsed_ms();

    // --- reading the screen (the model as it is now) -----------------------
    /// The characters of row `row` (1-25), full width, trailing blanks kept.
    std::string row_text(int row) const;
    /// The characters of row `row` from `column`, `length` of them.
    std::string text_at(int row, int column, int length) const;
    std::uint8_t attribute(int row, int column) const;
    std::uint8_t character(int row, int column) const;
    /// True when row `row` shows `text` (at `column`, or anywhere).
    bool shows(int row, const std::string& text, std::optional<int> column = std::nullopt) const;
    /// Empty when row `row` shows exactly `segments` and blanks in `rest`
    /// everywhere else; otherwise the first differences, one per line.
    std::string row_differs(int row, const std::vector<Segment>& segments, std::uint8_t rest) const;
    /// True while a line input waits for keys (its cursor is shown).
    bool editing_line() const { return machine_.console.text().cursor_visible(); }
    /// A readable picture for failure messages: the width and the cursor,
    /// then every row's text between bars followed by its attributes as
    /// runs of columns in hex (left out for a row all 07).
    std::string dump() const;

  private:
    /// What a script condition can see: when none of it changed, a condition
    /// that failed before fails again.
    struct ScreenState {
        std::uint64_t text_revision;
        std::uint64_t graphics_revision;
        bool graphics_mode;
        bool cursor_visible;
        int width;
        int row;
        int column;
        int foreground;
        int background;
        int border;
        friend bool operator==(const ScreenState&, const ScreenState&) = default;
    };
    ScreenState screen_state() const;

    struct ScriptStep {
        std::optional<Micros> delay;  // time trigger, relative to the previous step
        std::function<bool(HeadlessHost&)> condition;
        std::vector<KeyEvent> keys;
        Action action;
    };

    HeadlessHost& add(ScriptStep step);
    void on_sleep(Micros deadline);
    RunResult run_body(const std::function<void(Console&)>& body, std::int64_t limit_ms);

    test::Machine machine_;

    std::deque<ScriptStep> script_;
    std::deque<KeyEvent> typing_;  // keys of the fired step still to press
    Action pending_action_;        // runs once `typing_` is empty
    Micros start_ = 0;
    Micros last_fired_ = 0;
    Micros limit_at_ = 0;
    bool stop_sent_ = false;
    /// The screen as it was when the condition of the front step last
    /// failed; reset whenever the front step changes.
    std::optional<ScreenState> failed_at_;
};

/// Passes when the run went through its script: every step fired and the
/// run ended by itself (the body returned or the program ended), not at the
/// time limit; otherwise says what was left and how the run ended.
/// `EXPECT_TRUE(completed(result)) << host.dump();`
::testing::AssertionResult completed(const RunResult& result);

/// The text of `snapshot` row `row`, full width.
std::string snapshot_row(const Snapshot& snapshot, int row);

/// Script pieces for the usual way into a game.
namespace script {
/// Any key at the title screen, once its prompt shows.
void leave_title(HeadlessHost& host);
/// F2 in the menu, the number of players and their names.
void start_game(HeadlessHost& host, const std::vector<std::string>& names);
/// One betting round: each player's horse, then each player's stake, then a
/// key at the start prompt. `bets[p - 1]` is player p's {horse, stake}.
void place_bets(HeadlessHost& host, const std::vector<std::pair<int, int>>& bets);
}  // namespace script

}  // namespace kav
