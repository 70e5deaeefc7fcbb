// kavalorium-term: the game in the terminal it is started in, also on a desktop.
#include "game/flow.hpp"
#include "host/terminal/terminal_host.hpp"

int main() {
    return kav::run_in_terminal(kav::run_game);
}
