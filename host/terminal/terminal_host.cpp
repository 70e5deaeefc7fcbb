#include "host/terminal/terminal_host.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "console/console.hpp"
#include "host/audio/audio_output.hpp"
#include "host/common/blink.hpp"
#include "host/common/game_thread.hpp"
#include "host/common/picture.hpp"
#include "host/common/real_clock.hpp"
#include "host/terminal/key_decoder.hpp"
#include "host/terminal/screen_painter.hpp"
#include "host/terminal/terminal_modes.hpp"
#include "host/terminal/terminal_query.hpp"
#include "host/terminal/terminal_session.hpp"

namespace kav {

namespace {

using terminal::AnswerReader;
using terminal::TerminalAnswers;
using terminal::TerminalSession;

/// At most this many frames a second.
constexpr Micros frame_interval = micros_per_second / 60;

/// A pipe that wakes a poll(): any thread writes a byte, the owner drains.
class WakePipe {
  public:
    WakePipe() {
        if (::pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) fds_[0] = fds_[1] = -1;
    }
    WakePipe(const WakePipe&) = delete;
    WakePipe& operator=(const WakePipe&) = delete;
    ~WakePipe() {
        for (int fd : fds_)
            if (fd >= 0) ::close(fd);
    }
    bool ok() const { return fds_[0] >= 0; }
    int read_fd() const { return fds_[0]; }
    int write_fd() const { return fds_[1]; }

    void notify(char event = 'x') {
        // A full pipe already holds a wake-up.
        [[maybe_unused]] const ssize_t n = ::write(fds_[1], &event, 1);
    }
    /// The bytes written since the last drain.
    std::string drain() {
        std::string events;
        char buffer[64];
        for (;;) {
            const ssize_t n = ::read(fds_[0], buffer, sizeof buffer);
            if (n > 0) {
                events.append(buffer, static_cast<std::size_t>(n));
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                break;
            }
        }
        return events;
    }

  private:
    int fds_[2] = {-1, -1};
};

/// What the console tells the terminal host: all of it is handed to the
/// rendering thread, which alone writes to the terminal.
class TerminalOutput : public HostOutput {
  public:
    TerminalOutput(WakePipe& wake, audio::AudioOutput& sound) : wake_(wake), sound_(sound) {}

    void screen_changed() override {
        if (!changed_.exchange(true)) wake_.notify();
    }
    void speaker(Micros at, std::uint16_t frequency) override { sound_.speaker(at, frequency); }
    /// The terminal's own bell (BEL), written between two frames.
    void bell() override {
        bells_.fetch_add(1);
        wake_.notify();
    }

    bool take_changed() { return changed_.exchange(false); }
    int take_bells() { return bells_.exchange(0); }

    /// A key went to the game (from the keyboard thread): the next picture
    /// answers it.
    void key_pressed(Micros at) { last_key_.store(at); }
    Micros last_key() const { return last_key_.load(); }

  private:
    WakePipe& wake_;
    audio::AudioOutput& sound_;
    std::atomic<bool> changed_{false};
    std::atomic<int> bells_{0};
    std::atomic<Micros> last_key_{-1};
};

/// How long the start waits for the terminal's answers before the first
/// frame: far more than a local terminal takes, and short enough that the
/// title shows within 100 ms in a terminal that answers nothing.
constexpr Micros answer_patience = 50'000;
/// How long answers that come later are still listened for, and taken.
constexpr Micros late_answer_patience = 2'000'000;

/// The terminal's answers that came after the first frame, handed from the
/// keyboard thread to the rendering thread.
class LateAnswers {
  public:
    explicit LateAnswers(WakePipe& wake) : wake_(wake) {}
    void deliver(const TerminalAnswers& answers) {
        {
            const std::lock_guard lock(mutex_);
            answers_ = answers;
        }
        wake_.notify('a');
    }
    std::optional<TerminalAnswers> take() {
        const std::lock_guard lock(mutex_);
        return std::exchange(answers_, std::nullopt);
    }

  private:
    WakePipe& wake_;
    std::mutex mutex_;
    std::optional<TerminalAnswers> answers_;
};

/// How long the keyboard thread still listens for the terminal's answers,
/// and where it hands them once the fence has come.
struct Listening {
    Micros until = 0;
    LateAnswers* late = nullptr;
};

/// Reads the keyboard until `stop` is written to: bytes from the terminal
/// become key presses through `input`, after `typed` (typed while the
/// terminal was asked); the end of the input asks the program to stop.
/// While `listening`, the answers that complete the terminal's are handed on.
void read_keys(Console& console, TerminalOutput& output, Clock& clock, int input_fd, WakePipe& stop,
               AnswerReader& input, const std::vector<KeyEvent>& typed,
               std::optional<Listening> listening) {
    const auto press = [&](const std::vector<KeyEvent>& keys) {
        if (!keys.empty()) output.key_pressed(clock.now());
        for (const KeyEvent& key : keys) console.press_key(key);
    };
    press(typed);
    std::vector<KeyEvent> keys;
    char buffer[256];
    for (;;) {
        int timeout = -1;
        auto wait_until = [&](Micros deadline) {
            const Micros wait = deadline - clock.now();
            const int ms = wait <= 0 ? 0 : static_cast<int>((wait + 999) / 1000);
            timeout = timeout < 0 ? ms : std::min(timeout, ms);
        };
        if (const auto deadline = input.deadline()) wait_until(*deadline);
        if (listening) wait_until(listening->until);
        pollfd fds[2] = {{input_fd, POLLIN, 0}, {stop.read_fd(), POLLIN, 0}};
        const int ready = ::poll(fds, 2, timeout);
        if (ready < 0 && errno != EINTR) break;
        if (fds[1].revents != 0) break;
        keys.clear();
        if (fds[0].revents & POLLIN) {
            const ssize_t n = ::read(input_fd, buffer, sizeof buffer);
            if (n > 0) {
                input.feed(std::string_view(buffer, static_cast<std::size_t>(n)), clock.now(),
                           keys);
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                console.request_stop();
                break;
            }
        } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            console.request_stop();
            break;
        }
        input.expire(clock.now(), keys);
        if (listening && (input.fenced() || clock.now() >= listening->until)) {
            if (input.fenced()) listening->late->deliver(input.answers());
            listening.reset();
        }
        press(keys);
    }
}

/// The graphics screen's picture as the monitor shows it, the line-input
/// cursor drawn steady.
std::vector<std::uint32_t> graphics_picture(const Snapshot& snapshot) {
    return host::render_picture(snapshot, {true, true}).pixels;
}

/// The terminal's cells and their size in pixels now.
terminal::CellGeometry geometry_of(const TerminalSession& session, const TerminalAnswers& answers) {
    const auto [columns, rows] = session.size();
    const auto [pixel_width, pixel_height] = session.pixel_size();
    return terminal::cell_geometry(columns, rows, pixel_width, pixel_height, answers);
}

}  // namespace

int run_in_terminal(const host::Game& game) {
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
        std::fputs("kavalorium: standard input and output must be a terminal\n", stderr);
        return 1;
    }
    if (const auto unsupported = terminal::unsupported_terminal(std::getenv("TERM"))) {
        std::fprintf(stderr, "kavalorium: %s\n", unsupported->c_str());
        return 1;
    }
    const char* term = std::getenv("TERM");
    const terminal::TerminalFeatures features =
        terminal::detect_features(term, std::getenv("COLORTERM"));
    const terminal::ForcedModes forced =
        terminal::forced_modes(std::getenv("KAVALORIUM_GRAPHICS"), std::getenv("KAVALORIUM_KEYS"),
                               std::getenv("KAVALORIUM_COLOURS"));
    for (const std::string& problem : forced.problems)
        std::fprintf(stderr, "kavalorium: %s\n", problem.c_str());
    const bool multiplexer =
        terminal::in_multiplexer(term, std::getenv("TMUX"), std::getenv("STY"));

    WakePipe events;
    WakePipe input_stop;
    if (!events.ok() || !input_stop.ok()) {
        std::fputs("kavalorium: cannot create a pipe\n", stderr);
        return 1;
    }
    // Every thread started from here on (the sound device's too) leaves the
    // session's signals to this one.
    terminal::SessionSignalBlock block;
    host::RealClock clock;
    audio::AudioOutput sound(clock);
    TerminalOutput output(events, sound);
    Console console(clock, output);

    TerminalSession session(STDIN_FILENO, STDOUT_FILENO, features, events.write_fd());
    if (!session.ok()) {
        std::fprintf(stderr, "kavalorium: %s\n", session.error().c_str());
        return 1;
    }

    host::GameThread thread(game, console, [&events] { events.notify(); });

    // What the terminal can do: asked once, while the game starts. (The
    // Linux console takes no such questions: it would print some of them.)
    // One reader of the terminal's input from here on: the keyboard thread
    // takes it over once the first answers are in.
    AnswerReader reader;
    std::vector<KeyEvent> typed;
    if (!(term != nullptr && std::strncmp(term, "linux", 5) == 0))
        terminal::ask_terminal(STDIN_FILENO, STDOUT_FILENO, clock, answer_patience, reader, typed);
    TerminalAnswers answers = reader.answers();
    terminal::TerminalModes modes = terminal::choose_modes(answers, features, forced, multiplexer);
    session.set_features(modes.features);
    LateAnswers late(events);
    std::optional<Listening> listening;
    if (!reader.fenced()) listening = Listening{clock.now() + late_answer_patience, &late};
    std::thread input([&] {
        host::name_this_thread("kav-keys");
        read_keys(console, output, clock, STDIN_FILENO, input_stop, reader, typed, listening);
    });
    block.release();

    auto painter = std::make_unique<terminal::ScreenPainter>(modes, graphics_picture);
    painter->terminal_reset();
    terminal::CellGeometry geometry = geometry_of(session, answers);
    // Nothing is drawn before the game's first picture: the title is the
    // first thing the player sees.
    bool pictured = false;
    bool pending = false;  // a frame is due
    bool fresh = false;    // with a new picture from the game
    bool blinking = false;
    bool shown_phase = true;
    Micros last_frame = clock.now() - frame_interval;
    Micros last_picture_frame = last_frame;
    bool terminal_gone = false;
    // Frames come at most one a refresh, except a new picture after a key:
    // the answer to a key is drawn at once.
    const auto answers_key = [&] { return fresh && output.last_key() >= last_picture_frame; };

    while (!thread.ended_yet()) {
        Micros now = clock.now();
        Micros wake_at = -1;
        if (pending) wake_at = answers_key() ? now : std::max(now, last_frame + frame_interval);
        if (blinking) {
            const Micros turn = host::next_blink_change(now, {true, false});
            wake_at = wake_at < 0 ? turn : std::min(wake_at, turn);
        }
        const int timeout =
            wake_at < 0 ? -1 : static_cast<int>((std::max<Micros>(wake_at - now, 0) + 999) / 1000);
        pollfd fd{events.read_fd(), POLLIN, 0};
        ::poll(&fd, 1, timeout);

        bool redraw_whole = false;
        const std::string happened = events.drain();
        if (happened.find('a') != std::string::npos) {
            // The terminal answered after the first frame: its modes now.
            if (const auto more = late.take()) {
                answers = *more;
                modes = terminal::choose_modes(answers, features, forced, multiplexer);
                session.set_features(modes.features);
                painter = std::make_unique<terminal::ScreenPainter>(modes, graphics_picture);
                painter->invalidate();
                redraw_whole = true;
            }
        }
        if (happened.find('c') != std::string::npos) {
            session.reenter();
            painter->terminal_reset();
            redraw_whole = true;
        } else if (happened.find('w') != std::string::npos) {
            painter->invalidate();
            redraw_whole = true;
        }
        if (thread.ended_yet()) break;
        if (redraw_whole) geometry = geometry_of(session, answers);
        if (output.take_changed()) pending = fresh = pictured = true;
        redraw_whole = redraw_whole && pictured;
        if (redraw_whole) pending = true;

        now = clock.now();
        // The terminal blinks the cursor itself; only the characters are ours.
        const bool phase = host::blink_phase_at(now).text_on;
        if (blinking && phase != shown_phase) pending = true;
        const int bells = output.take_bells();
        std::string bytes;
        if (pending && (redraw_whole || answers_key() || now >= last_frame + frame_interval)) {
            bytes = painter->paint(console.snapshot(), geometry, phase);
            blinking = painter->blinking();
            shown_phase = phase;
            last_frame = now;
            if (fresh) last_picture_frame = now;
            pending = fresh = false;
        }
        bytes.append(static_cast<std::size_t>(std::min(bells, 4)), '\a');
        if (!bytes.empty() && !terminal_gone && !terminal::write_all(STDOUT_FILENO, bytes)) {
            terminal_gone = true;
            console.request_stop();
        }
    }

    // The way out: the keys are no longer read, and only then is the terminal
    // given back (the session's end says in what order).
    sound.stop();
    input_stop.notify();
    input.join();
    const host::GameEnd end = thread.join();
    // The last line the program leaves on the normal screen: the end of a
    // game ("*Break*") there, an error on the error output.
    session.end(end.last_words() ? end.message + "\n" : std::string());
    if (!sound.problem().empty()) std::fprintf(stderr, "%s\n", sound.problem().c_str());
    return host::report(end, true);
}

}  // namespace kav
