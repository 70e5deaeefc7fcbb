#pragma once

namespace kav {

/// Plays the game in the terminal the program was started in; returns the
/// program's exit status.
int run_in_terminal();

}  // namespace kav
