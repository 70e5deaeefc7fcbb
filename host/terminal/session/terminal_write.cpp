#include "host/terminal/session/terminal_write.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>

namespace kav::terminal {

namespace {

/// `fd`'s terminal opened again for writing, non-blocking: a description
/// of its own, so the flag touches neither the shell's nor the input's.
/// -1 where it cannot be, or is not the same terminal.
int open_again(int fd) {
    char path[PATH_MAX];
    if (::ttyname_r(fd, path, sizeof path) != 0) return -1;
    const int own = ::open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (own < 0) return -1;
    struct stat a {};
    struct stat b {};
    if (::fstat(fd, &a) != 0 || ::fstat(own, &b) != 0 || a.st_rdev != b.st_rdev) {
        ::close(own);
        return -1;
    }
    return own;
}

/// Writes what `fd` takes now of `bytes` from `done` on, until all is
/// written or the terminal would block; false when it has gone.
bool write_what_it_takes(int fd, const std::string& bytes, std::size_t& done) {
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return true;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

bool write_all(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (write_what_it_takes(fd, bytes, done)) {
        if (done == bytes.size()) return true;
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, 100);
    }
    return false;
}

TerminalWriter::TerminalWriter(int fd) : fd_(fd), own_(open_again(fd)) {}

TerminalWriter::~TerminalWriter() {
    if (own_ >= 0) ::close(own_);
}

bool TerminalWriter::write(const std::string& bytes) {
    if (own_ < 0) return write_all(fd_, bytes);
    queue_ += bytes;
    return flush();
}

bool TerminalWriter::flush() {
    const bool ok = write_what_it_takes(own_, queue_, done_);
    if (!ok || !pending()) discard();
    return ok;
}

bool TerminalWriter::drain(int patience_ms) {
    using Steady = std::chrono::steady_clock;
    const auto until = Steady::now() + std::chrono::milliseconds(patience_ms);
    while (pending()) {
        int timeout = -1;
        if (patience_ms >= 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - Steady::now());
            if (left.count() <= 0) return false;
            timeout = static_cast<int>(left.count());
        }
        pollfd p{own_, POLLOUT, 0};
        ::poll(&p, 1, timeout);
        if (!flush()) return false;
    }
    return true;
}

}  // namespace kav::terminal
