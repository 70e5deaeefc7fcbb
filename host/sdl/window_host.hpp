#pragma once

namespace kav {

/// Plays the game in a window of its own and returns the program's exit
/// status. When there is no display, or no window can be opened, it sets
/// `unavailable`, says why in one line on stderr and returns at once without
/// having touched the terminal, so that the caller can play in the terminal
/// instead.
int run_in_window(bool& unavailable);

}  // namespace kav
