#pragma once

#include <string>
#include <vector>

#include "console/clock.hpp"
#include "console/keys.hpp"
#include "host/terminal/asking/answer_reader.hpp"

namespace kav::terminal {

/// Asks the terminal on `output_fd` the `questions` of round `round` (the
/// first: `capability_query`; each round ends with the fence) and reads its
/// answers from `input_fd` into `reader` until that round's fence has come
/// or `patience` has passed, whichever is first: a terminal that answers
/// costs one round trip, one that does not the patience. Keys typed
/// meanwhile are appended to `keys`.
void ask_terminal(int input_fd, int output_fd, Clock& clock, Micros patience,
                  const std::string& questions, int round, AnswerReader& reader,
                  std::vector<KeyEvent>& keys);

}  // namespace kav::terminal
