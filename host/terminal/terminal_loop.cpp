#include "host/terminal/terminal_loop.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "host/common/picture.hpp"
#include "host/terminal/session/terminal_write.hpp"

namespace kav::terminal {

namespace {

/// At most this many frames a second.
constexpr Micros frame_interval = micros_per_second / 60;
/// How long the last bytes wait for a terminal that takes nothing.
constexpr int last_bytes_patience_ms = 2'000;

/// The graphics screen's picture as the monitor shows it, the line-input
/// cursor drawn steady.
std::vector<std::uint32_t> graphics_picture(const Snapshot& snapshot) {
    return host::render_picture(snapshot, {true, true}).pixels;
}

std::unique_ptr<ScreenPainter> painter_for(const TerminalModes& modes) {
    return std::make_unique<ScreenPainter>(modes, graphics_picture);
}

/// The terminal's cells and their size in pixels now.
CellGeometry geometry_of(const TerminalSession& session, const TerminalAnswers& answers) {
    const auto [columns, rows] = session.size();
    const auto [pixel_width, pixel_height] = session.pixel_size();
    return cell_geometry(columns, rows, pixel_width, pixel_height, answers);
}

}  // namespace

TerminalModes choose_modes(const TerminalAnswers& answers, const ModeChoice& choice) {
    if (choice.plain_text) return {.features = choice.guessed};
    return choose_modes(answers, choice.guessed, choice.forced, choice.multiplexer);
}

TerminalLoop::TerminalLoop(TerminalSession& session, Console& console, host::LoopOutput& output,
                           WakePipe& events, Clock& clock, const KeyboardThread& keys,
                           KeyGate& gate, LateAnswers& late, const ModeChoice& choice,
                           const TerminalAnswers& answers)
    : session_(session),
      console_(console),
      output_(output),
      events_(events),
      clock_(clock),
      keys_(keys),
      gate_(gate),
      late_(late),
      choice_(choice),
      answers_(answers),
      painter_(
          painter_for(choose_modes(answers, choice.guessed, choice.forced, choice.multiplexer))),
      geometry_(geometry_of(session, answers)),
      // The blink counts from the clock's own zero.
      pacer_(frame_interval, clock.now()) {
    if (choice.plain_text) text_.emplace(choice.guessed.charset);
    painter_->terminal_reset();
}

void TerminalLoop::run(const host::GameThread& game) {
    while (!game.ended_yet()) {
        const TerminalEvents events = wait_for_events();
        if (game.ended_yet()) break;
        handle(events);
        note_keys();
        draw_when_due();
    }
}

// --- events -------------------------------------------------------------

/// Sleeps until an event or the pacer's next time, and drains the pipe.
/// While bytes wait for the terminal, no frame is due: it sleeps until an
/// event or room for them, and writes what the terminal takes.
TerminalEvents TerminalLoop::wait_for_events() {
    const Micros now = clock_.now();
    const bool writing = writer_.pending() && !terminal_gone_;
    int timeout = -1;  // until an event
    if (const auto wake_at = pacer_.wake_at(now); wake_at && !writing)
        timeout = static_cast<int>((std::max<Micros>(*wake_at - now, 0) + 999) / 1000);
    pollfd fds[2] = {{events_.read_fd(), POLLIN, 0}, {writer_.fd(), POLLOUT, 0}};
    const int ready = ::poll(fds, writing ? 2 : 1, timeout);
    if (writing && fds[1].revents != 0) written(writer_.flush());
    // A wait that ran out found the pipe empty: nothing to drain (and a
    // wake-up written since is still there for the next poll, which it
    // ends at once).
    if (ready <= 0 || (fds[0].revents & POLLIN) == 0) return {};
    const TerminalEvents events = events_.drain();
    // Only after the drain: a wake-up written meanwhile was drained with the
    // rest, and what it brought is taken after this.
    output_.woken();
    return events;
}

void TerminalLoop::handle(const TerminalEvents& events) {
    if (output_.take_picture()) pacer_.picture_changed();
    if (events.has(TerminalEvent::answers)) take_late_answers();
    if (events.has(TerminalEvent::continued)) {
        take_terminal_back();
    } else if (events.has(TerminalEvent::resized)) {
        resized();
    }
}

/// The terminal answered after the first frame: its modes now.
void TerminalLoop::take_late_answers() {
    const auto more = late_.take();
    if (!more) return;
    wait_until_written();  // the session writes the new modes itself
    answers_ = *more;
    const TerminalModes modes = choose_modes(answers_, choice_);
    session_.set_features(modes.features);
    painter_ = painter_for(modes);
    painter_->invalidate();
    geometry_ = geometry_of(session_, answers_);
    shown_lost();
}

/// The program was stopped and continued: the terminal is set up again.
void TerminalLoop::take_terminal_back() {
    // The rest of a frame cut off by the stop would land on the normal
    // screen the stop gave back: dropped, and the sequence it cut off is
    // cancelled (the way back did that already, unless the stop was one
    // that gives nothing back).
    writer_.discard();
    write("\x18");
    wait_until_written();
    session_.reenter();
    painter_->terminal_reset();
    geometry_ = geometry_of(session_, answers_);
    shown_lost();
}

void TerminalLoop::resized() {
    // A larger window may allow a larger sixel image: asked again, and
    // drawn anew when the answer comes (as late answers are).
    if (painter_->modes().images == ImageProtocol::sixel) write(sixel_geometry_query());
    painter_->invalidate();
    geometry_ = geometry_of(session_, answers_);
    // The keys typed from now on meet the new size at once, not at the next
    // frame.
    shut_gate_while_unseen(console_.snapshot());
    shown_lost();
}

/// What the terminal showed is gone: drawn again at once. (Plain text is
/// never drawn again: a screen reader would read it all again.)
void TerminalLoop::shown_lost() {
    if (!text_) pacer_.shown_lost(true);
}

// --- keys ---------------------------------------------------------------

/// The picture that answers a key is drawn at once.
void TerminalLoop::note_keys() {
    pacer_.key_pressed(keys_.last_key());
}

/// Where the terminal is too small for `snapshot`, the notice shows in
/// place of the game and the keys typed go nowhere. (Plain text fits any
/// terminal.)
void TerminalLoop::shut_gate_while_unseen(const Snapshot& snapshot) {
    gate_.set_open(text_ ||
                   choose_layout(snapshot, geometry_.columns, geometry_.rows) != Layout::too_small);
}

// --- drawing ------------------------------------------------------------

void TerminalLoop::draw_when_due() {
    // The next frame once the terminal has taken the last: a terminal that
    // reads slowly gets the latest picture, never a backlog.
    if (writer_.pending()) return;
    const Micros now = clock_.now();
    std::string bytes;
    if (const auto phase = pacer_.frame(now)) {
        // The terminal blinks the cursor itself; only the characters are ours.
        const Snapshot snapshot = console_.snapshot();
        shut_gate_while_unseen(snapshot);
        bytes =
            text_ ? text_->write(snapshot) : painter_->paint(snapshot, geometry_, phase->text_on);
        pacer_.drawn(now, *phase);
        pacer_.set_blinking({painter_->blinking(), false});
    }
    bytes.append(static_cast<std::size_t>(std::min(output_.take_bells(), 4)), '\a');
    write(bytes);
}

// --- ending -------------------------------------------------------------

void TerminalLoop::finish() {
    if (text_) write(text_->finish());
    if (!terminal_gone_) writer_.drain(last_bytes_patience_ms);
}

void TerminalLoop::write(const std::string& bytes) {
    if (bytes.empty() || terminal_gone_) return;
    written(writer_.write(bytes));
}

/// A terminal that takes no more bytes has gone: the program stops.
void TerminalLoop::written(bool ok) {
    if (ok || terminal_gone_) return;
    terminal_gone_ = true;
    console_.request_stop();
}

/// Before the session writes to the terminal itself: what is queued goes
/// first. (A stalled terminal holds this up; a signal still ends it.)
void TerminalLoop::wait_until_written() {
    if (!terminal_gone_) written(writer_.drain());
}

}  // namespace kav::terminal
