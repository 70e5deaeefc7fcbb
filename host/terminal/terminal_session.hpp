#pragma once

#include <signal.h>

#include <string>
#include <utility>

#include "host/terminal/frame_encoder.hpp"

namespace kav::terminal {

/// The features of the terminal the program runs in, from TERM, COLORTERM
/// and the terminfo database.
TerminalFeatures detect_features(const char* term, const char* colorterm);

/// The bytes that put the terminal back as it was found, and those that set
/// it up for the game (alternate screen, no line wrap, cursor hidden).
std::string enter_bytes();
std::string restore_bytes(const TerminalFeatures& features);

/// The terminal given to the game: raw input on `input_fd`, the alternate
/// screen on `output_fd`, and the way back on every way out. Destroying the
/// session, a terminating signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT), a stop
/// (SIGTSTP), a crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) and
/// std::terminate all run the same restore routine, which is safe inside a
/// signal handler and runs once. A resize (SIGWINCH) and a continue after a
/// stop (SIGCONT) are reported as the bytes 'w' and 'c' on `events_fd`.
///
/// One session at a time.
class TerminalSession {
  public:
    TerminalSession(int input_fd, int output_fd, const TerminalFeatures& features, int events_fd);
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;
    ~TerminalSession();

    /// False when the terminal could not be set up; `error` says why.
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }

    /// Gives the terminal back (idempotent).
    void restore();
    /// Takes the terminal again after the program was stopped and continued.
    void reenter();

    /// The terminal's size in cells (80 x 25 when it does not say).
    std::pair<int, int> size() const;

  private:
    int input_fd_;
    int output_fd_;
    bool ok_ = false;
    bool installed_ = false;  // the handlers are in place
    std::string error_;
};

/// Blocks the signals that the session handles until `release` (or the end
/// of its life), so that threads started meanwhile leave them to the thread
/// that renders: a frame is then never being written while the restore
/// routine runs.
class SessionSignalBlock {
  public:
    SessionSignalBlock();
    SessionSignalBlock(const SessionSignalBlock&) = delete;
    SessionSignalBlock& operator=(const SessionSignalBlock&) = delete;
    ~SessionSignalBlock() { release(); }

    /// This thread takes the signals again.
    void release();

  private:
    sigset_t saved_;
    bool blocked_ = true;
};

/// Writes all of `bytes` to `fd`, waiting while the terminal is busy; false
/// when the terminal has gone.
bool write_all(int fd, const std::string& bytes);

}  // namespace kav::terminal
