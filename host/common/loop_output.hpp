#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>

#include "console/clock.hpp"
#include "console/host_output.hpp"

namespace kav::host {

/// Where a host's sound goes: the speaker's timeline and the bell (the sound
/// device, Web Audio).
class Sound {
  public:
    virtual ~Sound() = default;
    /// The speaker sounds `frequency` Hz (0: nothing) from clock time `at` on.
    virtual void speaker(Micros at, std::uint16_t frequency) = 0;
    /// A short bell tone, now.
    virtual void bell() = 0;
};

/// What the console tells a host's loop, the same for every host: a new
/// picture is flagged and wakes the loop, the speaker goes on to the sound,
/// the bell to the sound or (`Bell::to_loop`: the terminal's own bell,
/// written between two frames) counted for the loop, which it wakes.
///
/// `wake` is the host's way to wake its loop (a byte on a pipe, an SDL event,
/// an animation frame), false when it could not; it is called at most once
/// until the loop says it was `woken`, from whichever thread has news.
/// Everything here is safe from any thread.
class LoopOutput final : public HostOutput {
  public:
    enum class Bell { to_sound, to_loop };

    LoopOutput(Sound& sound, std::function<bool()> wake, Bell bell = Bell::to_sound)
        : sound_(sound), wake_(std::move(wake)), bell_(bell) {}

    void screen_changed() override {
        picture_.store(true);
        wake();
    }
    void speaker(Micros at, std::uint16_t frequency) override { sound_.speaker(at, frequency); }
    void bell() override {
        if (bell_ == Bell::to_sound) {
            sound_.bell();
            return;
        }
        bells_.fetch_add(1);
        wake();
    }

    /// Wakes the loop, unless a wake-up is already on its way.
    void wake() {
        if (!wake_pending_.exchange(true) && !wake_()) wake_pending_.store(false);
    }
    /// The loop took the wake-up (it has drained its pipe or queue): later
    /// news needs a new one. Call it before taking the news.
    void woken() { wake_pending_.store(false); }

    /// True once after each new picture.
    bool take_picture() { return picture_.exchange(false); }
    /// The bells rung for the loop since it last asked.
    int take_bells() { return bells_.exchange(0); }

  private:
    Sound& sound_;
    std::function<bool()> wake_;
    Bell bell_;
    std::atomic<bool> wake_pending_{false};
    std::atomic<bool> picture_{false};
    std::atomic<int> bells_{0};
};

}  // namespace kav::host
