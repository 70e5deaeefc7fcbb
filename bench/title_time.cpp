// How soon the terminal program shows its title: the time from starting it
// on a pseudo-terminal to the first frame it draws, for a terminal that
// answers the start-up questions at once (as xterm -ti vt340 does) and for
// one that answers nothing.
//
//   title_time PROGRAM [RUNS]
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

/// Milliseconds from the start of `program` to its first frame; -1 when
/// none came within five seconds.
double time_to_title(const char* program, bool answering) {
    int master = -1;
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    const auto start = Clock::now();
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        ::setenv("TERM", "xterm", 1);
        ::unsetenv("COLORTERM");
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::execl(program, program, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::string seen;
    double result = -1;
    bool answered = false;
    while (Clock::now() - start < std::chrono::seconds(5)) {
        pollfd fd{master, POLLIN, 0};
        if (::poll(&fd, 1, 50) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        seen.append(buffer, static_cast<std::size_t>(n));
        if (answering && !answered && seen.find("\x1b[c") != std::string::npos) {
            const std::string answers =
                "\x1b[?2;0;480;312S\x1bP1$r0;48:2::1:2:3m\x1b\\"
                "\x1b]4;1;rgb:cdcd/0000/0000\x1b\\\x1b[?63;1;2;4;6;9;15;16;22;28c";
            [[maybe_unused]] const ssize_t w = ::write(master, answers.data(), answers.size());
            answered = true;
        }
        // The first frame: the synchronized-output marker that opens it.
        if (seen.find("\x1b[?2026h") != std::string::npos) {
            result = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            break;
        }
    }
    // Ended as a terminal would end it, read to the end so that its last
    // writes do not block it.
    ::kill(pid, SIGTERM);
    const auto ending = Clock::now();
    while (Clock::now() - ending < std::chrono::seconds(2)) {
        pollfd fd{master, POLLIN, 0};
        if (::poll(&fd, 1, 50) < 0) break;
        char buffer[4096];
        if ((fd.revents & (POLLIN | POLLHUP)) != 0 && ::read(master, buffer, sizeof buffer) <= 0)
            break;
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(master);
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: title_time PROGRAM [RUNS]\n", stderr);
        return 2;
    }
    const int runs = argc > 2 ? std::atoi(argv[2]) : 20;
    for (const bool answering : {true, false}) {
        std::vector<double> times;
        for (int i = 0; i < runs; ++i) times.push_back(time_to_title(argv[1], answering));
        std::sort(times.begin(), times.end());
        std::printf("%-22s median %.1f ms, max %.1f ms (%d runs)\n",
                    answering ? "terminal that answers" : "terminal that is silent",
                    times[times.size() / 2], times.back(), runs);
    }
    return 0;
}
