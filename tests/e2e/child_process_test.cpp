// The children of the end-to-end tests never outlive them: a stand-in for a
// test starts a child through ChildProcess and then ends in each way a test
// can end; the child must be gone with it, and nothing of any name be left
// below the test. What a program leaves behind (a daemon out of its
// session) is found whatever its name.
#include "e2e/child_process.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstdlib>

namespace {

using namespace std::chrono_literals;
using kav::e2e::ChildProcess;
using kav::e2e::Ended;
using kav::e2e::environment_with;

/// Waits up to `timeout` for `pid`, a child of this process, to end.
std::optional<Ended> reap(pid_t pid, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? Ended::exit(WEXITSTATUS(status))
                                     : Ended::signal(WTERMSIG(status));
        std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
}

std::vector<std::string> sleeper() {
    return {kav::e2e::find_program("sleep"), "600"};
}

TEST(ChildProcess, DiesWithTheTestHoweverTheTestEnds) {
    enum class Way { returns, exits, aborts, is_killed };
    struct Case {
        const char* name;
        Way way;
    };
    const Case cases[] = {{"the test returns (a failed assertion)", Way::returns},
                          {"exit() without unwinding (as Xlib's error handler did)", Way::exits},
                          {"a crash", Way::aborts},
                          {"SIGKILL (CTest's timeout)", Way::is_killed}};
    // Orphans come to this process, which can then see how they ended.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        const pid_t test = fork();
        ASSERT_GE(test, 0);
        if (test == 0) {
            const rlimit no_core{0, 0};
            setrlimit(RLIMIT_CORE, &no_core);
            {
                ChildProcess child(sleeper(), environment_with({}));
                const pid_t pid = child.pid();
                [[maybe_unused]] const ssize_t n = write(report[1], &pid, sizeof pid);
                if (c.way == Way::exits) std::exit(3);
                if (c.way == Way::aborts) std::abort();
                if (c.way == Way::is_killed) raise(SIGKILL);
            }
            _exit(0);
        }
        close(report[1]);
        pid_t child = -1;
        EXPECT_EQ(read(report[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
        close(report[0]);
        EXPECT_TRUE(reap(test, 10s).has_value());
        ASSERT_GT(child, 0);
        if (c.way == Way::returns) {
            // Killed and reaped by the test's destructor.
            EXPECT_EQ(kill(child, 0), -1);
            EXPECT_EQ(errno, ESRCH);
        } else {
            // Killed by the kernel as the test died.
            EXPECT_EQ(reap(child, 10s), Ended::signal(SIGKILL));
        }
        const std::vector<std::string> left = kav::e2e::end_survivors();
        EXPECT_TRUE(left.empty()) << "left behind: " << left.front();
    }
}

TEST(ChildProcess, WhatAProgramLeavesBehindIsFoundWhateverItsName) {
    kav::e2e::become_subreaper();
    {
        // A program with a child in its process group, which goes with it, and
        // one that left its session as a daemon does, which the group's end
        // does not reach.
        ChildProcess program(
            {kav::e2e::find_program("sh"), "-c", "sleep 600 & setsid sleep 601 & exec sleep 602"},
            environment_with({}));
        ASSERT_TRUE(program.started());
        // Both there, the daemon once it runs its program, out of the session.
        const auto running = [&] {
            int found = 0;
            for (const pid_t pid : kav::e2e::descendants(program.pid())) {
                const std::string what = kav::e2e::describe_process(pid);
                found += what.find("(sleep): sleep 600") != std::string::npos ||
                         what.find("(sleep): sleep 601") != std::string::npos;
            }
            return found == 2;
        };
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (!running() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(10ms);
        ASSERT_TRUE(running());
    }
    const std::vector<std::string> left = kav::e2e::end_survivors();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_NE(left.front().find("sleep 601"), std::string::npos) << left.front();
    EXPECT_TRUE(kav::e2e::end_survivors().empty()) << "killed, and nothing else is left";
}

TEST(ChildProcess, HoldsNoDescriptorOfTheTest) {
    // Were the end of this pipe inherited, it would stay open while the child
    // runs, as the test's output pipe would keep CTest waiting.
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    ChildProcess child(sleeper(), environment_with({}));
    ASSERT_TRUE(child.started());
    close(pipe_fds[1]);
    pollfd end{pipe_fds[0], POLLIN, 0};
    ASSERT_EQ(poll(&end, 1, 10'000), 1) << "the child holds the pipe open";
    char byte = 0;
    EXPECT_EQ(read(pipe_fds[0], &byte, 1), 0);
    close(pipe_fds[0]);
    EXPECT_FALSE(child.wait_exit().has_value()) << "the child runs on";
}

TEST(ChildProcess, TellsAnExitStatusFromASignalAndAProgramThatDidNotStart) {
    const std::string shell = kav::e2e::find_program("sh");
    ChildProcess exits({shell, "-c", "exit 7"}, environment_with({}));
    EXPECT_EQ(exits.wait_exit(10s), Ended::exit(7));
    ChildProcess killed({shell, "-c", "kill -TERM $$"}, environment_with({}));
    EXPECT_EQ(killed.wait_exit(10s), Ended::signal(SIGTERM));
    const ChildProcess missing({"/nonexistent/program"}, environment_with({}));
    EXPECT_FALSE(missing.started());
}

}  // namespace
