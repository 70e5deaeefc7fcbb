#pragma once

#include <atomic>
#include <cstdint>

#include "console/host_output.hpp"
#include "host/audio/audio_output.hpp"
#include "host/terminal/wake_pipe.hpp"

namespace kav::terminal {

/// What the console tells the terminal host: all of it is handed to the
/// rendering thread, which alone writes to the terminal.
class TerminalOutput final : public HostOutput {
  public:
    TerminalOutput(WakePipe& wake, audio::AudioOutput& sound) : wake_(wake), sound_(sound) {}

    void screen_changed() override {
        if (!changed_.exchange(true)) wake_.notify();
    }
    void speaker(Micros at, std::uint16_t frequency) override { sound_.speaker(at, frequency); }
    /// The terminal's own bell (BEL), written between two frames.
    void bell() override {
        bells_.fetch_add(1);
        wake_.notify();
    }

    bool take_changed() { return changed_.exchange(false); }
    int take_bells() { return bells_.exchange(0); }

    /// A key went to the game (from the keyboard thread): the next picture
    /// answers it.
    void key_pressed(Micros at) { last_key_.store(at); }
    Micros last_key() const { return last_key_.load(); }

  private:
    WakePipe& wake_;
    audio::AudioOutput& sound_;
    std::atomic<bool> changed_{false};
    std::atomic<int> bells_{0};
    std::atomic<Micros> last_key_{-1};
};

}  // namespace kav::terminal
