#pragma once

#include <signal.h>
#include <termios.h>

#include <string_view>

namespace kav::terminal {

/// What the session does with a signal that arrives while it holds the
/// terminal.
enum class SignalRole {
    none,    // left as it is: cannot be caught, or ends nothing by default
    ending,  // the terminal is given back, then the process dies of it
    crash,   // the same, then the signal goes on to its previous handler
    stop,    // the terminal is given back, the process stops, then takes it again
    event,   // reported as a `TerminalEvent` (a resize, a continue)
};
SignalRole signal_role(int sig);

/// The signals whose handlers write or restore the terminal, except the
/// crashes (which come from the thread that faulted): only the rendering
/// thread takes them, and none of them interrupts a handler.
sigset_t asynchronous_signals();

/// The way back that the signal handlers take: one record for the process
/// (a signal handler can reach nothing else), so one session at a time.
///
/// `install_restore` keeps what the terminal was (`saved`, its file
/// descriptors, the pipe for the events) and puts the handlers of every
/// signal in place (`signal_role`), and one for std::terminate. A signal
/// that was ignored stays ignored, and one that someone else in the process
/// handles stays theirs; only the crashes are passed on to the handler
/// before. After the restore an ending signal ends the process as it would
/// have without the session, so the shell sees the same status; a stop
/// stops it as SIGTSTP does, and then asks for the terminal again.
void install_restore(int input_fd, int output_fd, int events_fd, const termios& saved);
/// The bytes the restore writes first (at most 256).
void set_restore_bytes(std::string_view bytes);
/// The terminal was taken (again): the next restore gives it back.
void arm_restore();
/// How long a signal's way back waits for a terminal that takes no bytes:
/// an ending signal ends the program well within a second.
constexpr int signal_patience_ms = 500;
/// The restore routine: async-signal-safe (write, poll, fcntl, tcsetattr,
/// tcflush) and run once for every time the terminal was taken. The restore
/// bytes go first, then `last_words`, then the settings; the keys typed for
/// the game and not read are dropped. The bytes the terminal has not taken
/// within `patience_ms` (one that has stopped reading) are given up; the
/// settings always come back.
void restore_terminal(std::string_view last_words = {},
                      int patience_ms = signal_patience_ms) noexcept;
/// The signal dispositions and the terminate handler as they were before
/// `install_restore`; no event is reported any more.
void remove_restore();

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

}  // namespace kav::terminal
