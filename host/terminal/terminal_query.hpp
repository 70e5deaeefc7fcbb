#pragma once

#include <vector>

#include "console/clock.hpp"
#include "console/keys.hpp"
#include "host/terminal/answer_reader.hpp"

namespace kav::terminal {

/// Asks the terminal on `output_fd` what it can do (`capability_query`) and
/// reads its answers from `input_fd` into `reader` until the fence has come
/// or `patience` has passed, whichever is first: a terminal that answers
/// costs one round trip, one that does not the patience. Keys typed
/// meanwhile are appended to `keys`.
void ask_terminal(int input_fd, int output_fd, Clock& clock, Micros patience, AnswerReader& reader,
                  std::vector<KeyEvent>& keys);

}  // namespace kav::terminal
