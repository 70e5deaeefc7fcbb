// Runs an end-to-end test that is not a GoogleTest program (the web page's,
// under node) as the GoogleTest ones run (tests/e2e/no_survivors.cpp):
//
//     without_survivors PROGRAM [ARGUMENT]...
//
// This process is the subreaper of everything the test starts; once the test
// has ended, anything still below it, of any name, is named on the error
// output and killed, and the run fails (status 1). Otherwise its status is
// the test's (77, a skip, stays 77; a signal gives 128 plus its number).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "e2e/child_process.hpp"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: without_survivors PROGRAM [ARGUMENT]...\n");
        return 2;
    }
    kav::e2e::become_subreaper();
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args[0].find('/') == std::string::npos) args[0] = kav::e2e::find_program(args[0]);
    std::optional<kav::e2e::Ended> ended;
    {
        kav::e2e::ChildProcess test(args, kav::e2e::environment_with({}),
                                    {{0, STDIN_FILENO}, {1, STDOUT_FILENO}, {2, STDERR_FILENO}});
        if (!test.started()) {
            std::fprintf(stderr, "without_survivors: cannot start %s\n", argv[1]);
            return 127;
        }
        // CTest's time limit ends this process, and the test with it.
        while (!ended) ended = test.wait_exit(std::chrono::hours(1));
    }
    const std::vector<std::string> left = kav::e2e::end_survivors();
    for (const std::string& survivor : left)
        std::fprintf(stderr, "without_survivors: still there after the test: %s\n",
                     survivor.c_str());
    if (!left.empty()) return 1;
    return ended->by_signal ? 128 + ended->value : ended->value;
}
