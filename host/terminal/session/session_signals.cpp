#include "host/terminal/session/session_signals.hpp"

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>

#include "host/terminal/session/terminal_event.hpp"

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
template <std::size_t N>
bool contains(const int (&list)[N], int sig) {
    return std::find(std::begin(list), std::end(list), sig) != std::end(list);
}

/// What the signal handlers need, set up before they are installed. A signal
/// handler can reach nothing else, so this one record is the process's; everything
/// in it is written only while no handler is installed, except `armed` and
/// the restore bytes: those are written into the copy that is not in use,
/// which `in_use` then names.
struct RestoreRecord {
    std::atomic<bool> armed{false};
    int input_fd = -1;
    int output_fd = -1;
    int events_fd = -1;
    termios saved{};
    char bytes[2][2048] = {};
    std::size_t length[2] = {};
    std::atomic<int> in_use{0};
    struct sigaction previous[NSIG] = {};
    bool installed[NSIG] = {};  // the session's handler is in place of `previous`
    std::terminate_handler previous_terminate = nullptr;
};

RestoreRecord record;

/// Milliseconds on the steady clock; safe in a signal handler.
long long steady_ms() noexcept {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

/// Writes what `fd` takes of `bytes` until `deadline` (steady_ms), from a
/// signal handler too; stops when the terminal is gone. A terminal that has
/// stopped reading (a stalled link) would hold a blocking write for ever, so
/// the file is made non-blocking meanwhile and its flags are put back after:
/// the description is shared with the shell, and with the input on it.
/// False when the terminal did not take it all in time.
bool write_raw(int fd, const char* bytes, std::size_t length, long long deadline) noexcept {
    const int flags = ::fcntl(fd, F_GETFL);
    const bool switched =
        flags >= 0 && (flags & O_NONBLOCK) == 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::write(fd, bytes + done, length - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const long long left = deadline - steady_ms();
            pollfd ready{fd, POLLOUT, 0};
            if (left <= 0 || ::poll(&ready, 1, static_cast<int>(left)) == 0) break;
        } else {
            break;
        }
    }
    if (switched) ::fcntl(fd, F_SETFL, flags);
    return done == length;
}

void notify_event(TerminalEvent event) {
    if (record.events_fd < 0) return;
    const int saved_errno = errno;
    const char byte = static_cast<char>(event);
    [[maybe_unused]] const ssize_t n = ::write(record.events_fd, &byte, 1);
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
    notify_event(TerminalEvent::continued);  // take the terminal again
    errno = saved_errno;
}

void on_event_signal(int sig) {
    notify_event(sig == SIGWINCH ? TerminalEvent::resized : TerminalEvent::continued);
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

/// Puts the session's handler for `sig` in place (see `install_restore`).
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

}  // namespace

SignalRole signal_role(int sig) {
    if (contains(crash_signals, sig)) return SignalRole::crash;
    if (sig == SIGTSTP) return SignalRole::stop;
    if (sig == SIGWINCH || sig == SIGCONT) return SignalRole::event;
    if (contains(fixed_ending_signals, sig)) return SignalRole::ending;
    if (sig >= SIGRTMIN && sig <= SIGRTMAX) return SignalRole::ending;
    return SignalRole::none;
}

sigset_t asynchronous_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig = 1; sig < NSIG; ++sig) {
        const SignalRole role = signal_role(sig);
        if (role != SignalRole::none && role != SignalRole::crash) sigaddset(&set, sig);
    }
    return set;
}

void install_restore(int input_fd, int output_fd, int events_fd, const termios& saved) {
    record.input_fd = input_fd;
    record.output_fd = output_fd;
    record.events_fd = events_fd;
    record.saved = saved;
    for (int sig = 1; sig < NSIG; ++sig) install(sig);
    record.previous_terminate = std::set_terminate(on_terminate);
}

void set_restore_bytes(std::string_view bytes) {
    const int copy = 1 - record.in_use.load();
    const std::size_t n = std::min(bytes.size(), sizeof record.bytes[copy]);
    std::memcpy(record.bytes[copy], bytes.data(), n);
    record.length[copy] = n;
    record.in_use.store(copy);
}

void arm_restore() {
    record.armed.store(true);
}

void restore_terminal(std::string_view last_words, int patience_ms) noexcept {
    if (!record.armed.exchange(false)) return;
    const int copy = record.in_use.load();
    const long long deadline = steady_ms() + patience_ms;
    // Dropped, if the terminal has not taken the modes: the words would
    // land inside them.
    if (write_raw(record.output_fd, record.bytes[copy], record.length[copy], deadline))
        write_raw(record.output_fd, last_words.data(), last_words.size(), deadline);
    // The settings are the system's: they come back whatever the terminal
    // does.
    ::tcsetattr(record.input_fd, TCSANOW, &record.saved);
    ::tcflush(record.input_fd, TCIFLUSH);
}

void remove_restore() {
    for (int sig = 1; sig < NSIG; ++sig) {
        if (!record.installed[sig]) continue;
        ::sigaction(sig, &record.previous[sig], nullptr);
        record.installed[sig] = false;
    }
    std::set_terminate(record.previous_terminate);
    record.events_fd = -1;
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

}  // namespace kav::terminal
