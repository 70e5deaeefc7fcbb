// How soon the terminal program ends in a terminal that has stopped reading
// (a stalled link): shown its title on a pseudo-terminal whose emulator
// answers its questions, then resized 80 times 20 ms apart (each resize
// draws the whole screen again) with nothing read, then sent an ending
// signal. The time is from the signal to the exit; the program is given
// ten seconds. How much room the terminal has left for the way back
// depends on the frames' sizes, so the widths vary: at some there is
// none, and the program gives up on the bytes it cannot write.
//
//   stall_exit PROGRAM [RUNS]   (RUNS at each of four widths, 3 by default)
#include <optional>
#include <thread>

#include "bench/measure.hpp"

namespace kav::bench {
namespace {

/// Milliseconds from `sig` to the program's exit, resized about `width`;
/// none when it had not ended ten seconds after.
std::optional<double> time_to_exit(const std::string& program, int width, int sig) {
    Terminal t({program},
               environment_with({"TERM=xterm-256color", "LANG=C.UTF-8", "COLORTERM", "DISPLAY",
                                 "WAYLAND_DISPLAY", "SDL_AUDIODRIVER=dummy"}));
    if (!t.wait_for("Premi un tasto")) return std::nullopt;
    for (int i = 0; i < 80; ++i) {
        t.resize_unread(width + i % 2, 25);
        std::this_thread::sleep_for(20ms);
    }
    ::kill(t.pid(), sig);
    const auto signalled = Steady::now();
    while (Steady::now() - signalled < 10s) {
        // Seen ended, left for the terminal's end to collect.
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(t.pid()), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == t.pid())
            return ms_between(signalled, Steady::now());
        std::this_thread::sleep_for(1ms);
    }
    return std::nullopt;
}

}  // namespace
}  // namespace kav::bench

int main(int argc, char** argv) {
    using namespace kav::bench;
    if (argc < 2) {
        std::fprintf(stderr, "usage: stall_exit PROGRAM [RUNS]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    for (const auto& [name, sig] : {std::pair{"SIGTERM", SIGTERM}, std::pair{"SIGINT", SIGINT},
                                    std::pair{"SIGHUP", SIGHUP}}) {
        Figures ms;
        int hung = 0;
        int tries = 0;
        for (int run = 0; run < runs; ++run) {
            for (const int width : {80, 90, 100, 110}) {
                ++tries;
                if (const auto time = time_to_exit(argv[1], width, sig)) {
                    ms.add(*time);
                } else {
                    ++hung;
                }
            }
        }
        std::printf("%-8s ms to exit (min / median / max) %s; still running after 10 s: %d of %d\n",
                    name, ms.text("%.0f").c_str(), hung, tries);
    }
    return 0;
}
