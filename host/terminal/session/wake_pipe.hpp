#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "host/terminal/session/terminal_event.hpp"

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
    /// The events written since the last drain (a byte that names none
    /// counts as a plain wake-up).
    TerminalEvents drain() {
        TerminalEvents events;
        char buffer[64];
        for (;;) {
            const ssize_t n = ::read(fds_[0], buffer, sizeof buffer);
            if (n > 0) {
                for (ssize_t i = 0; i < n; ++i) events.add(event_of(buffer[i]));
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                break;
            }
        }
        return events;
    }

  private:
    static TerminalEvent event_of(char byte) {
        for (const TerminalEvent event :
             {TerminalEvent::answers, TerminalEvent::continued, TerminalEvent::resized})
            if (byte == static_cast<char>(event)) return event;
        return TerminalEvent::wake;
    }

    int fds_[2] = {-1, -1};
};

}  // namespace kav::terminal
