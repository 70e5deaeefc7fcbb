#pragma once

// A process that an end-to-end test starts (the game, an X server, a key
// sender), made so that it can never outlive the test, however the test ends:
// - it runs in a session and process group of its own, and the object kills
//   the whole group when it goes (a failed assertion, a normal end);
// - the kernel kills it when the test process dies without running
//   destructors (exit() from a library, a crash, SIGKILL from CTest's
//   timeout), through the parent-death signal;
// - it inherits no descriptor but those it is given, so the test's own output
//   pipe, which CTest waits on, closes with the test.
// Start children from the test's main thread: the parent-death signal follows
// the thread that forked.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace kav::e2e {

/// The full path of `name` on PATH, or "" when it is not there.
inline std::string find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string candidate = dir + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

/// The environment of this process with `changes` ("NAME=value" replaces
/// NAME, "NAME" alone removes it).
inline std::vector<std::string> environment_with(const std::vector<std::string>& changes) {
    std::vector<std::string> result;
    const auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    for (char** entry = environ; *entry; ++entry) {
        const std::string e = *entry;
        bool replaced = false;
        for (const std::string& change : changes) replaced |= name_of(change) == name_of(e);
        if (!replaced) result.push_back(e);
    }
    for (const std::string& change : changes)
        if (change.find('=') != std::string::npos) result.push_back(change);
    return result;
}

/// `first` followed by `then`: changes for environment_with from two places.
inline std::vector<std::string> with(std::vector<std::string> first,
                                     const std::vector<std::string>& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

/// How a child ended: its exit status, or the signal that ended it.
struct Ended {
    bool by_signal = false;
    int value = 0;

    static Ended exit(int status) { return {false, status}; }
    static Ended signal(int number) { return {true, number}; }
    friend bool operator==(const Ended&, const Ended&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Ended& e) {
        return out << (e.by_signal ? "signal " : "exit status ") << e.value;
    }
};

class ChildProcess {
  public:
    /// Descriptor `target` of the child is `source` of this process; -1 as a
    /// source is /dev/null. Every other descriptor is closed in the child.
    struct Descriptor {
        int target;
        int source;
    };

    /// Starts `args[0]` (a full path) with `args` and `environment`, and
    /// returns once it runs (started() is false if it could not be started).
    /// With `terminal`, descriptor 0 becomes the session's controlling
    /// terminal.
    ChildProcess(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                 std::vector<Descriptor> descriptors = {{0, -1}, {1, -1}, {2, -1}},
                 bool terminal = false) {
        // Everything the child needs is prepared here: between fork and exec
        // it makes only system calls.
        std::vector<char*> argv;
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& entry : environment)
            envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);
        const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
        int highest = 2;
        for (Descriptor& d : descriptors) {
            if (d.source < 0) d.source = null;
            if (d.target > highest) highest = d.target;
        }
        // Closed by a successful exec; an errno comes through it otherwise.
        int report[2];
        if (null < 0 || pipe2(report, O_CLOEXEC) != 0) return;
        const pid_t parent = getpid();

        pid_ = fork();
        if (pid_ == 0) {
            setsid();
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            // The test may have died before the line above: nobody would
            // then kill this child.
            if (getppid() != parent) _exit(127);
            // Sources first out of the way of the targets, then into place.
            const int base = highest + 2 + static_cast<int>(descriptors.size());
            for (std::size_t i = 0; i < descriptors.size(); ++i)
                descriptors[i].source =
                    fcntl(descriptors[i].source, F_DUPFD, base + static_cast<int>(i));
            for (const Descriptor& d : descriptors) dup2(d.source, d.target);
            const int reporter = fcntl(report[1], F_DUPFD_CLOEXEC, highest + 1);
            close_range(static_cast<unsigned>(highest) + 1, static_cast<unsigned>(reporter) - 1, 0);
            close_range(static_cast<unsigned>(reporter) + 1, ~0U, 0);
            for (int fd = 0; fd <= highest; ++fd) {
                bool given = false;
                for (const Descriptor& d : descriptors) given |= d.target == fd;
                if (!given) close(fd);
            }
            if (terminal) ioctl(0, TIOCSCTTY, 0);
            execve(argv[0], argv.data(), envp.data());
            const int error = errno;
            [[maybe_unused]] const ssize_t n = write(reporter, &error, sizeof error);
            _exit(127);
        }
        close(null);
        close(report[1]);
        // Once the constructor returns, the child runs the program, and
        // nothing can outlive the test any more.
        int error = 0;
        ssize_t n = 0;
        do n = read(report[0], &error, sizeof error);
        while (n < 0 && errno == EINTR);
        close(report[0]);
        if (pid_ > 0 && n != 0) {
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    /// Kills the child's whole process group and reaps the child. The child
    /// is reaped only here, so its process group id cannot have been reused.
    ~ChildProcess() {
        if (pid_ <= 0) return;
        kill(-pid_, SIGKILL);
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    void signal(int number) const {
        if (pid_ > 0) kill(pid_, number);
    }

    /// How the child ended, once it has, waiting up to `timeout` for it.
    std::optional<Ended> wait_exit(
        std::chrono::milliseconds timeout = std::chrono::milliseconds(0)) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (!ended_ && pid_ > 0) {
            siginfo_t info{};
            // WNOWAIT: seen, not reaped (see the destructor).
            if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                info.si_pid == pid_) {
                ended_ = info.si_code == CLD_EXITED ? Ended::exit(info.si_status)
                                                    : Ended::signal(info.si_status);
                break;
            }
            if (std::chrono::steady_clock::now() >= until) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return ended_;
    }

  private:
    pid_t pid_ = -1;
    std::optional<Ended> ended_;
};

/// What a program printed and how it ended: `ended` is empty when it was
/// still running at the time limit (and was killed).
struct Finished {
    std::optional<Ended> ended;
    std::string out;
    std::string err;
};

/// Runs `args` to its end, for at most `limit`, with standard input from
/// /dev/null, and collects what it writes on its two outputs.
inline Finished run_to_end(const std::vector<std::string>& args,
                           const std::vector<std::string>& environment,
                           std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    Finished finished;
    int out[2];
    int err[2];
    if (pipe2(out, O_CLOEXEC) != 0) return finished;
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return finished;
    }
    ChildProcess child(args, environment, {{0, -1}, {1, out[1]}, {2, err[1]}});
    close(out[1]);
    close(err[1]);
    const auto until = std::chrono::steady_clock::now() + limit;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* texts[2] = {&finished.out, &finished.err};
    int open_pipes = child.started() ? 2 : 0;
    while (open_pipes > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        if (poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                texts[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                fds[i].fd = -1;
                --open_pipes;
            }
        }
    }
    close(out[0]);
    close(err[0]);
    if (open_pipes == 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        finished.ended = child.wait_exit(std::max(left, std::chrono::milliseconds(0)));
    }
    return finished;
}

/// The processes below `of` (this process by default), each before its own
/// children, as /proc/PID/task/TID/children lists them. Only the test's own
/// descendants, never the rest of the machine, where others run processes of
/// every name. A process whose parent died while this one is the subreaper
/// (become_subreaper) is among them.
inline std::vector<pid_t> descendants(pid_t of = getpid()) {
    std::vector<pid_t> found;
    std::vector<pid_t> parents{of};
    while (!parents.empty()) {
        const pid_t parent = parents.back();
        parents.pop_back();
        std::error_code error;
        const std::filesystem::path tasks = "/proc/" + std::to_string(parent) + "/task";
        for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
            std::ifstream children(task.path() / "children");
            for (pid_t child = 0; children >> child;) {
                found.push_back(child);
                parents.push_back(child);
            }
        }
    }
    return found;
}

/// Orphans below this process come to it instead of to init, so that
/// descendants() sees a program's children that its end left behind (a
/// daemon that left its session, say) for as long as this process lives.
inline void become_subreaper() {
    prctl(PR_SET_CHILD_SUBREAPER, 1);
}

/// "PID (name): command line" of a process, for a message.
inline std::string describe_process(pid_t pid) {
    const std::string dir = "/proc/" + std::to_string(pid);
    std::string name;
    std::getline(std::ifstream(dir + "/comm"), name);
    std::ifstream in(dir + "/cmdline");
    std::string command((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::replace(command.begin(), command.end(), '\0', ' ');
    return std::to_string(pid) + " (" + name + "): " + command;
}

/// True when `pid` has ended and waits to be reaped (or is gone).
inline bool has_ended(pid_t pid) {
    std::string stat;
    std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/stat"), stat);
    const std::size_t name_end = stat.rfind(')');
    return name_end == std::string::npos || stat.size() < name_end + 3 ||
           stat[name_end + 2] == 'Z' || stat[name_end + 2] == 'X';
}

/// What an end-to-end test calls when it has ended: reaps what died below
/// this process, gives what is still ending (a program whose terminal just
/// closed) up to `grace` to go, then kills every descendant still there and
/// returns what each was. Empty: the test left nothing behind.
inline std::vector<std::string> end_survivors(
    std::chrono::milliseconds grace = std::chrono::seconds(2)) {
    const auto until = std::chrono::steady_clock::now() + grace;
    std::vector<pid_t> living;
    for (;;) {
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        living.clear();
        for (const pid_t pid : descendants())
            if (!has_ended(pid)) living.push_back(pid);
        if (living.empty() || std::chrono::steady_clock::now() >= until) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::vector<std::string> survivors;
    for (const pid_t pid : living) {
        survivors.push_back(describe_process(pid));
        kill(pid, SIGKILL);
    }
    for (int round = 0; round < 100 && !descendants().empty(); ++round) {
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return survivors;
}

}  // namespace kav::e2e
