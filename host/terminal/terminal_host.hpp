#pragma once

#include "host/common/game_thread.hpp"

namespace kav {

/// Plays `game` in the terminal the program was started in; returns the
/// program's exit status. With `screen_reader` (or KAVALORIUM_SCREEN_READER
/// set) it plays as plain text for a screen reader or a braille display.
int run_in_terminal(const host::Game& game, bool screen_reader = false);

}  // namespace kav
