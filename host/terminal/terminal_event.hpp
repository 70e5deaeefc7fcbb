#pragma once

namespace kav::terminal {

/// What wakes the terminal's loop, one byte each on its events pipe (the only
/// way a signal handler can tell): raised by the console's output (a picture,
/// a bell, the game's end: `wake`), the keyboard thread (the terminal's late
/// answers) and the session's signal handlers (a resize, a continue after a
/// stop).
enum class TerminalEvent : char {
    wake = 'x',
    answers = 'a',
    continued = 'c',
    resized = 'w',
};

}  // namespace kav::terminal
