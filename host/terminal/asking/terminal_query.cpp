/*
 * Writes a batch of questions to the terminal, then polls and reads in turns, handing each chunk
 * to the reader, until the round's fence is seen, the time runs out or the input ends or fails.
 */
#include "host/terminal/asking/terminal_query.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "host/terminal/session/terminal_write.hpp"

namespace kav::terminal {

void ask_terminal(int input_fd, int output_fd, Clock& clock, Micros patience,
                  const std::string& questions, int round, AnswerReader& reader,
                  std::vector<KeyEvent>& keys) {
    if (!write_all(output_fd, questions)) return;
    const Micros until = clock.now() + patience;
    char buffer[512];
    while (!reader.fenced(round)) {
        const Micros left = until - clock.now();
        if (left <= 0) break;
        pollfd fd{input_fd, POLLIN, 0};
        // Rounded up to whole milliseconds: a remainder of 400 would otherwise become 0 and the
        // loop would spin.
        const int ready = ::poll(&fd, 1, static_cast<int>((left + 999) / 1000));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || (fd.revents & POLLIN) == 0) break;
        const ssize_t n = ::read(input_fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        reader.feed(std::string_view(buffer, static_cast<std::size_t>(n)), clock.now(), keys);
    }
}

}  // namespace kav::terminal
