#pragma once

#include "host/common/game_thread.hpp"

namespace kav {

/// Plays `game` in the terminal the program was started in; returns the
/// program's exit status.
int run_in_terminal(const host::Game& game);

}  // namespace kav
