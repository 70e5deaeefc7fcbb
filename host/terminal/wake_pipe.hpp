#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "host/terminal/terminal_event.hpp"

namespace kav::terminal {

/// A pipe that wakes a poll(): any thread writes a byte, the owner drains.
class WakePipe {
  public:
    WakePipe() {
        if (::pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) fds_[0] = fds_[1] = -1;
    }
    WakePipe(const WakePipe&) = delete;
    WakePipe& operator=(const WakePipe&) = delete;
    ~WakePipe() {
        for (int fd : fds_)
            if (fd >= 0) ::close(fd);
    }
    bool ok() const { return fds_[0] >= 0; }
    int read_fd() const { return fds_[0]; }
    int write_fd() const { return fds_[1]; }

    /// Writes `event`; safe from any thread and from a signal handler. A
    /// full pipe already holds a wake-up.
    void notify(TerminalEvent event = TerminalEvent::wake) {
        const char byte = static_cast<char>(event);
        [[maybe_unused]] const ssize_t n = ::write(fds_[1], &byte, 1);
    }
    /// The bytes written since the last drain.
    std::string drain() {
        std::string events;
        char buffer[64];
        for (;;) {
            const ssize_t n = ::read(fds_[0], buffer, sizeof buffer);
            if (n > 0) {
                events.append(buffer, static_cast<std::size_t>(n));
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                break;
            }
        }
        return events;
    }

  private:
    int fds_[2] = {-1, -1};
};

}  // namespace kav::terminal
