/*
 * Runs a game on a thread of its own and folds each way it can stop into one GameEnd. The thread
 * stores that result, raises the flag and then calls the host's callback; joining hands the result
 * back, and report prints it and yields the exit status.
 */
#include "host/common/game_thread.hpp"

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <pthread.h>
#endif

#include <cstdio>
#include <exception>
#include <utility>

#include "host/common/cp437.hpp"

namespace kav::host {

void name_this_thread(const char* name) {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    ::pthread_setname_np(::pthread_self(), name);
#else
    (void)name;
#endif
}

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

// thread_ is declared last in the class, so end_ and ended_ exist before the thread that writes
// them starts.
GameThread::GameThread(Game game, Console& console, std::function<void()> ended)
    : thread_([this, game = std::move(game), &console, ended = std::move(ended)] {
          name_this_thread("kav-game");
          end_ = play_to_end(game, console);
          // Set before the callback, so a loop it wakes already finds ended_yet true.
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
