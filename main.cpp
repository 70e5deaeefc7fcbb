// kavalorium: the game in a window of its own when a display is there, and in
// the terminal it was started in otherwise.
#include "game/flow.hpp"
#include "host/terminal/terminal_host.hpp"

#ifdef KAV_HAVE_WINDOW
#include "host/sdl/window_host.hpp"
#endif

int main() {
#ifdef KAV_HAVE_WINDOW
    if (const auto status = kav::run_in_window(kav::run_game)) return *status;
#endif
    return kav::run_in_terminal(kav::run_game);
}
