// What the console's units share: the break key, the stop, and publishing
// the picture to the host.
#include "console/console.hpp"

#include <algorithm>
#include <utility>

namespace kav {

// Cells and width are filled in here so that a snapshot taken before the first publish already has
// a matching pair.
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

// A requested stop is thrown before any break is looked at. The break stays pending while no
// handler is set or one is still running, so a handler that comes back here, through describe for
// instance, is not entered twice.
void Console::service_break() {
    pacing_.operation();
    check_stop();
    advance_sound();
    if (handler_running_ || !keyboard_.break_pending() || !break_handler_) return;
    keyboard_.take_break();
    // The break key is a key press: what it does happens now, not at the
    // end of a rest.
    pacing_.break_serviced();
    handler_running_ = true;
    // Resets the flag on every way out, including a ProgramEnd thrown through the handler;
    // otherwise no later break would be served.
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{handler_running_};
    break_handler_();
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
    // The column can stand past the last one: 81 at width 80 is published as 80.
    next.cursor_column = std::min(text_.column(), text_.width());
    next.graphics = graphics_mode_;
    next.descriptions = descriptions_.recent();
    next.screen = text_.screens();
    next.continued = text_.continued();
    // Rows told for an earlier screen are left out, since they would point into a picture that is
    // gone.
    if (told_screen_ == text_.screens()) next.told_rows = told_rows_;
    next.line_input = line_input_;
    next.line_answer = line_answer_;
    if (graphics_mode_) {
        next.pixels = graphics_.pixels();
        next.palette = graphics_.palette();
        next.text_intact = graphics_.text_intact();
        next.border = graphics_.palette()[0];
    } else {
        next.border = static_cast<std::uint8_t>(text_.border());
    }
    {
        // The snapshot is built before locking, so readers wait only for the move.
        std::lock_guard lock(snapshot_mutex_);
        next.generation = published_.generation + 1;
        published_ = std::move(next);
    }
    published_text_revision_ = text_.revision();
    published_graphics_revision_ = graphics_.revision();
    published_cursor_visible_ = cursor;
    published_description_ = descriptions_.serial();
    // Called with the mutex released, so the host may take a snapshot from inside this call
    // without deadlock.
    host_.screen_changed();
}

void Console::describe(const Bytes& line) {
    service_break();
    descriptions_.add(line, text_.screens());
    // The line goes out at once, with the picture it tells of.
    catch_up();
    publish_if_changed();
}

// Publishes nothing by itself: the rows go out with the next changed picture.
void Console::tell_rows(int first, int last) {
    told_rows_ = {first, last};
    told_screen_ = text_.screens();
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
    // Set before the wake, so that a sleeper roused by it finds the flag at its next check_stop.
    stop_requested_.store(true);
    clock_.wake();
}

}  // namespace kav
