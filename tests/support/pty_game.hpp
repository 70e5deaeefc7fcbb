#pragma once

// The real terminal program started as a shell starts a job: in a
// pseudo-terminal of its own, in a process group of its own that has the
// terminal, under a small job-control "shell" that reports every change of
// the job's state (exit, death by a signal, stop) and continues it on
// request. Everything the program writes is fed to a terminal emulator
// (libvterm), so the tests read the screens as a player sees them.
//
// Every process started here dies with the test however the test ends: the
// shell and the program each die when their parent does (PR_SET_PDEATHSIG),
// and the destructor kills both process groups. The program has a HOME and
// XDG folders of its own (e2e/test_folder.hpp: a sound library it loads
// writes its settings there, not into the user's).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "e2e/test_folder.hpp"

namespace kav::test {

/// How the program is started.
struct PtyOptions {
    int columns = 80;
    int rows = 25;
    /// TERM for the program; none: TERM unset.
    std::optional<std::string> term = "xterm-256color";
    /// Signals the program inherits ignored, as from `nohup` or `trap '' INT`.
    std::vector<int> ignored_signals;
    /// More for the sanitizers' options, e.g. "handle_segv=0".
    std::string sanitizer_options;
    /// The program's arguments, and variables set for it.
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, std::string>> environment;
};

/// What the job did last, as waitpid reports it.
struct JobState {
    int status = 0;
    bool exited() const { return WIFEXITED(status) || WIFSIGNALED(status); }
    bool stopped() const { return WIFSTOPPED(status); }
};

class PtyGame {
  public:
    using Steady = std::chrono::steady_clock;
    /// How long the program may take to reach a screen before the test gives
    /// up: generous, as sanitizer builds on a busy machine are slow. Reaching
    /// it sooner is never a failure.
    static constexpr auto patience = std::chrono::seconds(30);

    explicit PtyGame(PtyOptions options = {}) : columns_(options.columns), rows_(options.rows) {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns_);
        size.ws_row = static_cast<unsigned short>(rows_);
        if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
        ::tcgetattr(slave_, &before_);

        vt_ = vterm_new(rows_, columns_);
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        vterm_screen_enable_altscreen(screen_, 1);
        callbacks_.settermprop = &PtyGame::on_termprop;
        callbacks_.sb_pushline = &PtyGame::on_scrolled_off;
        vterm_screen_set_callbacks(screen_, &callbacks_, this);
        vterm_screen_reset(screen_, 1);

        const std::string binary = binary_path();
        if (binary.empty()) return;
        // Its own folders first, so that the test's variables win.
        folder_ = std::make_unique<e2e::TestFolder>("pty_game",
                                                    [] { return testing::Test::HasFailure(); });
        std::vector<std::pair<std::string, std::string>> home;
        for (const std::string& entry : folder_->home_environment(false))
            if (const std::size_t equals = entry.find('='); equals != std::string::npos)
                home.emplace_back(entry.substr(0, equals), entry.substr(equals + 1));
        options.environment.insert(options.environment.begin(), home.begin(), home.end());
        int reports[2];
        int commands[2];
        if (::pipe2(reports, O_CLOEXEC) != 0) return;
        if (::pipe2(commands, O_CLOEXEC) != 0) return;
        const pid_t test_pid = ::getpid();
        shell_ = ::fork();
        if (shell_ == 0) {
            ::close(reports[0]);
            ::close(commands[1]);
            run_shell(test_pid, binary, options, reports[1], commands[0]);
        }
        ::close(reports[1]);
        ::close(commands[0]);
        reports_ = reports[0];
        commands_ = commands[1];
        ::fcntl(reports_, F_SETFL, ::fcntl(reports_, F_GETFL) | O_NONBLOCK);
        // The shell tells the job's process id first.
        pollfd fd{reports_, POLLIN, 0};
        if (::poll(&fd, 1, 10'000) > 0) {
            int pid = -1;
            if (::read(reports_, &pid, sizeof pid) == static_cast<ssize_t>(sizeof pid)) pid_ = pid;
        }
    }

    PtyGame(const PtyGame&) = delete;
    PtyGame& operator=(const PtyGame&) = delete;

    ~PtyGame() {
        if (pid_ > 0) ::kill(-pid_, SIGKILL);
        if (shell_ > 0) {
            ::kill(shell_, SIGKILL);
            ::waitpid(shell_, nullptr, 0);
        }
        if (vt_ != nullptr) vterm_free(vt_);
        for (int fd : {master_, slave_, reports_, commands_})
            if (fd >= 0) ::close(fd);
    }

    static std::string binary_path() {
        if (const char* term = std::getenv("KAV_TERM_BINARY"); term != nullptr && *term != '\0')
            return term;
        if (const char* any = std::getenv("KAV_BINARY"); any != nullptr) return any;
        return {};
    }

    bool started() const { return pid_ > 0 && vt_ != nullptr; }
    pid_t pid() const { return pid_; }

    /// Feeds the emulator what the program wrote, waiting up to `ms` for it.
    void pump(int ms) {
        char buffer[8192];
        pollfd fd{master_, POLLIN, 0};
        while (::poll(&fd, 1, ms) > 0 && (fd.revents & POLLIN)) {
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0) break;
            vterm_input_write(vt_, buffer, static_cast<std::size_t>(n));
            output_.append(buffer, static_cast<std::size_t>(n));
            ms = 0;
        }
        read_reports();
    }

    bool wait_for(const std::function<bool()>& condition) {
        const auto until = Steady::now() + patience;
        while (Steady::now() < until) {
            pump(20);
            if (condition()) return true;
            if (job_ && job_->exited()) {
                pump(0);
                return condition();
            }
        }
        return false;
    }

    bool wait_for_text(int row, const std::string& text) {
        return wait_for([&] { return row_text(row).find(text) != std::string::npos; });
    }

    bool wait_for_anywhere(const std::string& text) {
        return wait_for([&] { return find_row(text) > 0; });
    }

    /// The row (from 1) that shows `text`, or 0.
    int find_row(const std::string& text) const {
        for (int row = 1; row <= rows_; ++row)
            if (row_text(row).find(text) != std::string::npos) return row;
        return 0;
    }

    /// Whether `text` is on the screen or in a line scrolled off its top.
    bool shown_or_scrolled_off(const std::string& text) const {
        if (find_row(text) > 0) return true;
        for (const std::string& line : scrolled_off_)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    /// The wait status once the program has ended; none if it has not (in
    /// time) or has stopped instead.
    std::optional<int> wait_exit() {
        const auto until = Steady::now() + patience;
        while (!(job_ && (job_->exited() || job_->stopped())) && Steady::now() < until) pump(20);
        pump(50);
        if (job_ && job_->exited()) return job_->status;
        return std::nullopt;
    }

    /// The job's state once it has ended or stopped within `limit`, reading
    /// nothing the program writes meanwhile (a terminal that has stopped
    /// reading); none if it has done neither by then.
    std::optional<JobState> wait_job_unread(std::chrono::seconds limit) {
        const auto until = Steady::now() + limit;
        while (!(job_ && (job_->exited() || job_->stopped())) && Steady::now() < until) {
            pollfd fd{reports_, POLLIN, 0};
            ::poll(&fd, 1, 20);
            read_reports();
        }
        return job_;
    }

    /// The stop signal once the program has stopped.
    std::optional<int> wait_stop() {
        const auto until = Steady::now() + patience;
        while (!(job_ && (job_->exited() || job_->stopped())) && Steady::now() < until) pump(20);
        pump(50);
        if (job_ && job_->stopped()) return WSTOPSIG(job_->status);
        return std::nullopt;
    }

    /// The job's last state change, if any.
    std::optional<JobState> job() const { return job_; }

    /// Continues a stopped program in the foreground, as `fg` does.
    void resume() {
        job_.reset();
        const char command = 'f';
        [[maybe_unused]] const ssize_t n = ::write(commands_, &command, 1);
    }

    /// Writes `bytes` to the terminal as typed keys; a block that the
    /// terminal does not take at once is written as it takes it, reading
    /// the program's output meanwhile, until all of it is in or the program
    /// has ended.
    void type(const std::string& bytes) {
        std::size_t done = 0;
        const auto until = Steady::now() + patience;
        while (done < bytes.size() && Steady::now() < until) {
            const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
                pump(0);  // as a terminal does, which shows what comes while it sends
                continue;
            }
            if (job_ && job_->exited()) return;
            pump(5);
        }
    }

    /// Writes `bytes` (a few keys) as typed, reading nothing the program
    /// writes meanwhile.
    void type_unread(const std::string& bytes) {
        [[maybe_unused]] const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    }

    void signal(int sig) { ::kill(pid_, sig); }

    void resize(int columns, int rows) {
        columns_ = columns;
        rows_ = rows;
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        vterm_set_size(vt_, rows, columns);
        ::ioctl(master_, TIOCSWINSZ, &size);
    }

    /// Row `row` (from 1) as UTF-8, trailing blanks kept.
    std::string row_text(int row) const {
        std::string out;
        for (int column = 0; column < columns_; ++column) {
            VTermScreenCell cell{};
            vterm_screen_get_cell(screen_, VTermPos{row - 1, column}, &cell);
            append_utf8(out, cell.chars[0] == 0 ? ' ' : cell.chars[0]);
        }
        return out;
    }

    /// Every row, for failure messages.
    std::string dump() const {
        std::string out;
        for (int row = 1; row <= rows_; ++row) out += "|" + row_text(row) + "|\n";
        return out;
    }

    VTermScreenCell cell(int row, int column) const {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
        return cell;
    }

    /// The cursor's row and column (from 1).
    std::pair<int, int> cursor() const {
        VTermPos pos{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
        return {pos.row + 1, pos.col + 1};
    }

    /// Every byte the program has written to the terminal so far.
    const std::string& output() const { return output_; }

    bool alternate_screen() const { return alternate_screen_; }
    bool alternate_screen_seen() const { return alternate_screen_seen_; }
    bool cursor_visible() const { return cursor_visible_; }
    /// The terminal's settings as they were before the program started, as
    /// `stty -g` would tell them.
    bool termios_restored() const {
        termios now{};
        ::tcgetattr(slave_, &now);
        return stty_g(before_) == stty_g(now);
    }
    std::string termios_now() const {
        termios now{};
        ::tcgetattr(slave_, &now);
        return stty_g(now);
    }
    std::string termios_before() const { return stty_g(before_); }
    bool termios_raw() const {
        termios now{};
        ::tcgetattr(slave_, &now);
        return (now.c_lflag & (ICANON | ECHO | ISIG)) == 0;
    }

  private:
    /// The settings in the form of `stty -g`.
    static std::string stty_g(const termios& t) {
        char out[512];
        int at = std::snprintf(out, sizeof out, "%x:%x:%x:%x", t.c_iflag, t.c_oflag, t.c_cflag,
                               t.c_lflag);
        for (std::size_t i = 0; i < NCCS && at < 500; ++i)
            at += std::snprintf(out + at, sizeof out - static_cast<std::size_t>(at), ":%x",
                                t.c_cc[i]);
        return out;
    }

    static void append_utf8(std::string& out, std::uint32_t c) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }

    /// The job-control shell, in the forked child: a session of its own with
    /// the pseudo-terminal as its terminal, the program in a process group
    /// of its own in the foreground. Never returns.
    [[noreturn]] void run_shell(pid_t test_pid, const std::string& binary,
                                const PtyOptions& options, int reports, int commands) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != test_pid) ::_exit(127);
        ::setsid();
        ::ioctl(slave_, TIOCSCTTY, 0);
        const pid_t shell_pid = ::getpid();
        const pid_t job = ::fork();
        if (job == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != shell_pid) ::_exit(127);
            // Into the foreground before the program starts, or its first
            // change of the terminal's settings would stop it.
            sigset_t ttou;
            sigemptyset(&ttou);
            sigaddset(&ttou, SIGTTOU);
            ::sigprocmask(SIG_BLOCK, &ttou, nullptr);
            ::setpgid(0, 0);
            ::tcsetpgrp(slave_, ::getpid());
            ::dup2(slave_, 0);
            ::dup2(slave_, 1);
            ::dup2(slave_, 2);
            ::close(master_);
            ::close(slave_);
            if (options.term) {
                ::setenv("TERM", options.term->c_str(), 1);
            } else {
                ::unsetenv("TERM");
            }
            ::setenv("LANG", "C.UTF-8", 1);
            ::unsetenv("COLORTERM");
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
            if (!options.sanitizer_options.empty()) {
                for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"}) {
                    std::string value = std::getenv(name) != nullptr ? std::getenv(name) : "";
                    if (!value.empty()) value += ':';
                    ::setenv(name, (value + options.sanitizer_options).c_str(), 1);
                }
            }
            // Signals that end the program should not leave core files.
            const rlimit no_core{0, 0};
            ::setrlimit(RLIMIT_CORE, &no_core);
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            for (int sig = 1; sig < NSIG; ++sig) ::signal(sig, SIG_DFL);
            for (int sig : options.ignored_signals) ::signal(sig, SIG_IGN);
            for (const auto& [name, value] : options.environment)
                ::setenv(name.c_str(), value.c_str(), 1);
            std::vector<char*> argv{const_cast<char*>(binary.c_str())};
            for (const std::string& argument : options.arguments)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            ::execv(binary.c_str(), argv.data());
            ::_exit(127);
        }
        // The shell itself takes no keyboard signals and may hand the
        // terminal over from the background.
        for (int sig : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU}) ::signal(sig, SIG_IGN);
        ::close(master_);
        ::setpgid(job, job);
        ::tcsetpgrp(slave_, job);
        int pid = job;
        [[maybe_unused]] ssize_t n = ::write(reports, &pid, sizeof pid);
        for (;;) {
            int status = 0;
            const pid_t got = ::waitpid(job, &status, WUNTRACED);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) ::_exit(1);
            if (WIFSTOPPED(status)) ::tcsetpgrp(slave_, shell_pid);
            n = ::write(reports, &status, sizeof status);
            if (!WIFSTOPPED(status)) ::_exit(0);
            char command = 0;
            if (::read(commands, &command, 1) != 1) ::_exit(1);
            ::tcsetpgrp(slave_, job);
            ::kill(-job, SIGCONT);
        }
    }

    void read_reports() {
        int status = 0;
        while (::read(reports_, &status, sizeof status) == static_cast<ssize_t>(sizeof status))
            job_ = JobState{status};
    }

    static int on_termprop(VTermProp prop, VTermValue* value, void* user) {
        auto* self = static_cast<PtyGame*>(user);
        if (prop == VTERM_PROP_ALTSCREEN) {
            self->alternate_screen_ = value->boolean != 0;
            if (self->alternate_screen_) self->alternate_screen_seen_ = true;
        }
        if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = value->boolean != 0;
        return 1;
    }

    static int on_scrolled_off(int columns, const VTermScreenCell* cells, void* user) {
        auto* self = static_cast<PtyGame*>(user);
        std::string line;
        for (int i = 0; i < columns; ++i)
            append_utf8(line, cells[i].chars[0] == 0 ? ' ' : cells[i].chars[0]);
        self->scrolled_off_.push_back(line);
        return 1;
    }

    /// The program's folders; declared first, so that they go last.
    std::unique_ptr<e2e::TestFolder> folder_;
    int columns_;
    int rows_;
    std::vector<std::string> scrolled_off_;
    std::string output_;
    int master_ = -1;
    int slave_ = -1;
    int reports_ = -1;
    int commands_ = -1;
    termios before_{};
    pid_t shell_ = -1;
    pid_t pid_ = -1;
    std::optional<JobState> job_;

    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    VTermScreenCallbacks callbacks_{};
    bool alternate_screen_ = false;
    bool alternate_screen_seen_ = false;
    bool cursor_visible_ = true;
};

}  // namespace kav::test
