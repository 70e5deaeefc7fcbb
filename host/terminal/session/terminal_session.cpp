#include "host/terminal/session/terminal_session.hpp"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "host/terminal/session/terminal_write.hpp"

namespace kav::terminal {

namespace {

// How long the way back at the end waits for a slow terminal (frames still
// on their way over a slow link): longer than a signal's, but not for ever,
// as every signal is held meanwhile.
constexpr int end_patience_ms = 2'000;

// What the keyboard raises in the terminal's own mode.
constexpr int keyboard_signals[] = {SIGINT, SIGQUIT, SIGTSTP};

termios raw_mode(const termios& from) {
    termios raw = from;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON | IXOFF);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return raw;
}

}  // namespace

TerminalSession::TerminalSession(int input_fd, int output_fd, const TerminalFeatures& features,
                                 int events_fd)
    : input_fd_(input_fd), output_fd_(output_fd), features_(features) {
    termios saved{};
    if (::tcgetattr(input_fd, &saved) != 0) {
        error_ = std::string("cannot read the terminal's settings: ") + std::strerror(errno);
        return;
    }
    saved_ = saved;
    set_restore_bytes(restore_bytes(features));
    install_restore(input_fd, output_fd, events_fd, saved);
    installed_ = true;

    reenter();
    ok_ = true;
}

TerminalSession::~TerminalSession() {
    end();
}

void TerminalSession::end(std::string_view last_words) {
    if (ended_) return;
    ended_ = true;
    if (!installed_) return;
    // Nothing interrupts the way back, and a signal that comes meanwhile
    // finds the terminal given back.
    const sigset_t all = asynchronous_signals();
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &all, &before);
    // The terminal does not turn line ends into new lines until its settings
    // are back.
    std::string words;
    for (const char c : last_words) {
        if (c == '\n') words += '\r';
        words += c;
    }
    restore_terminal(words, end_patience_ms);
    await_size_back();
    remove_restore();
    sigset_t after = before;
    for (int sig : keyboard_signals) sigaddset(&after, sig);
    pthread_sigmask(SIG_SETMASK, &after, nullptr);
}

void TerminalSession::reenter() {
    if (ended_) return;
    const termios raw = raw_mode(saved_);
    ::tcsetattr(input_fd_, TCSANOW, &raw);
    arm_restore();
    write_all(output_fd_, enter_bytes(features_) + size_asked_);
}

void TerminalSession::set_features(const TerminalFeatures& features) {
    if (ended_ || features == features_) return;
    // The way back first: a signal between the two finds the terminal's
    // modes put back whether or not they were set yet, which does no harm.
    TerminalFeatures both = features;
    both.kitty_keyboard |= features_.kitty_keyboard;
    both.pc_palette |= features_.pc_palette;
    both.kitty_images |= features_.kitty_images;
    set_restore_bytes(restore_bytes(both) + size_back_);
    write_all(output_fd_, mode_bytes(features, features_));
    set_restore_bytes(restore_bytes(features) + size_back_);
    features_ = features;
}

void TerminalSession::ask_for_size(int columns, int rows) {
    const auto [found_columns, found_rows] = size();
    if (ended_ || !size_asked_.empty() || (found_columns >= columns && found_rows >= rows)) return;
    const auto request = [](int c, int r) {
        return "\x1b[8;" + std::to_string(r) + ";" + std::to_string(c) + "t";
    };
    size_found_ = {found_columns, found_rows};
    size_wanted_ = {std::max(columns, found_columns), std::max(rows, found_rows)};
    size_asked_ = request(size_wanted_.first, size_wanted_.second);
    // Given back after the normal screen is: the size is the window's.
    size_back_ = request(found_columns, found_rows);
    set_restore_bytes(restore_bytes(features_) + size_back_);
    write_all(output_fd_, size_asked_);
}

void TerminalSession::await_size_back() const {
    // Only a terminal that took the size it was asked for, and still has it
    // (the player did not size the window since), is waited for: one that
    // never obeyed, or was sized by hand, is not asked to obey now.
    if (size_back_.empty() || size() != size_wanted_) return;
    // A window's terminal takes a new size a moment after the request (its
    // window is sized first, then the terminal's cells). The shell, or the
    // next program, must not find the size the game asked for: the way out
    // ends once the size found is back, or a slow terminal's time is up.
    // Every signal is held here, so the resize's SIGWINCH waits to be taken;
    // the size is looked at again every little while in case another thread
    // takes it.
    sigset_t resized;
    sigemptyset(&resized);
    sigaddset(&resized, SIGWINCH);
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(end_patience_ms);
    while (size() != size_found_) {
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(
            until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        const long slice = std::min<long long>(left.count(), 50'000'000);
        const timespec wait{0, slice};
        ::sigtimedwait(&resized, nullptr, &wait);
    }
}

std::pair<int, int> TerminalSession::size() const {
    winsize ws{};
    if (::ioctl(output_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0)
        return {ws.ws_col, ws.ws_row};
    return {80, 25};
}

std::pair<int, int> TerminalSession::pixel_size() const {
    winsize ws{};
    if (::ioctl(output_fd_, TIOCGWINSZ, &ws) == 0) return {ws.ws_xpixel, ws.ws_ypixel};
    return {0, 0};
}

}  // namespace kav::terminal
