#pragma once

#include <string>

namespace kav::terminal {

/// Writes all of `bytes` to `fd`, waiting while the terminal is busy; false
/// when the terminal has gone.
bool write_all(int fd, const std::string& bytes);

/// The loop's way to the terminal: bytes are queued and written as the
/// terminal takes them, on a description of the terminal of its own that
/// never blocks, so that a terminal that stops reading (a stalled link)
/// holds up no wait of the loop: it still sees the game end and its events
/// while the bytes wait. Where the terminal cannot be opened again, the
/// bytes are written at once, waiting as `write_all` does.
class TerminalWriter {
  public:
    /// For the terminal on `fd`.
    explicit TerminalWriter(int fd);
    TerminalWriter(const TerminalWriter&) = delete;
    TerminalWriter& operator=(const TerminalWriter&) = delete;
    ~TerminalWriter();

    /// Queues `bytes` and writes what the terminal takes now; false when the
    /// terminal has gone.
    bool write(const std::string& bytes);
    /// Writes what the terminal takes now of what is queued; false when the
    /// terminal has gone.
    bool flush();
    /// Waits until the queue is written, for at most `patience_ms` when that
    /// is not negative; false when the terminal has gone or the time ran
    /// out.
    bool drain(int patience_ms = -1);
    /// Drops what is queued: the terminal was given back meanwhile (the
    /// way back cancels a sequence cut off), and all is drawn again.
    void discard() {
        queue_.clear();
        done_ = 0;
    }
    /// Whether bytes wait for the terminal.
    bool pending() const { return done_ < queue_.size(); }
    /// The descriptor to wait on for room (POLLOUT) while bytes wait.
    int fd() const { return own_ >= 0 ? own_ : fd_; }

  private:
    int fd_;
    int own_ = -1;  // the terminal opened again, non-blocking
    std::string queue_;
    std::size_t done_ = 0;
};

}  // namespace kav::terminal
