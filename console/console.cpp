#include "console/console.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace kav {

namespace {
constexpr Micros hundredth = micros_per_second / 100;
// One pass of a counted busy pause: the same on every machine, so the
// game's 5400-pass pause shows its message for about 5 s.
constexpr Micros pause_pass_length = 1000;
// Paced passes (empty key reads, pause passes) are counted at their length,
// but the processor is handed back only once the count runs far enough ahead
// of the clock, and then until the clock has caught up; each wake-up costs
// some tens of microseconds of system time. A game that reads the keys waits
// for a key (which ends the rest at once) or counts whole seconds of reads
// (the standings' 50 s), so its rests are half a second (`key_read_rest`):
// two wake-ups a second instead of two hundred. The game's counted pauses
// are whole tenths of a second (0.3 s, 1.9 s, 5.4 s), so theirs are a tenth:
// each pause ends with a rest, and what follows it happens after the pause.
constexpr Micros pause_rest = 100'000;
}  // namespace

Console::Console(Clock& clock, HostOutput& host) : clock_(clock), host_(host) {
    published_.cells = text_.cells();
    published_.width = text_.width();
}

Console::~Console() = default;

void Console::illegal_function_call() {
    throw ProgramEnd{1, "Illegal function call"};
}

void Console::check_stop() {
    if (stop_requested_.load()) throw ProgramEnd{0, {}};
}

void Console::service_break() {
    ++operations_;
    check_stop();
    advance_sound();
    if (handler_running_ || !keyboard_.break_pending() || !break_handler_) return;
    keyboard_.take_break();
    // The break key is a key press: what it does happens now, not at the
    // end of a rest.
    key_taken();
    handler_running_ = true;
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{handler_running_};
    break_handler_();
}

void Console::trap_break_key(std::uint8_t shift_flags, std::uint8_t scan_code,
                             std::function<void()> handler) {
    service_break();
    break_handler_ = std::move(handler);
    keyboard_.trap(shift_flags, scan_code);
}

void Console::pace(Micros length, Micros rest) {
    // What a pass shows belongs to the time the count has reached.
    if (picture_changed()) {
        catch_up();
        publish_if_changed();
    }
    check_stop();
    advance_sound();
    // The pass after a key counts nothing, so that what the game draws in
    // answer to the key (often only after that pass) shows at once.
    if (after_key_) {
        after_key_ = false;
        return;
    }
    paced_until_ = std::max(paced_until_, clock_.now()) + length;
    if (paced_until_ - clock_.now() >= rest) rest_until(paced_until_);
}

void Console::key_taken() {
    paced_until_ = 0;
    after_key_ = true;
}

void Console::catch_up() {
    if (paced_until_ > clock_.now()) rest_until(paced_until_);
}

Bytes Console::take_key() {
    Bytes key = keyboard_.read();
    // A key ends the rest: what the game does with it happens now.
    if (!key.empty()) key_taken();
    return key;
}

void Console::idle_until(Micros deadline) {
    if (picture_changed()) {
        catch_up();
        publish_if_changed();
    }
    rest_until(deadline);
}

void Console::rest_until(Micros deadline) {
    check_stop();
    advance_sound();
    // Each sleep ends at the latest at the next tick that changes the
    // speaker, so that the host hears of every change on time; a sleep cut
    // short by a key press (or a stop) ends the rest.
    for (Micros now = clock_.now(); now < deadline; now = clock_.now()) {
        const std::optional<Micros> change = sound_.next_change();
        const Micros until = change ? std::min(deadline, *change) : deadline;
        clock_.sleep_until(until);
        check_stop();
        advance_sound();
        if (clock_.now() < until) break;
    }
}

bool Console::picture_changed() const {
    return text_.revision() != published_text_revision_ ||
           graphics_.revision() != published_graphics_revision_ ||
           text_.cursor_visible() != published_cursor_visible_ ||
           descriptions_.serial() != published_description_;
}

void Console::publish_if_changed() {
    if (!picture_changed()) return;
    const bool cursor = text_.cursor_visible();
    Snapshot next;
    next.width = text_.width();
    next.cells = text_.cells();
    next.cursor_visible = cursor;
    next.insert_mode = text_.insert_cursor();
    next.cursor_row = text_.row();
    next.cursor_column = std::min(text_.column(), text_.width());
    next.graphics = graphics_mode_;
    next.descriptions = descriptions_.recent();
    next.line_input = line_input_;
    if (graphics_mode_) {
        next.pixels = graphics_.pixels();
        next.palette = graphics_.palette();
        next.text_intact = graphics_.text_intact();
        next.border = graphics_.palette()[0];
    } else {
        next.border = static_cast<std::uint8_t>(text_.border());
    }
    {
        std::lock_guard lock(snapshot_mutex_);
        next.generation = published_.generation + 1;
        published_ = std::move(next);
    }
    published_text_revision_ = text_.revision();
    published_graphics_revision_ = graphics_.revision();
    published_cursor_visible_ = cursor;
    published_description_ = descriptions_.serial();
    host_.screen_changed();
}

void Console::describe(const Bytes& line) {
    service_break();
    descriptions_.add(line);
    // The line goes out at once, with the picture it tells of.
    catch_up();
    publish_if_changed();
}

Snapshot Console::snapshot() const {
    std::lock_guard lock(snapshot_mutex_);
    return published_;
}

void Console::press_key(const KeyEvent& key) {
    keyboard_.press(key);
    clock_.wake();
}

void Console::request_stop() {
    stop_requested_.store(true);
    clock_.wake();
}

// --- keyboard, clock and random numbers ---------------------------------

Bytes Console::read_key() {
    service_break();
    if (Bytes key = take_key(); !key.empty()) return key;
    pace(empty_read_length, key_read_rest);
    return take_key();
}

void Console::pause_pass() {
    service_break();
    pace(pause_pass_length, pause_rest);
}

void Console::set_soft_key(int key_number, const Bytes& text) {
    service_break();
    if (!((key_number >= 1 && key_number <= 10) || key_number == 30 || key_number == 31))
        illegal_function_call();
    keyboard_.set_soft_key(key_number, text);
    if (text_.key_line_on()) draw_key_line();
}

float Console::timer_seconds() {
    service_break();
    catch_up();
    auto read = [this] {
        const Micros of_day = clock_.now() % micros_per_day;
        return static_cast<float>(static_cast<double>(of_day / hundredth) / 100.0);
    };
    float value = read();
    if (value == last_timer_) {
        // A poll straight after a poll, or the third read of one hundredth,
        // waits for the next one, so a polling loop never spins. A first
        // repeat after other work is the start of a new wait and comes at
        // once: a wait that follows another lasts what it asks.
        const bool polled_again = operations_ == timer_read_at_ + 1;
        if (polled_again || timer_repeats_ >= 2) {
            const Micros now = clock_.now();
            idle_until((now / hundredth + 1) * hundredth);
            value = read();
        }
    }
    timer_repeats_ = value == last_timer_ ? timer_repeats_ + 1 : 1;
    last_timer_ = value;
    timer_read_at_ = operations_;
    return value;
}

Bytes Console::clock_text() {
    service_break();
    catch_up();
    const Micros of_day = clock_.now() % micros_per_day;
    // Round to the nearest second: 50 hundredths or more round up.
    long seconds = static_cast<long>((of_day / hundredth + 50) / 100) % 86400;
    char text[16];
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return text;
}

float Console::random_unit() {
    service_break();
    return random_.next();
}

void Console::reseed_random(double seed) {
    service_break();
    random_.reseed(seed);
}

}  // namespace kav
