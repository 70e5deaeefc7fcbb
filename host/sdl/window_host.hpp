#pragma once

#include <optional>

#include "host/common/game_thread.hpp"

namespace kav {

/// Plays `game` in a window of its own and returns the program's exit
/// status. When there is no display, or no window can be opened, it says why
/// in one line on stderr and returns nothing at once, without having touched
/// the terminal, so that the caller can play in the terminal instead.
std::optional<int> run_in_window(const host::Game& game);

}  // namespace kav
