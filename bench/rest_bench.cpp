// What the real programs cost at rest and how fast they answer.
//
// Runs the optimised terminal program in pseudo-terminals of its own (its
// output read through a terminal emulator, which answers the program's
// questions as a terminal does) and the window program on a
// private X server, and prints, each as min / median / max of several runs:
//
//   reference   bare poll() loops in a child process, measured the same way:
//               the floor this machine shows for a process that waits;
//   idle        the share of one core and the wake-ups a second (voluntary
//               context switches) at every key wait of the game, all threads
//               counted, and per thread, with and without a sound device;
//   keys        from a key written to the terminal to the change on screen:
//               S in the menu, a character typed in an answer;
//   start       from starting the program to the title's last line, next to
//               a bare exec of /bin/echo in the same kind of terminal;
//   race        the length of the start sequence, its two messages and
//               every race step;
//   window      the window program at the blinking menu: core, wake-ups and
//               resident memory.
//
// Run through bench/rest_bench.sh, which builds everything first.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/measure.hpp"

namespace {

using namespace kav::bench;

/// The figures of one measured state over several runs.
struct StateFigures {
    Figures core;
    Figures wakeups;
    Figures rss_mb;
    std::map<std::string, Figures> thread_wakeups;
    void add(const Usage& u) {
        core.add(u.core_percent);
        wakeups.add(u.voluntary);
        rss_mb.add(static_cast<double>(u.rss_kb) / 1024.0);
        for (const auto& [label, w] : u.thread_voluntary) thread_wakeups[label].add(w);
    }
    /// The threads that woke at all, by median; numbered workers of one
    /// pool ("llvmpipe-0", "llvmpipe-1", ...) summed under one name.
    std::string threads() const {
        std::map<std::string, std::pair<double, int>> groups;
        for (const auto& [label, f] : thread_wakeups) {
            std::string name = label;
            const std::size_t dash = name.find_last_of('-');
            if (dash != std::string::npos && dash + 1 < name.size() &&
                name.find_first_not_of("0123456789", dash + 1) == std::string::npos)
                name = name.substr(0, dash) + "-*";
            groups[name].first += f.at(0.5);
            ++groups[name].second;
        }
        std::string out;
        for (const auto& [name, group] : groups) {
            if (group.first < 0.05) continue;
            char text[96];
            if (group.second > 1)
                std::snprintf(text, sizeof text, "%s%s (%d) %.1f", out.empty() ? "" : ", ",
                              name.c_str(), group.second, group.first);
            else
                std::snprintf(text, sizeof text, "%s%s %.1f", out.empty() ? "" : ", ", name.c_str(),
                              group.first);
            out += text;
        }
        return out.empty() ? "none" : out;
    }
};

void print_state(const std::string& name, const StateFigures& f, bool rss = false) {
    std::printf("  %-36s %-22s %-22s", name.c_str(), f.core.text("%.3f").c_str(),
                f.wakeups.text("%.1f").c_str());
    if (rss) std::printf(" %-20s", f.rss_mb.text("%.1f").c_str());
    std::printf(" %s\n", f.threads().c_str());
}

// --- the terminal program ----------------------------------------------------

struct Settings {
    std::string term_binary;
    std::string window_binary;
    int runs = 3;
    double seconds = 5;
    int presses = 15;
    int starts = 20;
};

const char* const f1 = "\x1bOP";
const char* const f2 = "\x1bOQ";

/// One audio setting: the environment and what it is called in the table.
struct Audio {
    std::string name;
    std::vector<std::string> env;
};

std::vector<std::string> term_env(const Audio& audio) {
    std::vector<std::string> changes{"TERM=xterm-256color", "LANG=C.UTF-8", "COLORTERM", "DISPLAY",
                                     "WAYLAND_DISPLAY"};
    for (const std::string& e : audio.env) changes.push_back(e);
    return environment_with(changes);
}

struct TerminalFigures {
    std::map<std::string, StateFigures> idle;
    std::vector<std::string> order;
    Figures s_latency;
    Figures echo_latency;
    Figures start;
    Figures pronti;
    Figures via;
    Figures sequence;
    Figures steps;
    std::string sound_note;

    StateFigures& state(const std::string& name) {
        if (!idle.count(name)) order.push_back(name);
        return idle[name];
    }
};

class Session {
  public:
    Session(const Settings& settings, const Audio& audio, TerminalFigures& figures)
        : settings_(settings),
          figures_(figures),
          game_({settings.term_binary}, term_env(audio)),
          rng_(std::random_device{}()) {}

    bool play() {
        Steady::time_point title;
        if (!game_.wait_for("Premi un tasto per iniziare.", &title)) return false;
        figures_.start.add(ms_between(game_.started(), title));
        measure("title");

        game_.type("x");
        if (!game_.wait_for("Suono   > attivo.")) return false;
        measure("menu");
        if (!s_presses()) return false;

        game_.type(f1);
        if (!game_.wait_for("I S T R U Z I O N I")) return false;
        measure("instructions");
        game_.type("x");
        if (!game_.wait_for("Premi:")) return false;

        game_.type(f2);
        if (!game_.wait_for("Quanti giocatori (1-4)?")) return false;
        measure("a question");
        if (!echo_presses()) return false;
        if (!answer("1", "GIOC.  1 ?") || !answer("A", "A,su che cavallo punti") ||
            !answer("1", "A,quanto punti") ||
            !answer("1", "I cavalli sono sulla linea di partenza"))
            return false;
        measure("the start prompt");

        game_.type(" ");
        if (!race()) return false;
        if (!game_.wait_for("A,su che cavallo punti")) return false;
        measure("a question after a race", 3s);

        game_.type("0\r");
        Steady::time_point standings;
        if (!game_.wait_for("Z E C C H I N O X", &standings)) return false;
        // The money boxes, their tones (about 16 s) and the 3 s pause come
        // first; the wait of 10000 empty reads (50 s) follows.
        game_.pump_until(standings + 25s);
        measure("the standings' wait", 0s);
        game_.type("x");
        if (!game_.wait_for("Premi:")) return false;
        game_.type("S");
        if (!game_.wait_for("Suono   > disattivo.")) return false;
        measure("menu, sound off");

        game_.type("\x1b");
        game_.pump_until(Steady::now() + 10s, [this] { return game_.exited(); });
        if (!game_.exited()) {
            std::fprintf(stderr, "rest_bench: the game did not end on Esc\n");
            return false;
        }
        const std::string& out = game_.output();
        const std::size_t at = out.find(": no sound");
        figures_.sound_note = at == std::string::npos ? "a sound device opened"
                                                      : out.substr(at, out.find('\n', at) - at);
        while (!figures_.sound_note.empty() &&
               (figures_.sound_note.back() == '\r' || figures_.sound_note.back() == '\n'))
            figures_.sound_note.pop_back();
        return true;
    }

  private:
    /// Types `text` and Enter and waits for `next` to show.
    bool answer(const std::string& text, const std::string& next) {
        game_.type(text + "\r");
        return game_.wait_for(next);
    }

    void measure(const std::string& name, std::chrono::milliseconds settle = 1s) {
        game_.pump_for(settle);
        const ProcessSample before = sample(game_.pid());
        game_.pump_for(std::chrono::milliseconds(static_cast<int>(settings_.seconds * 1000)));
        figures_.state(name).add(usage(before, sample(game_.pid())));
    }

    /// A pause of 30-400 ms, so that keys meet the game at every point of
    /// its rest.
    void random_pause() {
        game_.pump_for(std::chrono::milliseconds(std::uniform_int_distribution(30, 400)(rng_)));
    }

    bool s_presses() {
        bool on = true;
        for (int i = 0; i < settings_.presses * 2; ++i) {
            random_pause();
            on = !on;
            const std::string want = on ? "Suono   > attivo." : "Suono   > disattivo.";
            const auto t0 = Steady::now();
            game_.type(i % 2 == 0 ? "S" : "s");
            Steady::time_point t1;
            if (!game_.wait_for(want, &t1)) return false;
            figures_.s_latency.add(ms_between(t0, t1));
        }
        return true;
    }

    bool echo_presses() {
        for (int i = 0; i < settings_.presses; ++i) {
            random_pause();
            const auto t0 = Steady::now();
            game_.type("7");
            Steady::time_point t1;
            if (!game_.wait_for("Quanti giocatori (1-4)? 7", &t1)) return false;
            figures_.echo_latency.add(ms_between(t0, t1));
            game_.type("\x7f");
            game_.pump_until(Steady::now() + 5s,
                             [this] { return !game_.shows("Quanti giocatori (1-4)? 7"); });
        }
        return true;
    }

    bool race() {
        // The course shows with its distance labels; then "Pronti ..." for
        // 3 s, "Via !!!!!!" for 1 s, and the message goes with the first step.
        Steady::time_point course;
        if (!game_.wait_for("100200300400", &course)) return false;
        Steady::time_point pronti;
        Steady::time_point via;
        if (!game_.wait_for("Pronti ...", &pronti)) return false;
        if (!game_.wait_for("Via !!!!!!", &via)) return false;
        const Steady::time_point first =
            game_.pump_until(Steady::now() + 10s, [this] { return !game_.shows("Via !!!!!!"); });
        figures_.pronti.add(seconds_between(pronti, via));
        figures_.via.add(seconds_between(via, first));
        figures_.sequence.add(seconds_between(course, first));
        std::vector<Steady::time_point> bursts{first};
        game_.pump_until(
            Steady::now() + 60s, [this] { return game_.shows("Ha vinto"); }, &bursts);
        // The last burst is the winner's screen.
        for (std::size_t i = 1; i + 1 < bursts.size(); ++i)
            figures_.steps.add(seconds_between(bursts[i - 1], bursts[i]));
        return true;
    }

    const Settings& settings_;
    TerminalFigures& figures_;
    Terminal game_;
    std::mt19937 rng_;
};

/// Start-up alone: from fork to the title's last line, then SIGTERM.
double start_once(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                  const std::string& last_line) {
    Terminal game(argv, env);
    Steady::time_point at;
    if (!game.wait_for(last_line, &at)) return -1;
    const double ms = ms_between(game.started(), at);
    ::kill(game.pid(), SIGTERM);
    game.pump_until(Steady::now() + 5s, [&] { return game.exited(); });
    return ms;
}

void terminal_figures(const Settings& settings, const Audio& audio) {
    TerminalFigures figures;
    for (int run = 0; run < settings.runs; ++run) {
        Session session(settings, audio, figures);
        if (!session.play()) std::fprintf(stderr, "rest_bench: run %d failed\n", run + 1);
    }
    for (int i = 0; i < settings.starts; ++i) {
        const double ms =
            start_once({settings.term_binary}, term_env(audio), "Premi un tasto per iniziare.");
        if (ms >= 0) figures.start.add(ms);
    }

    std::printf("\n== terminal program, %s (%s)\n", audio.name.c_str(), figures.sound_note.c_str());
    std::printf("  %-36s %-22s %-22s %s\n", "idle at", "% of a core", "wake-ups/s",
                "wake-ups/s per thread (median)");
    for (const std::string& name : figures.order) print_state(name, figures.idle[name]);
    std::printf("  %-36s %s ms (%zu presses)\n", "key to screen: S in the menu",
                figures.s_latency.text().c_str(), figures.s_latency.values.size());
    std::printf("  %-36s %s ms (%zu presses)\n", "key to screen: typed in an answer",
                figures.echo_latency.text().c_str(), figures.echo_latency.values.size());
    std::printf("  %-36s %s ms (%zu starts)\n", "start to the title's last line",
                figures.start.text().c_str(), figures.start.values.size());
    std::printf("  %-36s %s s\n", "start sequence (course to 1st step)",
                figures.sequence.text("%.3f").c_str());
    std::printf("  %-36s %s s\n", "\"Pronti ...\"", figures.pronti.text("%.3f").c_str());
    std::printf("  %-36s %s s\n", "\"Via !!!!!!\"", figures.via.text("%.3f").c_str());
    std::printf("  %-36s %s s (%zu steps)\n", "race step", figures.steps.text("%.4f").c_str(),
                figures.steps.values.size());
}

/// Start-up alone, for a closer look than the full runs give.
void start_figures(const Settings& settings, const Audio& audio) {
    Figures start;
    for (int i = 0; i < settings.starts; ++i) {
        const double ms =
            start_once({settings.term_binary}, term_env(audio), "Premi un tasto per iniziare.");
        if (ms >= 0) start.add(ms);
    }
    std::printf("\n== terminal program, %s\n", audio.name.c_str());
    std::printf("  %-36s %s ms (%zu starts)\n", "start to the title's last line",
                start.text().c_str(), start.values.size());
}

// --- the machine's floor -----------------------------------------------------

void reference_figures(const Settings& settings, const char* when) {
    std::printf("\n== reference, %s: a bare poll() loop in a process of its own\n", when);
    std::printf("  %-36s %-22s %-22s\n", "", "% of a core", "wake-ups/s");
    for (const int timeout : {-1, 100, 5}) {
        StateFigures f;
        for (int run = 0; run < settings.runs; ++run) {
            const pid_t pid = poll_loop(timeout);
            std::this_thread::sleep_for(300ms);
            const ProcessSample before = sample(pid);
            std::this_thread::sleep_for(std::chrono::duration<double>(settings.seconds));
            f.add(usage(before, sample(pid)));
            end_child(pid);
        }
        f.thread_wakeups.clear();
        print_state(timeout < 0 ? "poll(-1)" : "poll every " + std::to_string(timeout) + " ms", f);
    }
    Figures echo;
    for (int i = 0; i < settings.starts; ++i) {
        const double ms = start_once({"/bin/echo", "Premi un tasto per iniziare."},
                                     environment_with({}), "Premi un tasto per iniziare.");
        if (ms >= 0) echo.add(ms);
    }
    std::printf("  %-36s %s ms\n", "start: /bin/echo to its line", echo.text().c_str());
}

// --- the window program ------------------------------------------------------

void window_figures(const Settings& settings) {
    std::printf("\n== window program at the blinking menu, under Xvfb\n");
    if (settings.window_binary.empty() || find_program("Xvfb").empty() ||
        find_program("xdotool").empty()) {
        std::printf("  (needs Xvfb and xdotool)\n");
        return;
    }
    std::printf("  %-36s %-22s %-22s %-20s %s\n", "", "% of a core", "wake-ups/s", "resident MB",
                "wake-ups/s per thread (median)");
    StateFigures game;
    StateFigures server;
    for (int run = 0; run < settings.runs; ++run) {
        XServer x;
        if (x.display.empty()) {
            std::printf("  (Xvfb did not start)\n");
            return;
        }
        const pid_t pid =
            spawn_quiet({settings.window_binary},
                        environment_with({"DISPLAY=" + x.display, "WAYLAND_DISPLAY"}));
        const std::string xdotool = "DISPLAY=" + x.display + " timeout 30 xdotool";
        const std::string find = xdotool + " search --sync --name '^Kavalorium$' >/dev/null 2>&1";
        if (std::system(find.c_str()) != 0) {
            std::printf("  (no window)\n");
            end_child(pid);
            return;
        }
        std::this_thread::sleep_for(1s);
        std::system((xdotool + " search --name '^Kavalorium$' windowfocus --sync key x"
                               " >/dev/null 2>&1")
                        .c_str());
        std::this_thread::sleep_for(1500ms);
        const ProcessSample before = sample(pid);
        const ProcessSample server_before = sample(x.pid);
        std::this_thread::sleep_for(std::chrono::duration<double>(settings.seconds));
        game.add(usage(before, sample(pid)));
        server.add(usage(server_before, sample(x.pid)));
        stop_child(pid);
    }
    print_state("the game's process", game, true);
    server.thread_wakeups.clear();
    print_state("the X server meanwhile", server, true);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: rest_bench TERMINAL-PROGRAM [WINDOW-PROGRAM]\n");
        return 2;
    }
    ::signal(SIGPIPE, SIG_IGN);
    Settings settings;
    settings.term_binary = argv[1];
    if (argc > 2) settings.window_binary = argv[2];
    if (const char* runs = std::getenv("RUNS")) settings.runs = std::max(1, std::atoi(runs));
    if (const char* s = std::getenv("REST_SECONDS")) settings.seconds = std::max(1.0, std::atof(s));
    if (const char* p = std::getenv("PRESSES")) settings.presses = std::max(1, std::atoi(p));
    if (const char* n = std::getenv("STARTS")) settings.starts = std::max(1, std::atoi(n));
    const std::string parts =
        std::getenv("PARTS") ? std::getenv("PARTS") : "reference,terminal,window";

    std::printf("%d runs, %.0f s for each idle figure; figures are min / median / max\n",
                settings.runs, settings.seconds);
    if (parts.find("reference") != std::string::npos) reference_figures(settings, "first");
    const Audio audio_settings[] = {
        {"sound as the machine has it", {"SDL_AUDIODRIVER"}},
        {"with a sound device (SDL_AUDIODRIVER=dummy)", {"SDL_AUDIODRIVER=dummy"}},
    };
    for (const Audio& audio : audio_settings) {
        if (parts.find("terminal") != std::string::npos)
            terminal_figures(settings, audio);
        else if (parts.find("start") != std::string::npos)
            start_figures(settings, audio);
    }
    if (parts.find("window") != std::string::npos) window_figures(settings);
    if (parts.find("reference") != std::string::npos) reference_figures(settings, "last");
    return 0;
}
