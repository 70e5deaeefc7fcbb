#pragma once

#include <string>
#include <string_view>

#include "host/terminal/terminal_answers.hpp"

namespace kav::terminal {

/// Reads the terminal's input while its answers to the start-up questions
/// are awaited: every whole control sequence that answers a question goes
/// into `answers`, never to the keys; everything else (keys typed meanwhile,
/// sequences that answer nothing) is handed on as it came.
class AnswerReader {
  public:
    /// Takes `bytes`; appends to `keys` what is not an answer. A sequence
    /// cut off at the end waits for the rest.
    void feed(std::string_view bytes, std::string& keys);
    /// The end of the wait: a sequence still unfinished goes to the keys.
    void finish(std::string& keys);

    const TerminalAnswers& answers() const { return answers_; }
    /// The fence (the device attributes) has come: nothing more will.
    bool fenced() const { return answers_.device_attributes; }

  private:
    TerminalAnswers answers_;
    std::string pending_;
};

}  // namespace kav::terminal
