#pragma once

// What the benches share: figures over several runs, what a process costs as
// /proc tells it (every thread), children that die with the bench, a program
// on a pseudo-terminal read through a terminal emulator that answers as a
// terminal does, and a private X server.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/child_process.hpp"

namespace kav::bench {

using e2e::environment_with;
using e2e::find_program;

using Steady = std::chrono::steady_clock;
using namespace std::chrono_literals;

inline double ms_between(Steady::time_point a, Steady::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

inline double seconds_between(Steady::time_point a, Steady::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// --- figures ---------------------------------------------------------------

/// One figure over several runs.
struct Figures {
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    bool empty() const { return values.empty(); }
    double at(double q) const {
        if (values.empty()) return 0;
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        const auto i = static_cast<std::size_t>(q * static_cast<double>(sorted.size() - 1) + 0.5);
        return sorted[i];
    }
    double median() const { return at(0.5); }
    /// "min / median / max".
    std::string text(const char* format = "%.2f") const {
        if (values.empty()) return "-";
        char a[32];
        char b[32];
        char c[32];
        std::snprintf(a, sizeof a, format, at(0));
        std::snprintf(b, sizeof b, format, at(0.5));
        std::snprintf(c, sizeof c, format, at(1));
        return std::string(a) + " / " + b + " / " + c;
    }
    /// "min-max" (one value when they agree to the format's precision).
    std::string range(const char* format = "%.2f") const {
        if (values.empty()) return "-";
        char a[32];
        char c[32];
        std::snprintf(a, sizeof a, format, at(0));
        std::snprintf(c, sizeof c, format, at(1));
        return std::string(a) == c ? std::string(a) : std::string(a) + "-" + c;
    }
};

// --- what a process costs, from /proc ----------------------------------------

inline std::string read_file(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

/// The number after "name:" in a /proc status-like text; 0 when missing.
inline double status_field(const std::string& status, const std::string& name) {
    const std::size_t at = status.find("\n" + name + ":");
    if (at == std::string::npos) return 0;
    return std::atof(status.c_str() + at + name.size() + 2);
}

struct ThreadSample {
    std::string label;
    double run_ns = 0;
    double slices = 0;     // times on a processor (schedstat): each one a wake-up or a preemption
    double voluntary = 0;  // voluntary context switches: each one a sleep
    double involuntary = 0;
};

struct ProcessSample {
    Steady::time_point at;
    std::vector<ThreadSample> threads;
    long rss_kb = 0;
};

/// Every thread of `pid`, labelled by its name; threads of the same name get
/// #2, #3 in the order they were made, the first thread is "main".
inline ProcessSample sample(pid_t pid) {
    ProcessSample out;
    out.at = Steady::now();
    const std::string base = "/proc/" + std::to_string(pid);
    std::vector<int> tids;
    if (DIR* tasks = ::opendir((base + "/task").c_str())) {
        while (const dirent* entry = ::readdir(tasks))
            if (entry->d_name[0] != '.') tids.push_back(std::atoi(entry->d_name));
        ::closedir(tasks);
    }
    std::sort(tids.begin(), tids.end());
    std::map<std::string, int> seen;
    for (const int tid : tids) {
        const std::string task = base + "/task/" + std::to_string(tid);
        std::string name = read_file(task + "/comm");
        while (!name.empty() && name.back() == '\n') name.pop_back();
        if (tid == pid) name = "main";
        const int count = ++seen[name];
        ThreadSample t;
        t.label = count == 1 ? name : name + "#" + std::to_string(count);
        std::istringstream schedstat(read_file(task + "/schedstat"));
        double waiting = 0;
        schedstat >> t.run_ns >> waiting >> t.slices;
        const std::string status = "\n" + read_file(task + "/status");
        t.voluntary = status_field(status, "voluntary_ctxt_switches");
        t.involuntary = status_field(status, "nonvoluntary_ctxt_switches");
        out.threads.push_back(t);
    }
    out.rss_kb = static_cast<long>(status_field("\n" + read_file(base + "/status"), "VmRSS"));
    return out;
}

/// What a process did between two samples, a second, all threads summed.
struct Usage {
    double core_percent = 0;
    double wakeups = 0;   // times put on a processor (schedstat)
    double switches = 0;  // context switches, voluntary and not
    double voluntary = 0;
    std::map<std::string, double> thread_voluntary;
    std::map<std::string, double> thread_percent;
    long rss_kb = 0;
};

inline Usage usage(const ProcessSample& a, const ProcessSample& b) {
    Usage u;
    const double seconds = std::chrono::duration<double>(b.at - a.at).count();
    for (const ThreadSample& after : b.threads) {
        ThreadSample before{after.label};
        for (const ThreadSample& t : a.threads)
            if (t.label == after.label) before = t;
        const double percent = (after.run_ns - before.run_ns) / 1e9 / seconds * 100;
        const double voluntary = (after.voluntary - before.voluntary) / seconds;
        u.core_percent += percent;
        u.wakeups += (after.slices - before.slices) / seconds;
        u.switches += voluntary + (after.involuntary - before.involuntary) / seconds;
        u.voluntary += voluntary;
        u.thread_percent[after.label] = percent;
        u.thread_voluntary[after.label] = voluntary;
    }
    u.rss_kb = b.rss_kb;
    return u;
}

/// Usage of several processes together (a browser's).
inline Usage sum(const std::vector<Usage>& parts) {
    Usage total;
    for (const Usage& u : parts) {
        total.core_percent += u.core_percent;
        total.wakeups += u.wakeups;
        total.switches += u.switches;
        total.voluntary += u.voluntary;
        total.rss_kb += u.rss_kb;
    }
    return total;
}

/// Resident memory that is the process's own (not shared with others), in kB.
inline long private_kb(pid_t pid) {
    const std::string rollup = "\n" + read_file("/proc/" + std::to_string(pid) + "/smaps_rollup");
    return static_cast<long>(status_field(rollup, "Private_Clean") +
                             status_field(rollup, "Private_Dirty"));
}

/// The shared libraries mapped into `pid`.
inline int libraries_mapped(pid_t pid) {
    std::istringstream maps(read_file("/proc/" + std::to_string(pid) + "/maps"));
    std::vector<std::string> names;
    for (std::string line; std::getline(maps, line);) {
        const std::size_t slash = line.find('/');
        if (slash == std::string::npos) continue;
        const std::string path = line.substr(slash);
        if (path.find(".so") != std::string::npos) names.push_back(path);
    }
    std::sort(names.begin(), names.end());
    return static_cast<int>(std::unique(names.begin(), names.end()) - names.begin());
}

// --- children ----------------------------------------------------------------

/// In a forked child: dies with the bench, then runs `argv` with `env`.
[[noreturn]] inline void exec_with(const std::vector<std::string>& argv,
                                   const std::vector<std::string>& env) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    ::execve(args[0], args.data(), envp.data());
    ::_exit(127);
}

/// A child with its output thrown away.
inline pid_t spawn_quiet(const std::vector<std::string>& argv,
                         const std::vector<std::string>& env) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        exec_with(argv, env);
    }
    return pid;
}

inline void end_child(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

/// Asks a child to end (SIGTERM), and kills it if it has not within 5 s.
inline void stop_child(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 50 && ::waitpid(pid, nullptr, WNOHANG) == 0; ++i) ::usleep(100'000);
    end_child(pid);
}

/// A child that waits in a bare poll() loop with `timeout_ms` (-1: forever).
inline pid_t poll_loop(int timeout_ms) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        for (;;) ::poll(nullptr, 0, timeout_ms);
    }
    return pid;
}

/// A program on the slave side of an 80 x 25 pseudo-terminal, read through
/// a terminal emulator that answers the program's questions as a terminal
/// does.
class Terminal {
  public:
    Terminal(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
        winsize size{};
        size.ws_col = 80;
        size.ws_row = 25;
        vt_ = vterm_new(25, 80);
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        vterm_screen_enable_altscreen(screen_, 1);
        vterm_screen_reset(screen_, 1);
        vterm_output_set_callback(
            vt_,
            [](const char* bytes, std::size_t length, void* self) {
                [[maybe_unused]] const ssize_t n =
                    ::write(static_cast<Terminal*>(self)->master_, bytes, length);
            },
            this);
        started_ = Steady::now();
        pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) exec_with(argv, env);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;
    ~Terminal() {
        end_child(pid_);
        if (master_ >= 0) ::close(master_);
        vterm_free(vt_);
    }

    pid_t pid() const { return pid_; }
    Steady::time_point started() const { return started_; }
    const std::string& output() const { return output_; }

    /// Reads what the program writes until `until` or until `done` holds;
    /// returns when `done` first held (or `until`). With `bursts`, the
    /// times at which output came after 100 ms or more without.
    Steady::time_point pump_until(Steady::time_point until, const std::function<bool()>& done = {},
                                  std::vector<Steady::time_point>* bursts = nullptr) {
        char buffer[16384];
        for (;;) {
            if (done && done()) return last_read_;
            const auto now = Steady::now();
            if (now >= until) return now;
            const int wait = static_cast<int>(std::ceil(ms_between(now, until)));
            pollfd fd{master_, POLLIN, 0};
            if (::poll(&fd, 1, wait) <= 0) continue;
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            last_read_ = Steady::now();
            if (n <= 0) {
                exited_ = true;
                return last_read_;
            }
            if (bursts && (bursts->empty() || ms_between(last_bytes_, last_read_) > 100))
                bursts->push_back(last_read_);
            last_bytes_ = last_read_;
            ++reads_;
            output_.append(buffer, static_cast<std::size_t>(n));
            vterm_input_write(vt_, buffer, static_cast<std::size_t>(n));
        }
    }
    void pump_for(std::chrono::milliseconds span) { pump_until(Steady::now() + span); }

    /// Waits up to 30 s for `text` anywhere on the screen (blanks ignored);
    /// false if it never showed.
    bool wait_for(const std::string& text, Steady::time_point* when = nullptr) {
        const auto at = pump_until(Steady::now() + 30s, [&] { return shows(text); });
        if (when) *when = at;
        if (shows(text)) return true;
        std::fprintf(stderr, "bench: \"%s\" never showed; the screen:\n%s", text.c_str(),
                     dump().c_str());
        return false;
    }

    void type(const std::string& bytes) {
        [[maybe_unused]] const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    }

    /// Gives the pseudo-terminal another size, without the emulator (which
    /// stays 80 x 25) and without reading anything.
    void resize_unread(int columns, int rows) {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        ::ioctl(master_, TIOCSWINSZ, &size);
    }

    bool exited() const { return exited_; }
    /// Reads that brought output so far.
    long reads() const { return reads_; }

    /// Row `row` (from 1), without blanks.
    std::string row(int row) const {
        std::string out;
        for (int column = 0; column < 80; ++column) {
            VTermScreenCell cell{};
            vterm_screen_get_cell(screen_, VTermPos{row - 1, column}, &cell);
            const std::uint32_t c = cell.chars[0];
            if (c > ' ' && c < 127) out.push_back(static_cast<char>(c));
        }
        return out;
    }
    bool shows(const std::string& text) const {
        std::string compact;
        for (const char c : text)
            if (c != ' ') compact.push_back(c);
        for (int r = 1; r <= 25; ++r)
            if (row(r).find(compact) != std::string::npos) return true;
        return false;
    }
    std::string dump() const {
        std::string out;
        for (int r = 1; r <= 25; ++r) {
            out += '|';
            out += row(r);
            out += '\n';
        }
        return out;
    }

  private:
    pid_t pid_ = -1;
    int master_ = -1;
    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    Steady::time_point started_;
    Steady::time_point last_read_;
    Steady::time_point last_bytes_;
    std::string output_;
    long reads_ = 0;
    bool exited_ = false;
};

/// A private X server on a display it picks itself.
struct XServer {
    pid_t pid = -1;
    std::string display;
    /// A virtual screen of `screen` (WIDTHxHEIGHTxDEPTH).
    explicit XServer(const std::string& screen = "800x600x24") {
        const std::string program = find_program("Xvfb");
        int fds[2];
        if (program.empty() || ::pipe(fds) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            exec_with({program, "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                       "-nolisten", "tcp"},
                      environment_with({}));
        }
        ::close(fds[1]);
        std::string number;
        pollfd fd{fds[0], POLLIN, 0};
        while (::poll(&fd, 1, 20'000) > 0) {
            char c = 0;
            if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        ::close(fds[0]);
        if (!number.empty()) display = ":" + number;
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    ~XServer() { end_child(pid); }
};

}  // namespace kav::bench
