// kavalorium.js: the game in the web page that loads it.
#include "game/flow.hpp"
#include "host/web/web_host.hpp"

int main() {
    return kav::run_in_browser(kav::run_game);
}
