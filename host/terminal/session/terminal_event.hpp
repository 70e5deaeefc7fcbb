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

/// The events that came since the loop last looked, each once.
class TerminalEvents {
  public:
    void add(TerminalEvent event) { bits_ |= bit(event); }
    bool has(TerminalEvent event) const { return (bits_ & bit(event)) != 0; }

  private:
    static unsigned bit(TerminalEvent event) {
        switch (event) {
            case TerminalEvent::wake:
                return 1;
            case TerminalEvent::answers:
                return 2;
            case TerminalEvent::continued:
                return 4;
            case TerminalEvent::resized:
                return 8;
        }
        return 0;
    }
    unsigned bits_ = 0;
};

}  // namespace kav::terminal
