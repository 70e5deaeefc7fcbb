#include "host/terminal/keyboard_reader.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace kav::terminal {

void read_keys(Console& console, TerminalOutput& output, Clock& clock, int input_fd, WakePipe& stop,
               AnswerReader& input, const std::vector<KeyEvent>& typed,
               std::optional<Listening> listening) {
    const auto press = [&](const std::vector<KeyEvent>& keys) {
        if (!keys.empty()) output.key_pressed(clock.now());
        for (const KeyEvent& key : keys) console.press_key(key);
    };
    press(typed);
    std::vector<KeyEvent> keys;
    char buffer[256];
    for (;;) {
        int timeout = -1;
        auto wait_until = [&](Micros deadline) {
            const Micros wait = deadline - clock.now();
            const int ms = wait <= 0 ? 0 : static_cast<int>((wait + 999) / 1000);
            timeout = timeout < 0 ? ms : std::min(timeout, ms);
        };
        if (const auto deadline = input.deadline()) wait_until(*deadline);
        if (listening) wait_until(listening->until);
        pollfd fds[2] = {{input_fd, POLLIN, 0}, {stop.read_fd(), POLLIN, 0}};
        const int ready = ::poll(fds, 2, timeout);
        if (ready < 0 && errno != EINTR) break;
        if (fds[1].revents != 0) break;
        keys.clear();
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
        input.expire(clock.now(), keys);
        if (listening && (input.fenced() || clock.now() >= listening->until)) {
            if (input.fenced()) listening->late->deliver(input.answers());
            listening.reset();
        }
        press(keys);
    }
}

}  // namespace kav::terminal
