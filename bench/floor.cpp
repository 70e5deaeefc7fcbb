// How close the terminal program and the window program come to the floor of
// this machine: every figure next to a reference measured in the same run
// (a bare poll() loop, /bin/true, /bin/echo in the same terminal, other
// terminal games at their first screen, an idle SDL_WaitEvent window loop,
// `xclock -update 1`), with the ratio of the medians. The window and its two
// references run on one X server at the same time, so that each run sets
// them side by side over the same seconds.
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
    std::string window_screen = "800x600x24";  // the window's X server's screen
    bool full_screen = false;                  // the window measured full screen
};

/// The cost of one state over the runs.
struct Idle {
    Figures core;
    Figures wakeups;
    Figures switches;
    std::map<std::string, Figures> thread_sleeps;  // voluntary context switches a second
    void add(const Usage& u) {
        core.add(u.core_percent);
        wakeups.add(u.wakeups);
        switches.add(u.switches);
        for (const auto& [label, sleeps] : u.thread_voluntary) thread_sleeps[label].add(sleeps);
    }
    std::string text() const {
        return core.range("%.3f") + "% of a core, " + wakeups.range("%.1f") + " wake-ups/s, " +
               switches.range("%.1f") + " switches/s";
    }
    /// The threads that slept and woke, with their medians: which thread
    /// the wake-ups are.
    std::string threads() const {
        std::string out;
        for (const auto& [label, sleeps] : thread_sleeps) {
            if (sleeps.median() < 0.05) continue;
            char text[96];
            std::snprintf(text, sizeof text, "%s%s %.2f/s", out.empty() ? "" : ", ", label.c_str(),
                          sleeps.median());
            out += text;
        }
        return "by thread: " + (out.empty() ? std::string("none") : out);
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

void section(const std::string& title) {
    std::printf("\n== %s\n", title.c_str());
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
const char* const name_message = "Per favore,batti nomi con meno di 8 lettere.";
const char* const standings_title = "Z E C C H I N O X";

/// The waits with nothing due, in the order the table lists them.
const char* const key_waits[] = {
    "the title",
    "the instructions",
    "the question of the number of players",
    "a player's name question",
    "the horse question",
    "the stake question",
    "the start prompt",
    "the horse question after a race",
};

/// A wait that ends by itself: its cost while it counts, the wake-ups at its
/// end, and how long it showed.
struct CountedFigures {
    Idle during;
    Figures at_end;   // wake-ups from the last sample before the end to 1 s after it
    Figures length;   // seconds it showed
    Figures sampled;  // seconds measured while it counted
};

struct TerminalFigures {
    std::map<std::string, Idle> waits;
    Idle menu;
    Figures menu_redraws;               // bursts of output a second at the menu
    Figures menu_per_redraw;            // wake-ups (schedstat) per burst
    Figures menu_sleeps_per_redraw;     // voluntary context switches per burst
    Figures menu_preempted_per_redraw;  // involuntary ones per burst
    CountedFigures message;             // the name message: 5400 pause passes
    CountedFigures standings;           // the standings' 10000 reads
    Figures rss_mb, private_mb, libraries;
};

/// One game in a pseudo-terminal that answers, taken through its waits.
class Session {
  public:
    Session(const Settings& settings, TerminalFigures& figures)
        : settings_(settings), figures_(figures), game_({settings.term_binary}, term_env()) {}

    /// The title, the menu, the instructions, every question of a round with
    /// the name message between, the start prompt.
    bool play_to_the_start() {
        if (!game_.wait_for(title_line)) return false;
        game_.pump_for(1s);
        figures_.rss_mb.add(static_cast<double>(sample(game_.pid()).rss_kb) / 1024);
        figures_.private_mb.add(static_cast<double>(private_kb(game_.pid())) / 1024);
        figures_.libraries.add(libraries_mapped(game_.pid()));
        measure("the title");

        game_.type("x");
        if (!game_.wait_for("Suono   > attivo.")) return false;
        measure_menu();

        game_.type("\x1bOP");  // F1
        if (!game_.wait_for("I S T R U Z I O N I")) return false;
        measure("the instructions");
        game_.type("x");
        if (!game_.wait_for("Premi:")) return false;

        game_.type("\x1bOQ");  // F2
        if (!game_.wait_for("Quanti giocatori (1-4)?")) return false;
        measure("the question of the number of players");
        if (!answer("1", "GIOC.  1 ?")) return false;
        measure("a player's name question");
        // A name of nine letters: the message shows for 5400 pause passes.
        Steady::time_point shown;
        game_.type("ABCDEFGHI\r");
        if (!game_.wait_for(name_message, &shown)) return false;
        measure_counted(
            figures_.message, shown, [this] { return !game_.shows(name_message); }, 500ms, 250ms);
        if (!answer("A", "A,su che cavallo punti")) return false;
        measure("the horse question");
        if (!answer("1", "A,quanto punti")) return false;
        measure("the stake question");
        if (!answer("1", "I cavalli sono sulla linea di partenza")) return false;
        measure("the start prompt");
        return end();
    }

    /// A race, the question after it, left there: the standings, their
    /// money boxes, then the count of 10000 reads that ends them.
    bool play_a_race_to_the_standings() {
        if (!game_.wait_for(title_line)) return false;
        game_.type("x");
        if (!game_.wait_for("Premi:")) return false;
        game_.type("\x1bOQ");  // F2
        if (!game_.wait_for("Quanti giocatori (1-4)?")) return false;
        if (!answer("1", "GIOC.  1 ?") || !answer("A", "A,su che cavallo punti") ||
            !answer("1", "A,quanto punti") ||
            !answer("1", "I cavalli sono sulla linea di partenza"))
            return false;
        game_.type(" ");
        // The start's 4.4 s and some 70 steps of 0.4 s.
        game_.pump_until(Steady::now() + 90s, [this] { return game_.shows("Ha vinto"); });
        if (!game_.wait_for("A,su che cavallo punti")) return false;
        measure("the horse question after a race");
        if (!answer("0", standings_title)) return false;
        // The boxes and their tones come first, each a change on the screen;
        // the 3 s pause and the count follow the last one.
        std::vector<Steady::time_point> changes{Steady::now()};
        for (long reads = game_.reads();; reads = game_.reads()) {
            game_.pump_until(Steady::now() + 1500ms, {}, &changes);
            if (game_.reads() == reads) break;
        }
        const Steady::time_point last_change = changes.back();
        measure_counted(
            figures_.standings, last_change, [this] { return !game_.shows(standings_title); }, 4s,
            1s);
        return end();
    }

  private:
    bool answer(const std::string& text, const std::string& next) {
        game_.type(text + "\r");
        return game_.wait_for(next);
    }

    bool end() {
        ::kill(game_.pid(), SIGTERM);
        game_.pump_until(Steady::now() + 5s, [this] { return game_.exited(); });
        return true;
    }

    std::chrono::milliseconds span() const {
        return std::chrono::milliseconds(static_cast<int>(settings_.seconds * 1000));
    }

    void measure(const std::string& wait) {
        game_.pump_for(1s);
        const ProcessSample before = sample(game_.pid());
        game_.pump_for(span());
        // Every wait's entry is made before the games start: two sessions
        // add to it at once.
        figures_.waits.at(wait).add(usage(before, sample(game_.pid())));
    }

    void measure_menu() {
        game_.pump_for(1s);
        std::vector<Steady::time_point> bursts;
        const ProcessSample before = sample(game_.pid());
        game_.pump_until(Steady::now() + span(), {}, &bursts);
        const Usage u = usage(before, sample(game_.pid()));
        figures_.menu.add(u);
        const double redraws = static_cast<double>(bursts.size()) / settings_.seconds;
        figures_.menu_redraws.add(redraws);
        if (redraws > 0) {
            figures_.menu_per_redraw.add(u.wakeups / redraws);
            figures_.menu_sleeps_per_redraw.add(u.voluntary / redraws);
            figures_.menu_preempted_per_redraw.add((u.switches - u.voluntary) / redraws);
        }
    }

    /// A wait shown from `shown` that is over once `over` holds: sampled
    /// every `step` from `settle` after `shown`; its cost up to the sample
    /// before the last one it was still there at (so that nothing of its
    /// end is counted), and the wake-ups from there to 1 s after its end.
    void measure_counted(CountedFigures& into, Steady::time_point shown,
                         const std::function<bool()>& over, std::chrono::milliseconds settle,
                         std::chrono::milliseconds step) {
        game_.pump_until(shown + settle, over);
        if (over()) return;
        const ProcessSample first = sample(game_.pid());
        ProcessSample older = first;
        ProcessSample last = first;
        Steady::time_point ended;
        for (;;) {
            ended = game_.pump_until(Steady::now() + step, over);
            if (over()) break;
            if (seconds_between(shown, ended) > 120) return;
            older = last;
            last = sample(game_.pid());
        }
        game_.pump_for(1s);
        const ProcessSample after = sample(game_.pid());
        into.during.add(usage(first, older));
        into.at_end.add(usage(older, after).wakeups * seconds_between(older.at, after.at));
        into.length.add(seconds_between(shown, ended));
        into.sampled.add(seconds_between(first.at, older.at));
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
    for (const char* wait : key_waits) f.waits[wait];
    Idle floor;
    std::map<std::string, PeerFigures> peer_figures;
    const std::vector<Peer> found = peers();
    for (int run = 0; run < settings.runs; ++run) {
        floor.add(poll_forever(settings));
        // Two games at once, each in a terminal of its own (a process's
        // figures are its own): a race and the standings take about two
        // minutes, the waits of a round before the race about as long, and
        // the peers follow the round.
        Session round(settings, f);
        Session race(settings, f);
        std::thread beside([&] {
            if (!race.play_a_race_to_the_standings())
                std::fprintf(stderr, "floor: terminal run %d failed in the race or the standings\n",
                             run + 1);
        });
        if (!round.play_to_the_start())
            std::fprintf(stderr, "floor: terminal run %d failed before the start\n", run + 1);
        for (const Peer& p : found) peer_once(settings, p, peer_figures[p.name]);
        beside.join();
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
    const auto floor_ratio = [&floor](const Idle& idle) {
        return ratio(idle.wakeups.median(), floor.wakeups.median(), " wake-ups/s");
    };
    for (const char* wait : key_waits) {
        const Idle& idle = f.waits[wait];
        row(std::string("terminal, ") + wait + " (a key wait, nothing due)",
            idle.text() + " (" + idle.threads() + ")", floor_text, floor_ratio(idle));
    }
    const auto counted = [&](const std::string& what, const CountedFigures& c,
                             const std::string& length) {
        row("terminal, " + what,
            c.during.text() + " (" + c.during.threads() + ") over " + c.sampled.range("%.1f") +
                " s of it; at its end " + c.at_end.range("%.0f") + " wake-ups; shown " +
                c.length.range("%.2f") + " s",
            floor_text + "; its length: " + length, floor_ratio(c.during));
    };
    counted("the name message (5400 pause passes)", f.message, "5400 passes of 1 ms, 5.4 s");
    counted("the standings' counted wait (10000 reads)", f.standings,
            "from the last money box: its tones, a pause of 3 s, then 10000 reads of 5 ms "
            "(50 s)");
    // A wake-up is a sleep that ended (the program's own) or a thread put
    // back on a processor after another took it from it (a preemption: the
    // kernel's worker that hands a frame on to the terminal often starts at
    // once on the writer's processor, before the writer has gone to sleep).
    row("terminal, the blinking menu",
        f.menu.text() + " (" + f.menu.threads() + "); " + f.menu_redraws.range("%.2f") +
            " redraws/s seen; a redraw: " + f.menu_per_redraw.range("%.2f") + " wake-ups, " +
            f.menu_sleeps_per_redraw.range("%.2f") + " of them sleeps that ended, " +
            f.menu_preempted_per_redraw.range("%.2f") + " preemptions",
        "the blink needs 3.75 redraws/s, one wake-up each",
        ratio(f.menu.wakeups.median(), 3.75) + " of 3.75/s; " +
            format("%.2f", f.menu_sleeps_per_redraw.median()) + " sleeps a redraw");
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

/// Several programs on one X server at once.
class OnDisplay {
  public:
    explicit OnDisplay(const std::string& display) : display_(display) {}
    OnDisplay(const OnDisplay&) = delete;
    OnDisplay& operator=(const OnDisplay&) = delete;
    ~OnDisplay() {
        for (const pid_t pid : pids_) stop_child(pid);
    }

    /// Starts `argv` and waits for its window named `window_name` (an
    /// extended regular expression); the process, or -1 when no window came.
    pid_t start(const std::vector<std::string>& argv, const std::string& window_name) {
        const pid_t pid =
            spawn_quiet(argv, environment_with({"DISPLAY=" + display_, "WAYLAND_DISPLAY"}));
        pids_.push_back(pid);
        return xdotool("search --sync --name '" + window_name + "'") ? pid : -1;
    }
    /// xdotool's `command` ("key F2", "type 1") into the window `window_name`.
    bool send(const std::string& window_name, const std::string& command) {
        return xdotool("search --name '" + window_name + "' windowfocus --sync " + command);
    }

  private:
    bool xdotool(const std::string& args) const {
        const std::string command =
            "DISPLAY=" + display_ + " timeout 30 xdotool " + args + " >/dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    }

    std::string display_;
    std::vector<pid_t> pids_;
};

struct WindowFigures {
    Idle title, menu, instructions, question, start_prompt;
    Idle xclock, sdl_wait;  // over the same seconds as the menu
    Figures menu_ratio;     // each run's window against xclock at the menu
};

/// One run: the game's window, `xclock -update 1` and an idle SDL_WaitEvent
/// window on one Xvfb at the same time; the game through its waits, each
/// measured for `seconds` after it settled, the references beside the menu.
bool window_run(const Settings& settings, WindowFigures& f) {
    XServer x(settings.window_screen);
    if (x.display.empty()) return false;
    OnDisplay on(x.display);
    const std::string game_window = "^Kavalorium$";
    const pid_t game = on.start({settings.window_binary}, game_window);
    const std::string xclock_program = find_program("xclock");
    const pid_t xclock =
        xclock_program.empty() ? -1 : on.start({xclock_program, "-update", "1"}, "^xclock$");
    const pid_t sdl_wait =
        settings.sdl_wait_binary.empty() ? -1 : on.start({settings.sdl_wait_binary}, "^sdl_wait$");
    if (game < 0) return false;
    const auto settle = [] { sleep_seconds(1.5); };
    const auto step = [&](const std::vector<std::string>& commands) {
        bool sent = true;
        for (const std::string& command : commands) sent = sent && on.send(game_window, command);
        settle();
        return sent;
    };
    settle();
    if (settings.full_screen && !step({"key alt+Return"})) return false;
    f.title.add(measure_pid(game, settings.seconds));
    if (!step({"key x"})) return false;
    {
        const ProcessSample game_before = sample(game);
        const ProcessSample xclock_before = sample(xclock);
        const ProcessSample sdl_wait_before = sample(sdl_wait);
        sleep_seconds(settings.seconds);
        const Usage menu = usage(game_before, sample(game));
        f.menu.add(menu);
        if (xclock > 0) {
            const Usage reference = usage(xclock_before, sample(xclock));
            f.xclock.add(reference);
            if (reference.core_percent > 0)
                f.menu_ratio.add(menu.core_percent / reference.core_percent);
        }
        if (sdl_wait > 0) f.sdl_wait.add(usage(sdl_wait_before, sample(sdl_wait)));
    }
    if (!step({"key F1"})) return false;
    f.instructions.add(measure_pid(game, settings.seconds));
    if (!step({"key x", "key F2"})) return false;
    f.question.add(measure_pid(game, settings.seconds));
    // One player, A, on horse 1 for 1: the start prompt.
    for (const char* answer : {"1", "A", "1", "1"})
        if (!step({std::string("type ") + answer, "key Return"})) return false;
    f.start_prompt.add(measure_pid(game, settings.seconds));
    return true;
}

void window_part(const Settings& settings) {
    section("window program (kavalorium, under Xvfb on a screen of " + settings.window_screen +
            (settings.full_screen ? ", full screen" : "") +
            ", beside its references on the same server)");
    if (find_program("Xvfb").empty() || find_program("xdotool").empty()) {
        std::printf("  (needs Xvfb and xdotool)\n");
        return;
    }
    WindowFigures f;
    for (int run = 0; run < settings.runs; ++run)
        if (!window_run(settings, f))
            std::fprintf(stderr, "floor: window run %d failed\n", run + 1);
    const std::string idle_window = "an idle SDL_WaitEvent window: " + f.sdl_wait.text();
    const std::pair<const char*, const Idle*> waits[] = {
        {"window, the title (a key wait, nothing due)", &f.title},
        {"window, the instructions (a key wait, nothing due)", &f.instructions},
        {"window, the start prompt (a key wait, nothing due)", &f.start_prompt},
    };
    for (const auto& [what, idle] : waits)
        row(what, idle->text(), idle_window,
            ratio(idle->wakeups.median(), f.sdl_wait.wakeups.median(), " wake-ups/s"));
    row("window, a question (the line-input cursor blinks)", f.question.text(),
        "the cursor turns 7.5 times a second (by the X server's own clock where it has one: the "
        "program wakes only to hand on the turns); " +
            idle_window,
        ratio(f.question.wakeups.median(), 7.5) + " of 7.5/s");
    row("window, the blinking menu", f.menu.text(),
        "xclock -update 1 over the same seconds: " + f.xclock.text() + "; " + idle_window,
        ratio(f.menu.core.median(), f.xclock.core.median()) +
            " of xclock's processor time, the ratio of the medians (each run: " +
            f.menu_ratio.range("%.2fx") + "; the bound: 1.5x); wake-ups " +
            ratio(f.menu.wakeups.median(), 3.75) +
            " of the blink's 3.75 turns/s (made by the X server where it can)");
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
    if (const char* screen = std::getenv("WINDOW_SCREEN")) settings.window_screen = screen;
    settings.full_screen = std::getenv("WINDOW_FULL_SCREEN") != nullptr;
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
