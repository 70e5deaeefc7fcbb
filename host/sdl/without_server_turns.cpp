// The blink's turns where the build has no X SYNC or xcb library
// (KAV_WINDOW_SERVER_TURNS off): the server makes none, so the program
// makes every turn itself, as on a server without a clock counter.
#include "host/sdl/server_turns.hpp"

namespace kav::window {

struct ServerTurns::Connection {};

std::uint32_t ServerTurns::find_clock(_XDisplay*) {
    return 0;
}

std::unique_ptr<ServerTurns> ServerTurns::open(_XDisplay*, unsigned long, std::uint32_t) {
    return nullptr;
}

ServerTurns::ServerTurns(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)) {}

ServerTurns::~ServerTurns() = default;

void ServerTurns::add(Micros, unsigned long, const std::vector<SDL_Rect>&) {}

bool ServerTurns::send() {
    return false;
}

}  // namespace kav::window
