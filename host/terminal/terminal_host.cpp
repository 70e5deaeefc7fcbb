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
#include "host/common/shown_text.hpp"
#include "host/terminal/keyboard_reader.hpp"
#include "host/terminal/screen_painter.hpp"
#include "host/terminal/terminal_modes.hpp"
#include "host/terminal/terminal_output.hpp"
#include "host/terminal/terminal_query.hpp"
#include "host/terminal/terminal_session.hpp"
#include "host/terminal/terminal_write.hpp"
#include "host/terminal/text_output.hpp"
#include "host/terminal/wake_pipe.hpp"

namespace kav {

namespace {

using terminal::AnswerReader;
using terminal::LateAnswers;
using terminal::Listening;
using terminal::TerminalAnswers;
using terminal::TerminalEvent;
using terminal::TerminalOutput;
using terminal::TerminalSession;
using terminal::WakePipe;

/// At most this many frames a second.
constexpr Micros frame_interval = micros_per_second / 60;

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

int run_in_terminal(const host::Game& game, bool screen_reader) {
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
        std::fputs("kavalorium: standard input and output must be a terminal\n", stderr);
        return 1;
    }
    // Plain text needs no cursor addressing: any terminal will do.
    const bool as_text =
        terminal::screen_reader_wanted(screen_reader, std::getenv("KAVALORIUM_SCREEN_READER"));
    const auto unsupported =
        as_text ? std::nullopt : terminal::unsupported_terminal(std::getenv("TERM"));
    if (unsupported) {
        std::fprintf(stderr, "kavalorium: %s\n", unsupported->c_str());
        return 1;
    }
    const char* term = std::getenv("TERM");
    terminal::TerminalFeatures features = terminal::detect_features(term, std::getenv("COLORTERM"));
    if (as_text) features = {.plain_text = true};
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
    AnswerReader reader(
        terminal::utf8_locale(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG")));
    std::vector<KeyEvent> typed;
    // Nor does plain text ask anything: the questions are escape sequences.
    if (!as_text && !(term != nullptr && std::strncmp(term, "linux", 5) == 0))
        terminal::ask_terminal(STDIN_FILENO, STDOUT_FILENO, clock, terminal::answer_patience,
                               terminal::capability_query(multiplexer), 1, reader, typed);
    TerminalAnswers answers = reader.answers();
    terminal::TerminalModes modes = terminal::choose_modes(answers, features, forced, multiplexer);
    if (reader.fenced() && terminal::palette_worth_trying(answers, features, forced)) {
        // The PC's palette is kept only where the terminal shows it: set,
        // then read back (and put back at once where it is not right).
        session.set_features(terminal::palette_trial(modes).features);
        terminal::ask_terminal(STDIN_FILENO, STDOUT_FILENO, clock, terminal::answer_patience,
                               terminal::palette_query(), 2, reader, typed);
        answers = reader.answers();
        modes = terminal::choose_modes(answers, features, forced, multiplexer);
    }
    if (as_text) modes = {.features = features};
    session.set_features(modes.features);
    LateAnswers late(events);
    std::optional<Listening> listening;
    if (!as_text && !reader.fenced())
        listening = Listening{clock.now() + terminal::late_answer_patience, &late};
    std::thread input([&] {
        host::name_this_thread("kav-keys");
        terminal::read_keys(console, output, clock, STDIN_FILENO, input_stop, reader, typed,
                            listening);
    });
    block.release();

    auto painter = std::make_unique<terminal::ScreenPainter>(modes, graphics_picture);
    std::optional<terminal::TextOutput> text;
    if (as_text) text.emplace();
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
        if (happened.find(static_cast<char>(TerminalEvent::answers)) != std::string::npos) {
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
        if (happened.find(static_cast<char>(TerminalEvent::continued)) != std::string::npos) {
            session.reenter();
            painter->terminal_reset();
            redraw_whole = true;
        } else if (happened.find(static_cast<char>(TerminalEvent::resized)) != std::string::npos) {
            painter->invalidate();
            redraw_whole = true;
        }
        if (thread.ended_yet()) break;
        if (redraw_whole) geometry = geometry_of(session, answers);
        if (output.take_changed()) pending = fresh = pictured = true;
        redraw_whole = redraw_whole && pictured && !text;
        if (redraw_whole) pending = true;

        now = clock.now();
        // The terminal blinks the cursor itself; only the characters are ours.
        const bool phase = host::blink_phase_at(now).text_on;
        if (blinking && phase != shown_phase) pending = true;
        const int bells = output.take_bells();
        std::string bytes;
        if (pending && (redraw_whole || answers_key() || now >= last_frame + frame_interval)) {
            bytes = text ? text->write(console.snapshot())
                         : painter->paint(console.snapshot(), geometry, phase);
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
    if (text && !terminal_gone) terminal::write_all(STDOUT_FILENO, text->finish());
    // The last line the program leaves on the normal screen: the end of a
    // game ("*Break*") there, an error on the error output.
    session.end(end.last_words() ? end.message + "\n" : std::string());
    if (!sound.problem().empty())
        std::fprintf(stderr, "%s\n", host::shown_text(sound.problem()).c_str());
    return host::report(end, true);
}

}  // namespace kav
