#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "console/clock.hpp"
#include "console/keys.hpp"
#include "host/terminal/asking/terminal_answers.hpp"
#include "host/terminal/keys/key_decoder.hpp"

namespace kav::terminal {

/// The terminal's input while the program listens for its answers to the
/// start-up questions: the key decoder cuts the bytes into keys and whole
/// sequences; every sequence that answers a question goes into `answers`,
/// the keys typed meanwhile go on to the game. One framing for both, so an
/// answer can never be typed and a key never taken for an answer.
///
/// The decoder keeps `this`, so a reader stays where it was made.
class AnswerReader {
  public:
    /// `utf8`: the terminal sends UTF-8 (see `InputTokenizer`).
    explicit AnswerReader(bool utf8 = true)
        : decoder_([this](const Token& reply) { take_answer(reply, answers_); }, utf8) {}
    AnswerReader(const AnswerReader&) = delete;
    AnswerReader& operator=(const AnswerReader&) = delete;

    /// Bytes that arrived at `now`; the keys they complete go to `keys`.
    void feed(std::string_view bytes, Micros now, std::vector<KeyEvent>& keys) {
        decoder_.feed(bytes, now, keys);
    }
    /// See `KeyDecoder::expire` and `KeyDecoder::deadline`.
    void expire(Micros now, std::vector<KeyEvent>& keys) { decoder_.expire(now, keys); }
    std::optional<Micros> deadline() const { return decoder_.deadline(); }

    const TerminalAnswers& answers() const { return answers_; }
    /// The fence (the device attributes) of the first round of questions
    /// has come, or that of round `round`: nothing more will.
    bool fenced(int round = 1) const { return answers_.fences >= round; }

  private:
    TerminalAnswers answers_;
    KeyDecoder decoder_;
};

}  // namespace kav::terminal
