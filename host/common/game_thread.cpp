#include "host/common/game_thread.hpp"

#include <cstdio>
#include <exception>
#include <utility>

#include "host/common/cp437.hpp"

namespace kav::host {

GameEnd play_to_end(const Game& game, Console& console) noexcept {
    try {
        game(console);
        return {};
    } catch (const ProgramEnd& end) {
        return {end.status, cp437_to_utf8(end.message)};
    } catch (const std::exception& error) {
        return {1, std::string("Internal error: ") + error.what()};
    } catch (...) {
        return {1, "Internal error"};
    }
}

GameThread::GameThread(Game game, Console& console, std::function<void()> ended)
    : thread_([this, game = std::move(game), &console, ended = std::move(ended)] {
          end_ = play_to_end(game, console);
          ended_.store(true);
          if (ended) ended();
      }) {}

GameThread::~GameThread() {
    if (thread_.joinable()) thread_.join();
}

GameEnd GameThread::join() {
    if (thread_.joinable()) thread_.join();
    return end_;
}

int report(const GameEnd& end, bool last_words_shown) {
    if (end.last_words()) {
        if (!last_words_shown) {
            std::fprintf(stdout, "%s\n", end.message.c_str());
            std::fflush(stdout);
        }
    } else if (!end.message.empty()) {
        std::fprintf(stderr, "%s\n", end.message.c_str());
    }
    return end.status;
}

}  // namespace kav::host
