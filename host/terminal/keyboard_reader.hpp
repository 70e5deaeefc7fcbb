#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "console/console.hpp"
#include "host/terminal/asking/answer_reader.hpp"
#include "host/terminal/asking/terminal_answers.hpp"
#include "host/terminal/keys/key_gate.hpp"
#include "host/terminal/session/wake_pipe.hpp"

namespace kav::terminal {

/// How long the start waits for the terminal's answers before the first
/// frame: far more than a local terminal takes, and short enough that the
/// title shows within 100 ms in a terminal that answers nothing.
constexpr Micros answer_patience = 50'000;
/// How long answers that come later are still listened for, and taken.
constexpr Micros late_answer_patience = 2'000'000;

/// The terminal's answers that came after the first frame, handed from the
/// keyboard thread to the rendering thread.
class LateAnswers {
  public:
    explicit LateAnswers(WakePipe& wake) : wake_(wake) {}
    void deliver(const TerminalAnswers& answers) {
        {
            const std::lock_guard lock(mutex_);
            answers_ = answers;
        }
        wake_.notify(TerminalEvent::answers);
    }
    std::optional<TerminalAnswers> take() {
        const std::lock_guard lock(mutex_);
        return std::exchange(answers_, std::nullopt);
    }

  private:
    WakePipe& wake_;
    std::mutex mutex_;
    std::optional<TerminalAnswers> answers_;
};

/// How long the keyboard thread still listens for the terminal's answers
/// (0: the first answers are all in), and where it hands them once the
/// fence has come, and any later answer that changes the sixel geometry.
struct Listening {
    Micros until = 0;
    LateAnswers* late = nullptr;
};

/// The keyboard thread: reads the terminal's input from `input_fd` until
/// `stop` is called. Bytes become key presses through `input`, after `typed`
/// (typed while the terminal was asked); the end of the input asks the
/// program to stop. While `listening`, the answers that complete the
/// terminal's are handed on. Keys that `gate` does not let through are
/// dropped.
class KeyboardThread {
  public:
    /// `stop_pipe` ends the reading; it and `gate` outlive the thread.
    KeyboardThread(Console& console, Clock& clock, int input_fd, WakePipe& stop_pipe,
                   const KeyGate& gate, AnswerReader& input, std::vector<KeyEvent> typed,
                   std::optional<Listening> listening);
    KeyboardThread(const KeyboardThread&) = delete;
    KeyboardThread& operator=(const KeyboardThread&) = delete;
    ~KeyboardThread() { stop(); }

    /// The keys are read no more once this returns.
    void stop();
    /// When a key last went to the game, on the clock; INT64_MIN before any.
    Micros last_key() const { return last_key_.load(); }

  private:
    void read_keys(int input_fd, AnswerReader& input, std::vector<KeyEvent> typed,
                   std::optional<Listening> listening);

    Console& console_;
    Clock& clock_;
    WakePipe& stop_;
    const KeyGate& gate_;
    std::atomic<Micros> last_key_{INT64_MIN};
    std::thread thread_;
};

}  // namespace kav::terminal
