#pragma once

#include <SDL2/SDL.h>

#include <atomic>
#include <cstdint>

#include "console/host_output.hpp"
#include "host/audio/audio_output.hpp"

namespace kav::window {

/// What the console tells the window: a new picture wakes the main thread
/// with one SDL event (never more than one outstanding), sound goes to the
/// sound device.
class WindowOutput final : public HostOutput {
  public:
    WindowOutput(Uint32 wake_event, audio::AudioOutput& sound)
        : wake_event_(wake_event), sound_(sound) {}

    void screen_changed() override {
        screen_changed_.store(true);
        wake();
    }
    void speaker(Micros at, std::uint16_t frequency) override { sound_.speaker(at, frequency); }
    void bell() override { sound_.bell(); }

    /// Wakes the main thread; safe from any thread.
    void wake() {
        if (wake_pending_.exchange(true)) return;
        SDL_Event event{};
        event.type = wake_event_;
        if (SDL_PushEvent(&event) != 1) wake_pending_.store(false);
    }
    /// The main thread took the wake event: later news needs a new one.
    void woken() { wake_pending_.store(false); }
    /// True once after each new picture.
    bool take_screen_changed() { return screen_changed_.exchange(false); }

  private:
    Uint32 wake_event_;
    audio::AudioOutput& sound_;
    std::atomic<bool> wake_pending_{false};
    std::atomic<bool> screen_changed_{true};
};

}  // namespace kav::window
