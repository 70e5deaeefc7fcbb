// kavalorium: the game in a window of its own when a display is there, and in
// the terminal it was started in otherwise.
#include "host/terminal/terminal_host.hpp"

#ifdef KAV_HAVE_WINDOW
#include "host/sdl/window_host.hpp"
#endif

int main() {
#ifdef KAV_HAVE_WINDOW
    bool unavailable = false;
    const int status = kav::run_in_window(unavailable);
    if (!unavailable) return status;
#endif
    return kav::run_in_terminal();
}
