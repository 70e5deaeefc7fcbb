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
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/child_process.hpp"

namespace {

using kav::e2e::environment_with;
using kav::e2e::find_program;

using Steady = std::chrono::steady_clock;
using namespace std::chrono_literals;

double ms_between(Steady::time_point a, Steady::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

double seconds_between(Steady::time_point a, Steady::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// --- figures ---------------------------------------------------------------

struct Figures {
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    bool empty() const { return values.empty(); }
    double at(double q) const {
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        const auto i = static_cast<std::size_t>(q * static_cast<double>(sorted.size() - 1) + 0.5);
        return sorted[i];
    }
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
};

// --- what a process costs, from /proc ----------------------------------------

struct ThreadSample {
    std::string label;
    double run_ns = 0;
    double switches = 0;  // voluntary context switches: each one a sleep, so a wake-up
};

struct ProcessSample {
    Steady::time_point at;
    std::vector<ThreadSample> threads;
    long rss_kb = 0;
};

std::string read_file(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

double status_field(const std::string& status, const std::string& name) {
    const std::size_t at = status.find(name + ":");
    if (at == std::string::npos) return 0;
    return std::atof(status.c_str() + at + name.size() + 1);
}

/// Every thread of `pid`, labelled by its name; threads of the same name get
/// #2, #3 in the order they were made, the first thread is "main".
ProcessSample sample(pid_t pid) {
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
        t.run_ns = std::atof(read_file(task + "/schedstat").c_str());
        t.switches = status_field(read_file(task + "/status"), "voluntary_ctxt_switches");
        out.threads.push_back(t);
    }
    out.rss_kb = static_cast<long>(status_field(read_file(base + "/status"), "VmRSS"));
    return out;
}

struct Usage {
    double core_percent = 0;
    double wakeups = 0;  // a second, all threads
    std::map<std::string, double> thread_wakeups;
    std::map<std::string, double> thread_percent;
    long rss_kb = 0;
};

Usage usage(const ProcessSample& a, const ProcessSample& b) {
    Usage u;
    const double seconds = std::chrono::duration<double>(b.at - a.at).count();
    for (const ThreadSample& after : b.threads) {
        ThreadSample before{after.label, 0, 0};
        for (const ThreadSample& t : a.threads)
            if (t.label == after.label) before = t;
        const double percent = (after.run_ns - before.run_ns) / 1e9 / seconds * 100;
        const double wakeups = (after.switches - before.switches) / seconds;
        u.core_percent += percent;
        u.wakeups += wakeups;
        u.thread_percent[after.label] = percent;
        u.thread_wakeups[after.label] = wakeups;
    }
    u.rss_kb = b.rss_kb;
    return u;
}

/// The figures of one measured state over several runs.
struct StateFigures {
    Figures core;
    Figures wakeups;
    Figures rss_mb;
    std::map<std::string, Figures> thread_wakeups;
    void add(const Usage& u) {
        core.add(u.core_percent);
        wakeups.add(u.wakeups);
        rss_mb.add(static_cast<double>(u.rss_kb) / 1024.0);
        for (const auto& [label, w] : u.thread_wakeups) thread_wakeups[label].add(w);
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

// --- children ----------------------------------------------------------------

[[noreturn]] void exec_with(const std::vector<std::string>& argv,
                            const std::vector<std::string>& env) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    ::execve(args[0], args.data(), envp.data());
    ::_exit(127);
}

void end_child(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

/// A child that waits in a bare poll() loop with `timeout_ms` (-1: forever).
pid_t poll_loop(int timeout_ms) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (;;) ::poll(nullptr, 0, timeout_ms);
    }
    return pid;
}

/// A program on the slave side of an 80 x 25 pseudo-terminal, read through
/// a terminal emulator.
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
        // The emulator answers the program's questions, as a terminal does.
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
    /// returns when `done` first held (or `until`).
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
        std::fprintf(stderr, "rest_bench: \"%s\" never showed; the screen:\n%s", text.c_str(),
                     dump().c_str());
        return false;
    }

    void type(const std::string& bytes) {
        [[maybe_unused]] const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    }

    bool exited() const { return exited_; }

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
        for (int r = 1; r <= 25; ++r) out += "|" + row(r) + "\n";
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
    bool exited_ = false;
};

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

/// A private X server on a display it picks itself.
struct XServer {
    pid_t pid = -1;
    std::string display;
    XServer() {
        const std::string program = find_program("Xvfb");
        int fds[2];
        if (program.empty() || ::pipe(fds) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            exec_with({program, "-displayfd", std::to_string(fds[1]), "-screen", "0", "800x600x24",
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
    ~XServer() { end_child(pid); }
};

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
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            exec_with({settings.window_binary},
                      environment_with({"DISPLAY=" + x.display, "WAYLAND_DISPLAY"}));
        }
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
        ::kill(pid, SIGTERM);
        for (int i = 0; i < 50 && ::waitpid(pid, nullptr, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(100ms);
        end_child(pid);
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
