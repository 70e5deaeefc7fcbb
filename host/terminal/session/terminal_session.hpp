#pragma once

#include <termios.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "host/terminal/drawing/frame_encoder.hpp"
#include "host/terminal/session/session_signals.hpp"
#include "host/terminal/session/terminal_features.hpp"

namespace kav::terminal {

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
/// continue after a stop (SIGCONT) are reported on `events_fd` as
/// `TerminalEvent::resized` and `TerminalEvent::continued`. The signals'
/// part is `install_restore`'s (session_signals.hpp); the session sets the
/// terminal up and takes it back.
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
    /// Where the terminal is smaller than `columns` x `rows`, asks it to
    /// grow to them (keeping a larger width or height), as a window's
    /// terminal may (XTWINOPS 8), and gives it the size it had on every way
    /// out; asked again when the terminal is taken again after a stop. A
    /// terminal that does not obey stays as it is. At the end, a terminal
    /// that obeyed is waited for (a while) until it has the size it had.
    void ask_for_size(int columns, int rows);

    /// The terminal's size in cells (80 x 25 when it does not say).
    std::pair<int, int> size() const;
    /// Its size in pixels, where it says (else 0 x 0).
    std::pair<int, int> pixel_size() const;

  private:
    /// Waits, within the end's patience, until a terminal that took the
    /// size asked for has the size it was found at again.
    void await_size_back() const;

    int input_fd_;
    int output_fd_;
    bool ok_ = false;
    bool installed_ = false;  // the handlers are in place
    bool ended_ = false;
    TerminalFeatures features_;
    std::string size_asked_;           // the request, to repeat after a stop
    std::string size_back_;            // the request for the size it was found at
    std::pair<int, int> size_found_;   // columns x rows, once asked
    std::pair<int, int> size_wanted_;  // what was asked for
    termios saved_{};                  // the terminal as it was found
    std::string error_;
};

}  // namespace kav::terminal
