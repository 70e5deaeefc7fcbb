/*
 * Pushes a string through write(2) until the descriptor has taken it whole, carrying on after
 * short writes and interrupted calls.
 */
#include "host/terminal/terminal_write.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace kav::terminal {

bool write_all(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The poll's result is ignored: room, a signal or 100 ms all lead back to the write.
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace kav::terminal
