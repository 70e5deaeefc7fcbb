#include "host/terminal/terminal_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string_view>

#include "host/terminal/terminfo.hpp"

namespace kav::terminal {

namespace {

constexpr int terminating_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int crash_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// The signals whose handlers write or restore the terminal; only the
// rendering thread takes them.
constexpr int session_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGWINCH, SIGCONT};

/// What the signal handlers need, set up before they are installed. A signal
/// handler can reach nothing else, so this one record is global; everything
/// in it is written only while no handler is installed, except `armed`.
struct RestoreRecord {
    std::atomic<bool> armed{false};
    int input_fd = -1;
    int output_fd = -1;
    int events_fd = -1;
    termios saved{};
    char bytes[160] = {};
    std::size_t length = 0;
    struct sigaction previous_crash[std::size(crash_signals)] = {};
    std::terminate_handler previous_terminate = nullptr;
};

RestoreRecord record;

/// The restore routine: async-signal-safe (write, tcsetattr) and run once
/// for every time the terminal was taken.
void restore_terminal() noexcept {
    if (!record.armed.exchange(false)) return;
    std::size_t done = 0;
    while (done < record.length) {
        const ssize_t n = ::write(record.output_fd, record.bytes + done, record.length - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // the terminal is gone, or will not take more now
        }
    }
    ::tcsetattr(record.input_fd, TCSANOW, &record.saved);
}

void notify_event(char event) {
    if (record.events_fd < 0) return;
    const int saved_errno = errno;
    [[maybe_unused]] const ssize_t n = ::write(record.events_fd, &event, 1);
    errno = saved_errno;
}

void on_terminating_signal(int sig) {
    const int saved_errno = errno;
    restore_terminal();
    // Die of the same signal, so that the shell sees what happened.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
    errno = saved_errno;
}

void on_stop_signal(int) {
    const int saved_errno = errno;
    restore_terminal();
    ::raise(SIGSTOP);
    errno = saved_errno;
}

void on_event_signal(int sig) {
    notify_event(sig == SIGWINCH ? 'w' : 'c');
}

void on_crash_signal(int sig, siginfo_t* info, void*) {
    const int saved_errno = errno;
    restore_terminal();
    // Hand over to whatever handled the signal before (the default action,
    // or a sanitizer's report): a fault happens again when this returns.
    for (std::size_t i = 0; i < std::size(crash_signals); ++i)
        if (crash_signals[i] == sig) ::sigaction(sig, &record.previous_crash[i], nullptr);
    if (info == nullptr || info->si_code <= 0 || sig == SIGABRT) ::raise(sig);
    errno = saved_errno;
}

void on_terminate() {
    restore_terminal();
    if (record.previous_terminate != nullptr) record.previous_terminate();
    std::abort();
}

void install(int sig, void (*handler)(int), int flags = 0) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    ::sigaction(sig, &action, nullptr);
}

void set_bytes(std::string_view bytes) {
    const std::size_t n = std::min(bytes.size(), sizeof record.bytes);
    std::memcpy(record.bytes, bytes.data(), n);
    record.length = n;
}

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

bool starts_with(const char* text, const char* prefix) {
    return text != nullptr && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

TerminalFeatures detect_features(const char* term, const char* colorterm) {
    TerminalFeatures features;
    const bool linux_console = starts_with(term, "linux");
    // The Linux console takes neither DECSCUSR nor its space intermediate:
    // it would print the final letter.
    features.cursor_shape = !linux_console;
    if (colorterm != nullptr &&
        (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0)) {
        features.colours = ColourMode::truecolor;
        return features;
    }
    std::optional<int> colours = terminfo_colours(term);
    if (!colours && term != nullptr) {
        // No terminfo entry: judge by the name.
        if (std::strstr(term, "256color") != nullptr) {
            colours = 256;
        } else if (linux_console || starts_with(term, "vt") || starts_with(term, "dumb")) {
            colours = 8;
        } else {
            colours = 16;
        }
    }
    const int n = colours.value_or(8);
    features.colours = n >= 256  ? ColourMode::indexed256
                       : n >= 16 ? ColourMode::ansi16
                                 : ColourMode::ansi8;
    return features;
}

std::string enter_bytes() {
    return "\x1b[?1049h"  // the alternate screen, the cursor saved
           "\x1b[?7l"     // no line wrap at the right margin
           "\x1b[?25l"    // cursor hidden
           "\x1b[0m\x1b[H\x1b[2J";
}

std::string restore_bytes(const TerminalFeatures& features) {
    std::string bytes =
        "\x18"         // cancels a sequence cut off by a signal
        "\x1b[?2026l"  // ends a frame cut off by a signal
        "\x1b[0m"
        // A blank alternate screen with the cursor at the top: a terminal
        // that was resized meanwhile (tmux) may otherwise carry lines of the
        // game's picture over into the normal screen it restores.
        "\x1b[H\x1b[2J";
    if (features.cursor_shape) bytes += "\x1b[0 q";  // the user's cursor shape
    bytes +=
        "\x1b[?7h"
        "\x1b[?25h"
        "\x1b[?1049l";  // back to the normal screen, the cursor where it was
    return bytes;
}

TerminalSession::TerminalSession(int input_fd, int output_fd, const TerminalFeatures& features,
                                 int events_fd)
    : input_fd_(input_fd), output_fd_(output_fd) {
    termios saved{};
    if (::tcgetattr(input_fd, &saved) != 0) {
        error_ = std::string("cannot read the terminal's settings: ") + std::strerror(errno);
        return;
    }
    record.input_fd = input_fd;
    record.output_fd = output_fd;
    record.events_fd = events_fd;
    record.saved = saved;
    set_bytes(restore_bytes(features));

    for (int sig : terminating_signals) install(sig, on_terminating_signal, SA_NODEFER);
    install(SIGTSTP, on_stop_signal, SA_RESTART);
    install(SIGWINCH, on_event_signal, SA_RESTART);
    install(SIGCONT, on_event_signal, SA_RESTART);
    for (std::size_t i = 0; i < std::size(crash_signals); ++i) {
        struct sigaction action {};
        action.sa_sigaction = on_crash_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        ::sigaction(crash_signals[i], &action, &record.previous_crash[i]);
    }
    record.previous_terminate = std::set_terminate(on_terminate);
    installed_ = true;

    reenter();
    ok_ = true;
}

TerminalSession::~TerminalSession() {
    restore();
    if (!installed_) return;
    for (int sig : terminating_signals) install(sig, SIG_DFL);
    install(SIGTSTP, SIG_DFL);
    install(SIGWINCH, SIG_DFL);
    install(SIGCONT, SIG_DFL);
    for (std::size_t i = 0; i < std::size(crash_signals); ++i)
        ::sigaction(crash_signals[i], &record.previous_crash[i], nullptr);
    std::set_terminate(record.previous_terminate);
    record.events_fd = -1;
}

void TerminalSession::restore() {
    restore_terminal();
}

void TerminalSession::reenter() {
    const termios raw = raw_mode(record.saved);
    ::tcsetattr(input_fd_, TCSANOW, &raw);
    record.armed.store(true);
    write_all(output_fd_, enter_bytes());
}

std::pair<int, int> TerminalSession::size() const {
    winsize ws{};
    if (::ioctl(output_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0)
        return {ws.ws_col, ws.ws_row};
    return {80, 25};
}

SessionSignalBlock::SessionSignalBlock() {
    sigset_t block;
    sigemptyset(&block);
    for (int sig : session_signals) sigaddset(&block, sig);
    pthread_sigmask(SIG_BLOCK, &block, &saved_);
}

void SessionSignalBlock::release() {
    if (!blocked_) return;
    blocked_ = false;
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

bool write_all(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace kav::terminal
