// kavalorium-term: the game in the terminal it is started in, also on a desktop.
#include "game/flow.hpp"
#include "host/common/command_line.hpp"
#include "host/terminal/terminal_host.hpp"

int main(int argc, char** argv) {
    const kav::host::ProgramInfo program{
        "kavalorium-term", "Plays in the terminal it is started in.", KAV_VERSION, true};
    bool screen_reader = false;
    if (const auto status = kav::host::answer_command_line(program, argc, argv, &screen_reader))
        return *status;
    return kav::run_in_terminal(kav::run_game, screen_reader);
}
