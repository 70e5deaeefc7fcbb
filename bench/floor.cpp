// How close the terminal program and the window program come to the floor of
// this machine: every figure next to a reference measured in the same run
// (a bare poll() loop, /bin/true, /bin/echo in the same terminal, other
// terminal games at their first screen, an idle SDL_WaitEvent window loop,
// `xclock -update 1`), with the ratio of the medians.
//
//   floor TERMINAL-PROGRAM WINDOW-PROGRAM SDL-WAIT-PROGRAM
//
// RUNS (default 3) runs of every idle figure over IDLE_SECONDS (default 10)
// seconds each; STARTS (default 20) starts a run for the start times; PARTS
// (default "terminal,start,window") picks what to measure. Wake-ups are the
// times any thread of the process was put on a processor
// (/proc/PID/task/*/schedstat), switches its context switches; both a
// second, all threads. Run through bench/floor.sh.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/measure.hpp"

namespace {

using namespace kav::bench;

struct Settings {
    std::string term_binary;
    std::string window_binary;
    std::string sdl_wait_binary;
    int runs = 3;
    double seconds = 10;
    int starts = 20;
};

/// The cost of one state over the runs.
struct Idle {
    Figures core;
    Figures wakeups;
    Figures switches;
    void add(const Usage& u) {
        core.add(u.core_percent);
        wakeups.add(u.wakeups);
        switches.add(u.switches);
    }
    std::string text() const {
        return core.range("%.3f") + "% of a core, " + wakeups.range("%.1f") + " wake-ups/s, " +
               switches.range("%.1f") + " switches/s";
    }
};

// --- the table -----------------------------------------------------------

std::string format(const char* spec, double value) {
    char text[64];
    std::snprintf(text, sizeof text, spec, value);
    return text;
}

/// The ratio of two medians, or what the figure has over a floor of 0.
std::string ratio(double value, double reference, const char* unit = "") {
    if (reference > 0.0005) return format("%.2fx", value / reference);
    return "floor 0: +" + format("%.2f", value) + unit;
}

void row(const std::string& what, const std::string& figure, const std::string& reference,
         const std::string& ratio_text) {
    std::printf("%s\n    %s\n    reference: %s\n    ratio: %s\n", what.c_str(), figure.c_str(),
                reference.c_str(), ratio_text.c_str());
    std::fflush(stdout);
}

void section(const char* title) {
    std::printf("\n== %s\n", title);
    std::fflush(stdout);
}

// --- references ------------------------------------------------------------

void sleep_seconds(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

Usage measure_pid(pid_t pid, double seconds) {
    const ProcessSample before = sample(pid);
    sleep_seconds(seconds);
    return usage(before, sample(pid));
}

Usage poll_forever(const Settings& settings) {
    const pid_t pid = poll_loop(-1);
    std::this_thread::sleep_for(300ms);
    const Usage u = measure_pid(pid, settings.seconds);
    end_child(pid);
    return u;
}

/// Another terminal program at its first screen, in the same kind of
/// terminal: its cost at rest and its memory.
struct Peer {
    std::string name;
    std::vector<std::string> argv;
    std::string first_screen;  // text that shows when it is ready
};

std::vector<Peer> peers() {
    std::vector<Peer> found;
    const Peer candidates[] = {
        {"moon-buggy", {"/usr/games/moon-buggy"}, "Moon-Buggy"},
        {"robots", {"/usr/games/robots"}, ""},
        {"ninvaders", {"/usr/games/ninvaders"}, ""},
    };
    for (const Peer& p : candidates)
        if (::access(p.argv[0].c_str(), X_OK) == 0) found.push_back(p);
    return found;
}

std::vector<std::string> term_env() {
    return environment_with({"TERM=xterm-256color", "LANG=C.UTF-8", "COLORTERM", "DISPLAY",
                             "WAYLAND_DISPLAY", "SDL_AUDIODRIVER", "HOME=/tmp"});
}

// --- the terminal program ------------------------------------------------

const char* const title_line = "Premi un tasto per iniziare.";

struct TerminalFigures {
    Idle title, instructions, question, start_prompt, menu;
    Figures menu_redraws;  // bursts of output a second at the menu
    Figures rss_mb, private_mb, libraries;
};

class Session {
  public:
    Session(const Settings& settings, TerminalFigures& figures)
        : settings_(settings), figures_(figures), game_({settings.term_binary}, term_env()) {}

    bool play() {
        if (!game_.wait_for(title_line)) return false;
        game_.pump_for(1s);
        figures_.rss_mb.add(static_cast<double>(sample(game_.pid()).rss_kb) / 1024);
        figures_.private_mb.add(static_cast<double>(private_kb(game_.pid())) / 1024);
        figures_.libraries.add(libraries_mapped(game_.pid()));
        measure(figures_.title);

        game_.type("x");
        if (!game_.wait_for("Suono   > attivo.")) return false;
        game_.pump_for(1s);
        std::vector<Steady::time_point> bursts;
        const ProcessSample before = sample(game_.pid());
        const auto from = Steady::now();
        game_.pump_until(
            from + std::chrono::milliseconds(static_cast<int>(settings_.seconds * 1000)), {},
            &bursts);
        figures_.menu.add(usage(before, sample(game_.pid())));
        figures_.menu_redraws.add(static_cast<double>(bursts.size()) / settings_.seconds);

        game_.type("\x1bOP");  // F1
        if (!game_.wait_for("I S T R U Z I O N I")) return false;
        measure(figures_.instructions);
        game_.type("x");
        if (!game_.wait_for("Premi:")) return false;

        game_.type("\x1bOQ");  // F2
        if (!game_.wait_for("Quanti giocatori (1-4)?")) return false;
        measure(figures_.question);
        if (!answer("1", "GIOC.  1 ?") || !answer("A", "A,su che cavallo punti") ||
            !answer("1", "A,quanto punti") ||
            !answer("1", "I cavalli sono sulla linea di partenza"))
            return false;
        measure(figures_.start_prompt);
        ::kill(game_.pid(), SIGTERM);
        game_.pump_until(Steady::now() + 5s, [this] { return game_.exited(); });
        return true;
    }

  private:
    bool answer(const std::string& text, const std::string& next) {
        game_.type(text + "\r");
        return game_.wait_for(next);
    }

    void measure(Idle& into) {
        game_.pump_for(1s);
        const ProcessSample before = sample(game_.pid());
        game_.pump_for(std::chrono::milliseconds(static_cast<int>(settings_.seconds * 1000)));
        into.add(usage(before, sample(game_.pid())));
    }

    const Settings& settings_;
    TerminalFigures& figures_;
    Terminal game_;
};

/// A peer at its first screen: its cost at rest and its memory.
struct PeerFigures {
    Idle idle;
    Figures rss_mb;
};

void peer_once(const Settings& settings, const Peer& peer, PeerFigures& into) {
    Terminal t(peer.argv, term_env());
    if (!peer.first_screen.empty())
        t.pump_until(Steady::now() + 5s, [&] { return t.shows(peer.first_screen); });
    t.pump_for(1500ms);
    const ProcessSample before = sample(t.pid());
    t.pump_for(std::chrono::milliseconds(static_cast<int>(settings.seconds * 1000)));
    const ProcessSample after = sample(t.pid());
    into.idle.add(usage(before, after));
    into.rss_mb.add(static_cast<double>(after.rss_kb) / 1024);
}

void terminal_part(const Settings& settings) {
    section("terminal program (kavalorium-term, in a pseudo-terminal that answers)");
    TerminalFigures f;
    Idle floor;
    std::map<std::string, PeerFigures> peer_figures;
    const std::vector<Peer> found = peers();
    for (int run = 0; run < settings.runs; ++run) {
        floor.add(poll_forever(settings));
        Session session(settings, f);
        if (!session.play()) std::fprintf(stderr, "floor: terminal run %d failed\n", run + 1);
        for (const Peer& p : found) peer_once(settings, p, peer_figures[p.name]);
    }
    std::string peer_idle;
    std::string peer_rss;
    for (const Peer& p : found) {
        peer_idle += (peer_idle.empty() ? ": " : ", ") + p.name + " " +
                     peer_figures[p.name].idle.wakeups.range("%.1f") + "/s";
        peer_rss += (peer_rss.empty() ? "" : ", ") + p.name + " " +
                    peer_figures[p.name].rss_mb.range("%.1f") + " MB";
    }
    const std::string floor_text =
        "poll(-1): " + floor.text() +
        (peer_idle.empty() ? "" : "; wake-ups of other games at their first screen" + peer_idle);
    const std::pair<const char*, const Idle*> waits[] = {
        {"terminal, the title (a key wait, nothing due)", &f.title},
        {"terminal, a question (a key wait, nothing due)", &f.question},
        {"terminal, the start prompt (a key wait, nothing due)", &f.start_prompt},
        {"terminal, the instructions (a key wait, nothing due)", &f.instructions},
    };
    for (const auto& [what, idle] : waits)
        row(what, idle->text(), floor_text,
            ratio(idle->wakeups.median(), floor.wakeups.median(), " wake-ups/s"));
    row("terminal, the blinking menu",
        f.menu.text() + " (" + f.menu_redraws.range("%.2f") + " redraws/s seen)",
        "the blink needs 3.75 redraws/s", ratio(f.menu.wakeups.median(), 3.75) + " of 3.75/s");
    row("terminal, resident memory at the title",
        f.rss_mb.range("%.1f") + " MB (private " + f.private_mb.range("%.1f") + " MB), " +
            f.libraries.range("%.0f") + " shared libraries mapped",
        (peer_rss.empty() ? std::string("no peers installed") : peer_rss) + "; the bound: 4 MB",
        ratio(f.rss_mb.median(), 4.0) + " of 4 MB");
}

// --- starting ----------------------------------------------------------------

/// One run of a program to its end, its output thrown away: the time, and
/// the page faults it took.
struct Run {
    double ms = 0;
    long faults = 0;
};

Run run_to_end(const std::vector<std::string>& argv) {
    const auto start = Steady::now();
    const pid_t pid = spawn_quiet(argv, environment_with({}));
    int status = 0;
    rusage used{};
    ::wait4(pid, &status, 0, &used);
    return {ms_between(start, Steady::now()), used.ru_minflt + used.ru_majflt};
}

/// The shared libraries the dynamic linker loads for `program`, as it
/// reports them.
int libraries_linked(const std::string& program) {
    const std::string command = "LD_TRACE_LOADED_OBJECTS=1 " + program + " 2>/dev/null";
    FILE* out = ::popen(command.c_str(), "r");
    if (out == nullptr) return -1;
    int count = 0;
    char line[512];
    while (std::fgets(line, sizeof line, out))
        if (std::string(line).find(".so") != std::string::npos &&
            std::string(line).find("linux-vdso") == std::string::npos)
            ++count;
    ::pclose(out);
    return count;
}

struct StartFigures {
    Figures ms;
    Figures faults;
};

void time_runs(const std::vector<std::string>& argv, int count, StartFigures& into) {
    Figures ms;
    Figures faults;
    for (int i = 0; i < count; ++i) {
        const Run r = run_to_end(argv);
        ms.add(r.ms);
        faults.add(static_cast<double>(r.faults));
    }
    into.ms.add(ms.median());
    into.faults.add(faults.median());
}

/// From fork to `line` on the screen of a terminal that answers, then SIGTERM.
double start_once(const std::vector<std::string>& argv, const std::string& line) {
    Terminal t(argv, term_env());
    Steady::time_point at;
    if (!t.wait_for(line, &at)) return -1;
    const double ms = ms_between(t.started(), at);
    ::kill(t.pid(), SIGTERM);
    t.pump_until(Steady::now() + 5s, [&] { return t.exited(); });
    return ms;
}

void start_part(const Settings& settings) {
    section("starting (medians of each run; the range over the runs)");
    StartFigures version;
    StartFigures truth;
    Figures title;
    Figures echo;
    const int count = settings.starts * 5;
    for (int run = 0; run < settings.runs; ++run) {
        time_runs({"/bin/true"}, count, truth);
        time_runs({settings.term_binary, "--version"}, count, version);
        Figures t;
        Figures e;
        for (int i = 0; i < settings.starts; ++i) {
            e.add(start_once({"/bin/echo", title_line}, title_line));
            t.add(start_once({settings.term_binary}, title_line));
        }
        title.add(t.median());
        echo.add(e.median());
    }
    row("kavalorium-term --version",
        version.ms.range() + " ms, " + version.faults.range("%.0f") + " page faults, " +
            std::to_string(libraries_linked(settings.term_binary)) + " shared libraries linked",
        "/bin/true: " + truth.ms.range() + " ms, " + truth.faults.range("%.0f") + " page faults, " +
            std::to_string(libraries_linked("/bin/true")) + " shared libraries",
        ratio(version.ms.median(), truth.ms.median()) + " (the bound: 2x)");
    row("terminal, start to the title's last line (the terminal answering)",
        title.range("%.1f") + " ms",
        "/bin/echo to its line in the same pty: " + echo.range() + " ms",
        ratio(title.median(), echo.median()) + " (the bound: 3x)");
}

// --- the window program --------------------------------------------------

/// A program on the X server `display` for a while: its cost over the last
/// `seconds`, after `settle`; `prepare` runs once the window shows.
std::optional<Usage> on_display(const std::string& display, const std::vector<std::string>& argv,
                                const std::string& window_name, double seconds,
                                const std::string& keys = "") {
    const pid_t pid =
        spawn_quiet(argv, environment_with({"DISPLAY=" + display, "WAYLAND_DISPLAY"}));
    const std::string xdotool = "DISPLAY=" + display + " timeout 30 xdotool";
    const std::string find =
        xdotool + " search --sync --name '" + window_name + "' >/dev/null 2>&1";
    if (std::system(find.c_str()) != 0) {
        stop_child(pid);
        return std::nullopt;
    }
    std::this_thread::sleep_for(1s);
    if (!keys.empty())
        std::system((xdotool + " search --name '" + window_name + "' windowfocus --sync key " +
                     keys + " >/dev/null 2>&1")
                        .c_str());
    std::this_thread::sleep_for(1500ms);
    const Usage u = measure_pid(pid, seconds);
    stop_child(pid);
    return u;
}

void window_part(const Settings& settings) {
    section("window program (kavalorium, under Xvfb)");
    if (find_program("Xvfb").empty() || find_program("xdotool").empty()) {
        std::printf("  (needs Xvfb and xdotool)\n");
        return;
    }
    Idle game;
    Idle xclock;
    Idle sdl_wait;
    const std::string xclock_program = find_program("xclock");
    for (int run = 0; run < settings.runs; ++run) {
        XServer x;
        if (x.display.empty()) {
            std::printf("  (Xvfb did not start)\n");
            return;
        }
        if (!xclock_program.empty())
            if (auto u = on_display(x.display, {xclock_program, "-update", "1"}, "^xclock$",
                                    settings.seconds))
                xclock.add(*u);
        if (!settings.sdl_wait_binary.empty())
            if (auto u = on_display(x.display, {settings.sdl_wait_binary}, "^sdl_wait$",
                                    settings.seconds))
                sdl_wait.add(*u);
        if (auto u = on_display(x.display, {settings.window_binary}, "^Kavalorium$",
                                settings.seconds, "x"))
            game.add(*u);
        else
            std::fprintf(stderr, "floor: the window did not show (run %d)\n", run + 1);
    }
    row("window, the blinking menu under Xvfb", game.text(),
        "xclock -update 1: " + xclock.text() + "; an idle SDL_WaitEvent window: " + sdl_wait.text(),
        ratio(game.core.median(), xclock.core.median()) +
            " of xclock's processor time (the bound: "
            "1.5x); wake-ups " +
            ratio(game.wakeups.median(), 3.75) + " of the blink's 3.75/s");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: floor TERMINAL-PROGRAM WINDOW-PROGRAM [SDL-WAIT-PROGRAM]\n");
        return 2;
    }
    ::signal(SIGPIPE, SIG_IGN);
    Settings settings;
    settings.term_binary = argv[1];
    settings.window_binary = argv[2];
    if (argc > 3) settings.sdl_wait_binary = argv[3];
    if (const char* runs = std::getenv("RUNS")) settings.runs = std::max(1, std::atoi(runs));
    if (const char* s = std::getenv("IDLE_SECONDS")) settings.seconds = std::max(1.0, std::atof(s));
    if (const char* n = std::getenv("STARTS")) settings.starts = std::max(1, std::atoi(n));
    const std::string parts = std::getenv("PARTS") ? std::getenv("PARTS") : "terminal,start,window";
    std::printf(
        "%d runs, %.0f s for each idle figure; a figure is the range over the runs, a "
        "ratio that of the medians\n",
        settings.runs, settings.seconds);
    if (parts.find("start") != std::string::npos) start_part(settings);
    if (parts.find("terminal") != std::string::npos) terminal_part(settings);
    if (parts.find("window") != std::string::npos) window_part(settings);
    return 0;
}
