/*
 * Runs a game body on a simulated machine whose clock calls back into the script each time the
 * body sleeps. Steps queued by the builder methods fire strictly in order, on a time or on a
 * screen condition; each presses its keys and then runs its action, which may queue further steps.
 * The callback also moves virtual time on and stops the body at the limit. The run's outcome and
 * the screen readers let a test judge what happened, and the script helpers at the end queue the
 * usual opening of a game.
 */
#include "support/headless_host.hpp"

#include <cstdio>
#include <utility>

#include "game/flow.hpp"

namespace kav {

namespace key {

std::vector<KeyEvent> typed(const std::string& text) {
    std::vector<KeyEvent> keys;
    keys.reserve(text.size());
    for (char c : text) keys.push_back(character(c));
    return keys;
}

// Text "10" gives three keys: 1, 0 and enter. An empty text still gives enter, an empty answer.
std::vector<KeyEvent> line(const std::string& text) {
    std::vector<KeyEvent> keys = typed(text);
    keys.push_back(enter);
    return keys;
}

}  // namespace key

HeadlessHost::HeadlessHost(Micros start) : machine_(start) {}

// The hook set for a run captures this object, so it must not outlive it, even when a run was left
// by an exception that run_body does not catch.
HeadlessHost::~HeadlessHost() {
    machine_.clock.on_sleep = nullptr;
}

// Steps go to the back of the queue, also when an action adds them during a run, so they wait for
// every step queued before them.
HeadlessHost& HeadlessHost::add(ScriptStep step) {
    if (script_.empty()) failed_at_.reset();  // a new front step
    script_.push_back(std::move(step));
    return *this;
}

// The delay counts from the moment the previous step fired, or from the start of the run for the
// first step, not from this call. It is kept in microseconds: 200 ms becomes 200000.
HeadlessHost& HeadlessHost::after_ms(std::int64_t ms, std::vector<KeyEvent> keys, Action action) {
    return add({ms * 1000, {}, std::move(keys), std::move(action)});
}

HeadlessHost& HeadlessHost::after_ms(std::int64_t ms, KeyEvent key, Action action) {
    return after_ms(ms, std::vector<KeyEvent>{key}, std::move(action));
}

HeadlessHost& HeadlessHost::when_shows(int row, const std::string& text, std::vector<KeyEvent> keys,
                                       Action action, std::optional<int> column) {
    // Row, text and column are captured by value, since the condition is tested long after the
    // caller's arguments are gone.
    return when([row, text, column](HeadlessHost& host) { return host.shows(row, text, column); },
                std::move(keys), std::move(action));
}

HeadlessHost& HeadlessHost::when_shows(int row, const std::string& text, KeyEvent key,
                                       Action action, std::optional<int> column) {
    return when_shows(row, text, std::vector<KeyEvent>{key}, std::move(action), column);
}

HeadlessHost& HeadlessHost::when(std::function<bool(HeadlessHost&)> condition,
                                 std::vector<KeyEvent> keys, Action action) {
    return add({std::nullopt, std::move(condition), std::move(keys), std::move(action)});
}

// Without a row, any line being edited fires the step. Giving the row ties the keys to one
// question, so that an answer cannot land in an earlier one.
HeadlessHost& HeadlessHost::when_editing(std::vector<KeyEvent> keys, Action action,
                                         std::optional<int> row) {
    return when(
        [row](HeadlessHost& host) {
            return host.editing_line() && (!row || host.console().text().row() == *row);
        },
        std::move(keys), std::move(action));
}

HeadlessHost& HeadlessHost::check(Action action) {
    return add({0, {}, {}, std::move(action)});
}

// Called at each hand-back with the time the game wants to sleep until. Leftover keys come first,
// then the action of the step they belong to, then new steps, and the time limit last.
void HeadlessHost::on_sleep(Micros deadline) {
    if (stop_sent_) return;
    // Type the fired step's keys one per hand-back, as a person would.
    if (!typing_.empty()) {
        const KeyEvent next = typing_.front();
        typing_.pop_front();
        machine_.console.press_key(next);
        return;
    }
    // The action of a step with keys runs one hand-back after its last key. For key::line("1") the
    // first hand-back presses 1, the second enter, and the third runs the action. The member is
    // cleared before the call because run_body counts a set one as an unfinished step.
    if (pending_action_) {
        Action action = std::move(pending_action_);
        pending_action_ = nullptr;
        action(*this);
    }
    while (!script_.empty()) {
        ScriptStep& step = script_.front();
        if (step.delay) {
            // A timed step fires only if it falls inside this sleep. With the last step at 1000000
            // and a delay of 200000, a sleep until 1100000 leaves it waiting, while one until
            // 1300000 moves the clock to 1200000 and fires it there. A step due after the limit is
            // left to the stop below.
            const Micros due = last_fired_ + *step.delay;
            if (due > deadline || due > limit_at_) break;
            machine_.clock.advance_to(due);
        } else {
            // Most hand-backs change nothing on the screen (a timed wait, a
            // busy pause, an empty key read): the condition stays as it was.
            const ScreenState now = screen_state();
            // An empty failed_at_ equals no state, so a new front step is always tested once.
            // After a failure, a condition that depends on anything outside ScreenState is not
            // tested again until one of those fields changes.
            if (failed_at_ == now) break;
            if (!step.condition(*this)) {
                failed_at_ = now;
                break;
            }
        }
        last_fired_ = machine_.clock.now();
        // The step is moved out and popped before its action runs, because the action may add to
        // the same queue and the reference into it would not be reliable.
        ScriptStep fired = std::move(step);
        script_.pop_front();
        failed_at_.reset();
        typing_.assign(fired.keys.begin(), fired.keys.end());
        if (typing_.empty()) {
            // Nothing to type: the action runs now, while the game waits.
            if (fired.action) fired.action(*this);
            // Steps without keys chain within one hand-back, so several checks can look at the
            // same moment of the game.
            continue;
        }
        pending_action_ = std::move(fired.action);
        const KeyEvent first = typing_.front();
        typing_.pop_front();
        machine_.console.press_key(first);
        return;
    }
    // Reached only when no key was pressed in this hand-back. The clock stops exactly at the
    // limit, and stop_sent_ makes later calls return at once, so the script is silent while the
    // game winds down.
    if (deadline >= limit_at_) {
        machine_.clock.advance_to(limit_at_);
        stop_sent_ = true;
        machine_.console.request_stop();
    }
}

RunResult HeadlessHost::run(std::int64_t limit_ms) {
    return run_body([](Console& console) { run_game(console); }, limit_ms);
}

RunResult HeadlessHost::run(const std::function<void(Console&)>& body, std::int64_t limit_ms) {
    return run_body(body, limit_ms);
}

// Steps may be queued before the run; only the times and the stop flag are set afresh here.
// Returning normally and ending through ProgramEnd are reported apart, the latter with its status
// and message.
RunResult HeadlessHost::run_body(const std::function<void(Console&)>& body, std::int64_t limit_ms) {
    start_ = machine_.clock.now();
    last_fired_ = start_;
    limit_at_ = start_ + limit_ms * 1000;
    stop_sent_ = false;
    machine_.clock.on_sleep = [this](Micros deadline) { on_sleep(deadline); };
    RunResult result;
    try {
        body(machine_.console);
        result.returned = true;
    } catch (const ProgramEnd& end) {
        result.ended = true;
        result.status = end.status;
        result.message = end.message;
    }
    machine_.clock.on_sleep = nullptr;
    result.hit_time_limit = stop_sent_;
    // A step that has fired but still has keys to type or an action to run counts as one more, so
    // a game that ends halfway through an answer is not taken as complete.
    result.steps_left = script_.size() + ((pending_action_ || !typing_.empty()) ? 1 : 0);
    return result;
}

// Whatever a script condition looks at has to show up in one of these values, since on_sleep skips
// the test while they all stay equal.
HeadlessHost::ScreenState HeadlessHost::screen_state() const {
    const TextScreen& text = machine_.console.text();
    return {text.revision(),
            machine_.console.graphics().revision(),
            machine_.console.in_graphics_mode(),
            text.cursor_visible(),
            text.width(),
            text.row(),
            text.column(),
            text.foreground(),
            text.background(),
            text.border()};
}

// Cut to whole milliseconds: 1999 microseconds after the start gives 1.
std::int64_t HeadlessHost::elapsed_ms() {
    return (machine_.clock.now() - start_) / 1000;
}

std::string HeadlessHost::row_text(int row) const {
    const TextScreen& text = machine_.console.text();
    return text_at(row, 1, text.width());
}

std::string HeadlessHost::text_at(int row, int column, int length) const {
    const TextScreen& text = machine_.console.text();
    std::string out;
    // Text past the right edge is cut, so the result can be shorter than asked: 14 characters from
    // column 38 of a 40-column screen give 3.
    for (int c = column; c < column + length && c <= text.width(); ++c)
        out.push_back(static_cast<char>(text.cell(row, c).character));
    return out;
}

std::uint8_t HeadlessHost::attribute(int row, int column) const {
    return machine_.console.text().cell(row, column).attribute;
}

std::uint8_t HeadlessHost::character(int row, int column) const {
    return machine_.console.text().cell(row, column).character;
}

bool HeadlessHost::shows(int row, const std::string& text, std::optional<int> column) const {
    if (row < 1 || row > screen_rows) return false;
    const std::string shown = row_text(row);
    if (column) {
        // Columns count from 1. Text that would run over the edge counts as not shown: 28
        // characters at column 27 need 54 columns, which fails on a 40-column screen. Testing for
        // a column below 1 first keeps the unsigned sum from wrapping.
        if (*column < 1 || *column - 1 + text.size() > shown.size()) return false;
        return shown.compare(*column - 1, text.size(), text) == 0;
    }
    return shown.find(text) != std::string::npos;
}

// Returns an empty string when the row matches. Columns outside every segment must be blanks with
// the attribute `rest`, and where segments overlap the later one wins.
std::string HeadlessHost::row_differs(int row, const std::vector<Segment>& segments,
                                      std::uint8_t rest) const {
    const int width = machine_.console.text().width();
    std::vector<Cell> expected(static_cast<std::size_t>(width), Cell{' ', rest});
    for (const Segment& segment : segments) {
        for (std::size_t i = 0; i < segment.text.size(); ++i) {
            const int column = segment.column + static_cast<int>(i);
            if (column >= 1 && column <= width)
                expected[column - 1] = {static_cast<std::uint8_t>(segment.text[i]),
                                        segment.attribute};
        }
    }
    std::string differences;
    int shown = 0;
    for (int column = 1; column <= width; ++column) {
        const Cell found = machine_.console.text().cell(row, column);
        const Cell want = expected[column - 1];
        if (found == want) continue;
        // Four differences are spelled out; a fifth becomes "..." and ends the search.
        if (++shown > 4) {
            differences += "...\n";
            break;
        }
        char buffer[96];
        std::snprintf(buffer, sizeof buffer,
                      "row %d column %d: expected 0x%02X attribute %02X, found 0x%02X attribute "
                      "%02X\n",
                      row, column, want.character, want.attribute, found.character,
                      found.attribute);
        differences += buffer;
    }
    return differences;
}

namespace {

// Bytes outside printable ASCII are shown as '#' (the full block) or '~'.
char readable(std::uint8_t c) {
    if (c >= 32 && c < 127) return static_cast<char>(c);
    return c == 0xDB ? '#' : '~';
}

}  // namespace

std::string HeadlessHost::dump() const {
    const TextScreen& text = machine_.console.text();
    std::string out;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "screen %dx%d%s, cursor %d,%d%s\n", text.width(),
                  screen_rows, machine_.console.in_graphics_mode() ? " (graphics)" : "", text.row(),
                  text.column(), text.cursor_visible() ? " shown" : "");
    out += buffer;
    for (int row = 1; row <= screen_rows; ++row) {
        std::snprintf(buffer, sizeof buffer, "%2d |", row);
        out += buffer;
        for (int c = 1; c <= text.width(); ++c)
            out.push_back(readable(text.cell(row, c).character));
        out += "|";
        // The attributes as runs of columns, when not all white on black.
        std::string runs;
        int start = 1;
        // The loop goes one column past the edge to close the last run. The width test comes
        // first, so that extra column is never read. Columns 1 to 10 in 07 and the rest of 80 in
        // 1F give " 1-10:07 11-80:1F".
        for (int c = 2; c <= text.width() + 1; ++c) {
            if (c <= text.width() && text.cell(row, c).attribute == text.cell(row, start).attribute)
                continue;
            std::snprintf(buffer, sizeof buffer, " %d-%d:%02X", start, c - 1,
                          text.cell(row, start).attribute);
            runs += buffer;
            start = c;
        }
        if (runs != " 1-" + std::to_string(text.width()) + ":07") out += runs;
        out += "\n";
    }
    return out;
}

::testing::AssertionResult completed(const RunResult& result) {
    // How the game ended does not matter here: a program end with any status passes, provided
    // every step fired and the limit was not reached.
    if (result.steps_left == 0 && !result.hit_time_limit) return ::testing::AssertionSuccess();
    std::string ended = "it returned";
    if (result.hit_time_limit)
        ended = "it was stopped at the time limit";
    else if (result.ended)
        ended = "it ended with status " + std::to_string(result.status) +
                (result.message.empty() ? "" : " (" + result.message + ")");
    return ::testing::AssertionFailure()
           << result.steps_left << " scripted step(s) never fired; " << ended;
}

std::string snapshot_row(const Snapshot& snapshot, int row) {
    std::string out;
    for (int c = 1; c <= snapshot.width; ++c)
        out.push_back(static_cast<char>(snapshot.cell(row, c).character));
    return out;
}

namespace script {

void leave_title(HeadlessHost& host) {
    host.when_shows(23, "Premi un tasto per iniziare.", key::character(' '));
}

void start_game(HeadlessHost& host, const std::vector<std::string>& names) {
    host.when_shows(16, "F2", key::function(2), {}, 8);
    host.when_editing(key::line(std::to_string(names.size())), {}, 10);
    // Player p types the name on row 11 + p, so two players answer on rows 12 and 13.
    for (std::size_t p = 1; p <= names.size(); ++p)
        host.when_editing(key::line(names[p - 1]), {}, static_cast<int>(11 + p));
}

void place_bets(HeadlessHost& host, const std::vector<std::pair<int, int>>& bets) {
    const int players = static_cast<int>(bets.size());
    // Each pair is a horse and a stake. All horses are asked before any stake: with two players
    // the horses are on rows 17 and 18, the stakes on 19 and 20. As steps fire in order, the two
    // loops cannot be merged.
    for (int p = 1; p <= players; ++p)
        host.when_editing(key::line(std::to_string(bets[p - 1].first)), {}, 16 + p);
    for (int p = 1; p <= players; ++p)
        host.when_editing(key::line(std::to_string(bets[p - 1].second)), {}, 16 + players + p);
    host.when_shows(14, "I cavalli sono sulla linea di partenza.", key::character(' '));
}

}  // namespace script

}  // namespace kav
