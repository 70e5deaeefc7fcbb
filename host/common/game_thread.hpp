#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "console/console.hpp"

namespace kav::host {

/// The game a host plays: it runs on the console until it returns (the
/// player left) or a console operation ends the program by throwing
/// `ProgramEnd`. `main` hands it to the host; hosts know nothing else of it.
using Game = std::function<void(Console&)>;

/// How the game ended, as the program reports it.
struct GameEnd {
    int status = 0;       ///< the program's exit status
    std::string message;  ///< one line for the user, UTF-8; empty for none

    /// The message of a normal end (status 0, such as "*Break*") is the
    /// program's last words, left on the screen it returns to; any other
    /// message is an error, for the error output.
    bool last_words() const { return status == 0 && !message.empty(); }

    friend bool operator==(const GameEnd&, const GameEnd&) = default;
};

/// Names the calling thread (as `top` and /proc show it), where the system
/// has names for threads.
void name_this_thread(const char* name);

/// Plays `game` on `console` to its end and says how it ended, the same for
/// every host: a return is status 0 without a message; a `ProgramEnd` is its
/// status and its message (code page 437, turned into UTF-8); any other
/// exception is status 1 with "Internal error" and what the exception says.
GameEnd play_to_end(const Game& game, Console& console) noexcept;

/// `play_to_end` on a thread of its own, started at once. `ended` runs on
/// that thread after the game has ended, to wake the host's loop; from then
/// on `ended_yet` is true. The thread inherits the signal mask of the thread
/// that starts it.
class GameThread {
  public:
    GameThread(Game game, Console& console, std::function<void()> ended);
    GameThread(const GameThread&) = delete;
    GameThread& operator=(const GameThread&) = delete;
    /// Waits for the game to end.
    ~GameThread();

    bool ended_yet() const { return ended_.load(); }
    /// Waits for the game to end and says how it ended.
    GameEnd join();

  private:
    GameEnd end_;
    std::atomic<bool> ended_{false};
    std::thread thread_;
};

/// What a host does last, once its screen is given back: writes the message
/// of `end` as one line where it belongs (last words on the standard output,
/// unless the host has left them on its screen itself, `last_words_shown`;
/// an error on the error output) and returns the exit status.
int report(const GameEnd& end, bool last_words_shown = false);

}  // namespace kav::host
