#pragma once

#include "host/common/game_thread.hpp"

namespace kav {

/// Plays `game` in the page that loaded the program, on the page's only
/// thread, and returns the program's exit status once it ends; the page then
/// shows how it ended. The page (index.html and its scripts) shows the picture
/// in its canvas, passes the keys and plays the sound.
int run_in_browser(const host::Game& game);

}  // namespace kav
