// Runs an end-to-end test that is not a GoogleTest program (the web page's,
// under node) as the GoogleTest ones run (tests/e2e/no_survivors.cpp):
//
//     without_survivors [--folder NAME] PROGRAM [ARGUMENT]...
//
// This process is the subreaper of everything the test starts; once the test
// has ended, anything still below it, of any name, is named on the error
// output and killed, and the run fails (status 1). Otherwise its status is
// the test's (77, a skip, stays 77; a signal gives 128 plus its number).
//
// With --folder, the test runs in a private desktop of its own
// (e2e/test_folder.hpp: HOME, XDG folders, TMPDIR, the test font, a session
// bus without portals) in the folder NAME_PID of the tests' output, which
// goes when the test passed or skipped and stays when it failed.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "e2e/child_process.hpp"
#include "e2e/test_folder.hpp"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string folder_name;
    if (args.size() >= 2 && args[0] == "--folder") {
        folder_name = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty()) {
        std::fprintf(stderr, "usage: without_survivors [--folder NAME] PROGRAM [ARGUMENT]...\n");
        return 2;
    }
    kav::e2e::become_subreaper();
    if (args[0].find('/') == std::string::npos) args[0] = kav::e2e::find_program(args[0]);
    std::optional<kav::e2e::Ended> ended;
    const auto failed = [&ended] {
        return !ended || ended->by_signal || (ended->value != 0 && ended->value != 77);
    };
    std::unique_ptr<kav::e2e::TestFolder> folder;
    if (!folder_name.empty()) folder = std::make_unique<kav::e2e::TestFolder>(folder_name, failed);
    {
        std::unique_ptr<kav::e2e::SessionBus> bus;
        std::vector<std::string> environment;
        if (folder) {
            bus = std::make_unique<kav::e2e::SessionBus>(*folder);
            environment = kav::e2e::with(folder->home_environment(),
                                         {"DBUS_SESSION_BUS_ADDRESS=" + bus->address()});
        }
        kav::e2e::ChildProcess test(args, kav::e2e::environment_with(environment),
                                    {{0, STDIN_FILENO}, {1, STDOUT_FILENO}, {2, STDERR_FILENO}});
        if (!test.started()) {
            std::fprintf(stderr, "without_survivors: cannot start %s\n", args[0].c_str());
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
