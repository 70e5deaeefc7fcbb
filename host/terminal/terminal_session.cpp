#include "host/terminal/terminal_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>
#include <string_view>

#include "host/terminal/terminfo.hpp"

namespace kav::terminal {

namespace {

constexpr int crash_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// The signals besides the crashes whose default action ends the process.
// The real-time signals are added to them at run time.
constexpr int fixed_ending_signals[] = {
    SIGHUP,    SIGINT,  SIGQUIT,   SIGTRAP, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
    SIGXCPU,   SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
    SIGSYS,
};
// What the keyboard raises in the terminal's own mode.
constexpr int keyboard_signals[] = {SIGINT, SIGQUIT, SIGTSTP};

template <std::size_t N>
bool contains(const int (&list)[N], int sig) {
    return std::find(std::begin(list), std::end(list), sig) != std::end(list);
}

/// The signals whose handlers write or restore the terminal, except the
/// crashes (which come from the thread that faulted): only the rendering
/// thread takes them, and none of them interrupts a handler.
sigset_t asynchronous_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig = 1; sig < NSIG; ++sig) {
        const SignalRole role = signal_role(sig);
        if (role != SignalRole::none && role != SignalRole::crash) sigaddset(&set, sig);
    }
    return set;
}

/// What the signal handlers need, set up before they are installed. A signal
/// handler can reach nothing else, so this one record is global; everything
/// in it is written only while no handler is installed, except `armed` and
/// the restore bytes: those are written into the copy that is not in use,
/// which `in_use` then names.
struct RestoreRecord {
    std::atomic<bool> armed{false};
    int input_fd = -1;
    int output_fd = -1;
    int events_fd = -1;
    termios saved{};
    char bytes[2][256] = {};
    std::size_t length[2] = {};
    std::atomic<int> in_use{0};
    struct sigaction previous[NSIG] = {};
    bool installed[NSIG] = {};  // the session's handler is in place of `previous`
    std::terminate_handler previous_terminate = nullptr;
};

RestoreRecord record;

/// Writes all of `bytes` from a signal handler too; stops when the terminal
/// is gone or will not take more now.
void write_raw(int fd, const char* bytes, std::size_t length) noexcept {
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::write(fd, bytes + done, length - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
}

/// The restore routine: async-signal-safe (write, tcsetattr, tcflush) and
/// run once for every time the terminal was taken. The screen goes first,
/// then `last_words`, then the settings; the keys typed for the game and not
/// read are dropped.
void restore_terminal(std::string_view last_words = {}) noexcept {
    if (!record.armed.exchange(false)) return;
    const int copy = record.in_use.load();
    write_raw(record.output_fd, record.bytes[copy], record.length[copy]);
    write_raw(record.output_fd, last_words.data(), last_words.size());
    ::tcsetattr(record.input_fd, TCSANOW, &record.saved);
    ::tcflush(record.input_fd, TCIFLUSH);
}

void notify_event(char event) {
    if (record.events_fd < 0) return;
    const int saved_errno = errno;
    [[maybe_unused]] const ssize_t n = ::write(record.events_fd, &event, 1);
    errno = saved_errno;
}

void set_action(int sig, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(sig, &action, nullptr);
}

/// Lets `sig` through on this thread; returns the mask before.
sigset_t unblock(int sig) {
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    sigset_t before;
    pthread_sigmask(SIG_UNBLOCK, &only, &before);
    return before;
}

void on_ending_signal(int sig) {
    restore_terminal();
    // Die of the same signal, so that the shell sees what happened: the
    // session took only signals whose disposition was the default.
    set_action(sig, SIG_DFL);
    unblock(sig);
    ::raise(sig);
    ::_exit(128 + sig);  // not reached: the default action ends the process
}

void on_stop_signal(int sig) {
    const int saved_errno = errno;
    restore_terminal();
    // Stop as the signal itself would, which the shell reports as a stop
    // from the keyboard. In a process group without a shell to continue it
    // the system discards the stop, and the program just goes on.
    struct sigaction ours {};
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    ::sigaction(sig, &default_action, &ours);
    const sigset_t before = unblock(sig);
    ::raise(sig);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ::sigaction(sig, &ours, nullptr);
    notify_event('c');  // take the terminal again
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
    ::sigaction(sig, &record.previous[sig], nullptr);
    if (info == nullptr || info->si_code <= 0 || sig == SIGABRT) ::raise(sig);
    errno = saved_errno;
}

void on_terminate() {
    restore_terminal();
    if (record.previous_terminate != nullptr) record.previous_terminate();
    std::abort();
}

/// Puts the session's handler for `sig` in place. A signal that was ignored
/// stays ignored, and one that someone else in the process handles stays
/// theirs; only the crashes are passed on to the handler before.
void install(int sig) {
    struct sigaction previous {};
    ::sigaction(sig, nullptr, &previous);
    const SignalRole role = signal_role(sig);
    const bool has_handler = (previous.sa_flags & SA_SIGINFO) != 0 ||
                             (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN);
    const bool ignored = !has_handler && previous.sa_handler == SIG_IGN;
    if ((role == SignalRole::ending || role == SignalRole::stop) && (ignored || has_handler))
        return;

    struct sigaction action {};
    action.sa_mask = asynchronous_signals();
    switch (role) {
        case SignalRole::ending:
            action.sa_handler = on_ending_signal;
            break;
        case SignalRole::stop:
            action.sa_handler = on_stop_signal;
            action.sa_flags = SA_RESTART;
            break;
        case SignalRole::event:
            action.sa_handler = on_event_signal;
            action.sa_flags = SA_RESTART;
            break;
        case SignalRole::crash:
            action.sa_sigaction = on_crash_signal;
            action.sa_flags = SA_SIGINFO | SA_NODEFER;
            break;
        case SignalRole::none:
            return;
    }
    ::sigaction(sig, &action, &record.previous[sig]);
    record.installed[sig] = true;
}

void set_bytes(std::string_view bytes) {
    const int copy = 1 - record.in_use.load();
    const std::size_t n = std::min(bytes.size(), sizeof record.bytes[copy]);
    std::memcpy(record.bytes[copy], bytes.data(), n);
    record.length[copy] = n;
    record.in_use.store(copy);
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
    const std::optional<TerminfoEntry> entry = terminfo_entry(term);
    std::optional<int> colours = entry ? entry->colours : std::nullopt;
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

std::string enter_bytes(const TerminalFeatures& features) {
    std::string bytes =
        "\x1b[?1049h"  // the alternate screen, the cursor saved
        "\x1b[?7l"     // no line wrap at the right margin
        "\x1b[?25l"    // cursor hidden
        "\x1b[0m\x1b[H\x1b[2J";
    bytes += mode_bytes(features);
    return bytes;
}

std::string mode_bytes(const TerminalFeatures& features, const TerminalFeatures& before) {
    std::string bytes;
    // The kitty keyboard protocol's own stack of flags, one for each screen:
    // pushed here on the alternate screen, popped before leaving it.
    if (features.kitty_keyboard && !before.kitty_keyboard) bytes += "\x1b[>1u";
    if (!features.kitty_keyboard && before.kitty_keyboard) bytes += "\x1b[<u";
    if (features.pc_palette && !before.pc_palette) bytes += pc_palette_bytes();
    if (!features.pc_palette && before.pc_palette) bytes += "\x1b]104\x1b\\";
    return bytes;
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
    if (features.cursor_shape) bytes += "\x1b[0 q";                 // the user's cursor shape
    if (features.kitty_images) bytes += "\x1b_Ga=d,d=A,q=2\x1b\\";  // every image gone
    if (features.kitty_keyboard) bytes += "\x1b[<u";                // the keys as they were
    if (features.pc_palette) bytes += "\x1b]104\x1b\\";             // the terminal's colours
    bytes +=
        "\x1b[?7h"
        "\x1b[?25h"
        "\x1b[?1049l";  // back to the normal screen, the cursor where it was
    return bytes;
}

SignalRole signal_role(int sig) {
    if (contains(crash_signals, sig)) return SignalRole::crash;
    if (sig == SIGTSTP) return SignalRole::stop;
    if (sig == SIGWINCH || sig == SIGCONT) return SignalRole::event;
    if (contains(fixed_ending_signals, sig)) return SignalRole::ending;
    if (sig >= SIGRTMIN && sig <= SIGRTMAX) return SignalRole::ending;
    return SignalRole::none;
}

std::optional<std::string> unsupported_terminal(const char* term) {
    if (term == nullptr || *term == '\0')
        return "TERM is not set; the game needs a terminal that can move the cursor";
    const std::optional<TerminfoEntry> entry = terminfo_entry(term);
    const bool addressable = entry ? entry->cursor_addressing : std::strcmp(term, "dumb") != 0;
    if (addressable) return std::nullopt;
    return "TERM=" + std::string(term) +
           " cannot move the cursor; the game needs a terminal that can";
}

TerminalSession::TerminalSession(int input_fd, int output_fd, const TerminalFeatures& features,
                                 int events_fd)
    : input_fd_(input_fd), output_fd_(output_fd), features_(features) {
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

    for (int sig = 1; sig < NSIG; ++sig) install(sig);
    record.previous_terminate = std::set_terminate(on_terminate);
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
    restore_terminal(words);
    for (int sig = 1; sig < NSIG; ++sig) {
        if (!record.installed[sig]) continue;
        ::sigaction(sig, &record.previous[sig], nullptr);
        record.installed[sig] = false;
    }
    std::set_terminate(record.previous_terminate);
    record.events_fd = -1;
    sigset_t after = before;
    for (int sig : keyboard_signals) sigaddset(&after, sig);
    pthread_sigmask(SIG_SETMASK, &after, nullptr);
}

void TerminalSession::reenter() {
    if (ended_) return;
    const termios raw = raw_mode(record.saved);
    ::tcsetattr(input_fd_, TCSANOW, &raw);
    record.armed.store(true);
    write_all(output_fd_, enter_bytes(features_));
}

void TerminalSession::set_features(const TerminalFeatures& features) {
    if (ended_ || features == features_) return;
    // The way back first: a signal between the two finds the terminal's
    // modes put back whether or not they were set yet, which does no harm.
    TerminalFeatures both = features;
    both.kitty_keyboard |= features_.kitty_keyboard;
    both.pc_palette |= features_.pc_palette;
    both.kitty_images |= features_.kitty_images;
    set_bytes(restore_bytes(both));
    write_all(output_fd_, mode_bytes(features, features_));
    set_bytes(restore_bytes(features));
    features_ = features;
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

SessionSignalBlock::SessionSignalBlock() {
    const sigset_t block = asynchronous_signals();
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
