/*
 * Runs the thread that waits on the terminal's input and the stop pipe together. Bytes read go to
 * the answer reader, which yields keys for the console and collects the terminal's answers for the
 * rendering thread. The wait is cut short by the reader's own deadline and by the end of the
 * listening time.
 */
#include "host/terminal/keyboard_reader.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "host/common/game_thread.hpp"

namespace kav::terminal {

KeyboardThread::KeyboardThread(Console& console, Clock& clock, int input_fd, WakePipe& stop_pipe,
                               const KeyGate& gate, AnswerReader& input,
                               std::vector<KeyEvent> typed, std::optional<Listening> listening)
    : console_(console), clock_(clock), stop_(stop_pipe), gate_(gate) {
    // `input` is captured by reference, so it must outlive the thread; the keys and `listening`
    // are the thread's own copies.
    thread_ = std::thread([this, input_fd, &input, typed = std::move(typed), listening] {
        host::name_this_thread("kav-keys");
        read_keys(input_fd, input, typed, listening);
    });
}

void KeyboardThread::stop() {
    // A second call, such as the destructor's after an explicit stop, finds nothing to join and
    // returns.
    if (!thread_.joinable()) return;
    stop_.notify();
    thread_.join();
}

void KeyboardThread::read_keys(int input_fd, AnswerReader& input, std::vector<KeyEvent> typed,
                               std::optional<Listening> listening) {
    Clock& clock = clock_;
    Console& console = console_;
    WakePipe& stop = stop_;
    const auto press = [&](const std::vector<KeyEvent>& keys) {
        bool pressed = false;
        for (const KeyEvent& key : keys) {
            if (!gate_.lets_through(key)) continue;
            console.press_key(key);
            pressed = true;
        }
        // The time is stored once for a batch, and not at all when the gate held back each key.
        if (pressed) last_key_.store(clock.now());
    };
    press(typed);
    // The sixel geometry is asked again after a resize: an answer that
    // changes it is handed on as late answers are.
    LateAnswers* const late = listening ? listening->late : nullptr;
    // `late` was copied out above, so geometry changes can still be delivered after this reset.
    if (listening && listening->until == 0) listening.reset();
    const auto geometry = [&input] {
        return std::pair(input.answers().sixel_max_width, input.answers().sixel_max_height);
    };
    auto told_geometry = geometry();
    std::vector<KeyEvent> keys;
    char buffer[256];
    for (;;) {
        int timeout = -1;
        auto wait_until = [&](Micros deadline) {
            const Micros wait = deadline - clock.now();
            // Rounded up to whole milliseconds: 1500 µs waits 2 ms. Rounded down, the last part of
            // a millisecond would poll with 0 again and again.
            const int ms = wait <= 0 ? 0 : static_cast<int>((wait + 999) / 1000);
            // -1 means no limit to `poll`, so the first deadline replaces it and later ones can
            // only shorten the wait.
            timeout = timeout < 0 ? ms : std::min(timeout, ms);
        };
        if (const auto deadline = input.deadline()) wait_until(*deadline);
        if (listening) wait_until(listening->until);
        pollfd fds[2] = {{input_fd, POLLIN, 0}, {stop.read_fd(), POLLIN, 0}};
        const int ready = ::poll(fds, 2, timeout);
        if (ready < 0 && errno != EINTR) break;
        if (fds[1].revents != 0) break;
        keys.clear();
        // Input is looked at before a hang-up, so bytes that came ahead of it are still read.
        if (fds[0].revents & POLLIN) {
            const ssize_t n = ::read(input_fd, buffer, sizeof buffer);
            if (n > 0) {
                input.feed(std::string_view(buffer, static_cast<std::size_t>(n)), clock.now(),
                           keys);
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                console.request_stop();
                break;
            }
        } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            console.request_stop();
            break;
        }
        // Also reached when the poll timed out, which is how a lone Esc becomes a key.
        input.expire(clock.now(), keys);
        if (listening && (input.fenced() || clock.now() >= listening->until)) {
            // When the time runs out without the fence, nothing is delivered, but the current
            // geometry still becomes the one to compare with.
            if (input.fenced()) listening->late->deliver(input.answers());
            listening.reset();
            told_geometry = geometry();
        } else if (!listening && late != nullptr && geometry() != told_geometry) {
            told_geometry = geometry();
            late->deliver(input.answers());
        }
        press(keys);
    }
}

}  // namespace kav::terminal
