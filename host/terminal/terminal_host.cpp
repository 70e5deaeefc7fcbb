// The game in the terminal it was started in: the game on a thread of its
// own, the keys read on another, and the program's main thread waiting for
// events and drawing (`TerminalLoop`). Set up here in this order: the checks
// of the terminal, the session (raw mode and every way back), the game, the
// terminal's answers, the keys; given back in the opposite order.
#include "host/terminal/terminal_host.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "host/audio/audio_output.hpp"
#include "host/common/command_line.hpp"
#include "host/common/game_thread.hpp"
#include "host/common/loop_output.hpp"
#include "host/common/real_clock.hpp"
#include "host/common/shown_text.hpp"
#include "host/terminal/asking/terminal_modes.hpp"
#include "host/terminal/asking/terminal_query.hpp"
#include "host/terminal/drawing/output_charset.hpp"
#include "host/terminal/keyboard_reader.hpp"
#include "host/terminal/session/terminal_session.hpp"
#include "host/terminal/session/wake_pipe.hpp"
#include "host/terminal/terminal_loop.hpp"

namespace kav {

int run_in_terminal(const host::Game& game, bool screen_reader) {
    using namespace terminal;
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
        std::fprintf(stderr, "%s: standard input and output must be a terminal\n",
                     host::program_name().data());
        return 1;
    }
    const char* term = std::getenv("TERM");
    ModeChoice choice;
    // Plain text for a screen reader needs no cursor addressing: any
    // terminal will do.
    const ScreenReaderChoice reading =
        screen_reader_wanted(screen_reader, std::getenv("KAVALORIUM_SCREEN_READER"));
    if (!reading.problem.empty()) {
        std::fprintf(stderr, "%s: %s\n", host::program_name().data(), reading.problem.c_str());
        return 1;
    }
    choice.plain_text = reading.on;
    const auto unsupported = choice.plain_text ? std::nullopt : unsupported_terminal(term);
    if (unsupported) {
        std::fprintf(stderr, "%s: %s\n", host::program_name().data(), unsupported->c_str());
        return 1;
    }
    choice.multiplexer = in_multiplexer(term, std::getenv("TMUX"), std::getenv("STY"));
    choice.guessed = detect_features(term, std::getenv("COLORTERM"), choice.multiplexer);
    if (choice.plain_text) choice.guessed = {.plain_text = true};
    choice.guessed.charset =
        locale_charset(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
    choice.forced = forced_modes(std::getenv("KAVALORIUM_GRAPHICS"), std::getenv("KAVALORIUM_KEYS"),
                                 std::getenv("KAVALORIUM_COLOURS"));
    for (const std::string& problem : choice.forced.problems)
        std::fprintf(stderr, "%s: %s\n", host::program_name().data(), problem.c_str());

    WakePipe events;
    WakePipe keys_stop;
    if (!events.ok() || !keys_stop.ok()) {
        std::fprintf(stderr, "%s: cannot create a pipe\n", host::program_name().data());
        return 1;
    }
    // Every thread started from here on (the sound device's too) leaves the
    // session's signals to this one.
    SessionSignalBlock block;
    host::RealClock clock;
    audio::AudioOutput sound(clock);
    host::LoopOutput output(
        sound,
        [&events] {
            events.notify(TerminalEvent::wake);
            return true;  // a full pipe holds a wake-up already
        },
        host::LoopOutput::Bell::to_loop);
    Console console(clock, output);

    TerminalSession session(STDIN_FILENO, STDOUT_FILENO, choice.guessed, events.write_fd());
    if (!session.ok()) {
        std::fprintf(stderr, "%s: %s\n", host::program_name().data(), session.error().c_str());
        return 1;
    }

    host::GameThread thread(game, console, [&output] { output.wake(); });

    // What the terminal can do: asked once, while the game starts. (The
    // Linux console takes no such questions: it would print some of them.)
    // One reader of the terminal's input from here on: the keyboard thread
    // takes it over once the first answers are in.
    AnswerReader reader(
        utf8_locale(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG")));
    std::vector<KeyEvent> typed;
    // Nor does plain text ask anything: the questions are escape sequences.
    const bool asks =
        !choice.plain_text && !(term != nullptr && std::strncmp(term, "linux", 5) == 0);
    if (asks)
        ask_terminal(STDIN_FILENO, STDOUT_FILENO, clock, answer_patience,
                     capability_query(choice.multiplexer, choice.guessed.charset.empty()), 1,
                     reader, typed);
    if (!choice.plain_text && reader.fenced() &&
        palette_worth_trying(reader.answers(), choice.guessed, choice.forced)) {
        // The PC's palette is kept only where the terminal shows it: set,
        // then read back (and put back at once where it is not right).
        session.set_features(palette_trial(choose_modes(reader.answers(), choice)).features);
        ask_terminal(STDIN_FILENO, STDOUT_FILENO, clock, answer_patience, palette_query(), 2,
                     reader, typed);
    }
    // Read before the keyboard thread takes the reader over.
    const TerminalAnswers first_answers = reader.answers();
    session.set_features(choose_modes(first_answers, choice).features);
    // A window's terminal opens smaller than the game at times (80 x 24):
    // asked to fit it. A multiplexer's pane is not a window of its own.
    if (asks && !choice.multiplexer) session.ask_for_size(80, screen_rows);
    LateAnswers late(events);
    std::optional<Listening> listening;
    if (!choice.plain_text)
        listening = Listening{reader.fenced() ? 0 : clock.now() + late_answer_patience, &late};
    KeyGate gate;
    KeyboardThread keys(console, clock, STDIN_FILENO, keys_stop, gate, reader, typed, listening);
    block.release();

    TerminalLoop loop(session, console, output, events, clock, keys, gate, late, choice,
                      first_answers);
    loop.run(thread);

    // The way out: the keys are no longer read, and only then is the terminal
    // given back (the session's end says in what order).
    sound.stop();
    keys.stop();
    const host::GameEnd end = thread.join();
    loop.finish();
    // The last line the program leaves on the normal screen: the end of a
    // game ("*Break*") there, an error on the error output.
    session.end(end.last_words()
                    ? GlyphWriter(loop.modes().features.charset).text(end.message) + "\n"
                    : std::string());
    if (!sound.problem().empty())
        std::fprintf(stderr, "%s\n", host::shown_text(sound.problem()).c_str());
    if (const char* say = std::getenv("KAVALORIUM_SAY_MODES"); say != nullptr && *say != '\0')
        std::fprintf(stderr, "%s: %s\n", host::program_name().data(),
                     describe_modes(loop.modes()).c_str());
    return host::report(end, true);
}

}  // namespace kav
