// kavalorium: the game in a window of its own when a display is there, and in
// the terminal it was started in otherwise.
#include "game/flow.hpp"
#include "host/common/command_line.hpp"
#include "host/terminal/terminal_host.hpp"

#ifdef KAV_HAVE_WINDOW
#include "host/sdl/window_host.hpp"
#endif

int main(int argc, char** argv) {
    const kav::host::ProgramInfo program{
        "kavalorium",
        "Plays in a window of its own where there is a display, else in the terminal.",
        KAV_VERSION};
    if (const auto status = kav::host::answer_command_line(program, argc, argv)) return *status;
#ifdef KAV_HAVE_WINDOW
    if (const auto status = kav::run_in_window(kav::run_game)) return *status;
#endif
    return kav::run_in_terminal(kav::run_game);
}
