#pragma once

#include <signal.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "host/terminal/frame_encoder.hpp"

namespace kav::terminal {

/// The features of the terminal the program runs in, from TERM, COLORTERM
/// and the terminfo database.
TerminalFeatures detect_features(const char* term, const char* colorterm);

/// The bytes that put the terminal back as it was found, and those that set
/// it up for the game (alternate screen, no line wrap, cursor hidden, and the
/// modes of `features`: the kitty keyboard protocol, the PC's palette).
std::string enter_bytes(const TerminalFeatures& features = {});
std::string restore_bytes(const TerminalFeatures& features);
/// The bytes that change the terminal's modes from those of `before` to
/// those of `features`.
std::string mode_bytes(const TerminalFeatures& features, const TerminalFeatures& before = {});

/// Why the terminal named `term` (TERM; null when unset) cannot show the
/// game, when it cannot: no TERM at all, or a terminal that cannot move its
/// cursor (`dumb`, or a terminfo entry without cursor addressing). A name
/// the terminfo database does not know plays as an xterm would.
std::optional<std::string> unsupported_terminal(const char* term);

/// What the session does with a signal that arrives while it holds the
/// terminal.
enum class SignalRole {
    none,    // left as it is: cannot be caught, or ends nothing by default
    ending,  // the terminal is given back, then the process dies of it
    crash,   // the same, then the signal goes on to its previous handler
    stop,    // the terminal is given back, the process stops, then takes it again
    event,   // reported on the events pipe (a resize, a continue)
};
SignalRole signal_role(int sig);

/// The terminal given to the game: raw input on `input_fd`, the alternate
/// screen on `output_fd`, and the way back on every way out. `end`, the
/// destructor, every signal whose default action ends the process (SIGINT,
/// SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGALRM, the real-time
/// signals and the rest), a stop (SIGTSTP), a crash (SIGSEGV, SIGBUS, SIGFPE,
/// SIGILL, SIGABRT) and std::terminate all run the same restore routine,
/// which is safe inside a signal handler and runs once. After it an ending
/// signal ends the process as it would have without the session, so the
/// shell sees the same status; a stop stops it as SIGTSTP does. A signal the
/// program was started with ignored stays ignored. A resize (SIGWINCH) and a
/// continue after a stop (SIGCONT) are reported as the bytes 'w' and 'c' on
/// `events_fd`.
///
/// One session at a time.
class TerminalSession {
  public:
    TerminalSession(int input_fd, int output_fd, const TerminalFeatures& features, int events_fd);
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;
    /// Ends the session, if `end` has not.
    ~TerminalSession();

    /// False when the terminal could not be set up; `error` says why.
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }

    /// Gives the terminal back for good, in this order, with every signal
    /// held meanwhile: the normal screen, `last_words` on it (UTF-8 lines),
    /// then the terminal's settings (the keys typed for the game and not read
    /// are dropped, so that the shell does not run them), then the signal
    /// dispositions the program was started with. Call it once the input is
    /// no longer read; it acts once.
    ///
    /// The last words go out before the terminal's own mode is back: in it, a
    /// Ctrl+C that is still on its way (the rest of a paste) discards the
    /// output the terminal has not shown yet. For the same reason the
    /// keyboard's signals (SIGINT, SIGQUIT, SIGTSTP) stay held on this thread
    /// until the process exits: they must not kill or stop a program that has
    /// already ended. The other signals are let through again.
    void end(std::string_view last_words = {});
    /// Takes the terminal again after the program was stopped and continued.
    void reenter();
    /// Sets the terminal's modes to those of `features` (found once the
    /// terminal has answered), and gives them back on every way out.
    void set_features(const TerminalFeatures& features);

    /// The terminal's size in cells (80 x 25 when it does not say).
    std::pair<int, int> size() const;
    /// Its size in pixels, where it says (else 0 x 0).
    std::pair<int, int> pixel_size() const;

  private:
    int input_fd_;
    int output_fd_;
    bool ok_ = false;
    bool installed_ = false;  // the handlers are in place
    bool ended_ = false;
    TerminalFeatures features_;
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
