#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "console/clock.hpp"
#include "console/host_output.hpp"
#include "console/sound.hpp"

namespace kav {

/// The null backend's output: it only remembers the speaker's timeline, the
/// times the bell rang (on the clock it is given) and how many pictures were
/// published.
class RecordingOutput : public HostOutput {
  public:
    explicit RecordingOutput(Clock& clock) : clock_(clock) {}

    std::vector<SpeakerChange> speaker_changes;
    std::vector<Micros> bells;
    int screen_changes = 0;
    /// Called at every published picture when set, e.g. to read each one.
    std::function<void()> on_screen_changed;

    void screen_changed() override {
        ++screen_changes;
        if (on_screen_changed) on_screen_changed();
    }
    void speaker(Micros at, std::uint16_t frequency) override {
        speaker_changes.push_back({at, frequency});
    }
    void bell() override { bells.push_back(clock_.now()); }

  private:
    Clock& clock_;
};

}  // namespace kav
