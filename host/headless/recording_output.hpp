#pragma once

#include <cstdint>
#include <vector>

#include "console/clock.hpp"
#include "console/host_output.hpp"

namespace kav {

/// A host output that only remembers: the speaker's timeline and the times
/// the bell rang, on the clock it is given.
class RecordingOutput : public HostOutput {
  public:
    explicit RecordingOutput(Clock& clock) : clock_(clock) {}

    struct SpeakerChange {
        Micros at;
        std::uint16_t frequency;
        friend bool operator==(const SpeakerChange&, const SpeakerChange&) = default;
    };

    std::vector<SpeakerChange> speaker_changes;
    std::vector<Micros> bells;
    int screen_changes = 0;

    void screen_changed() override { ++screen_changes; }
    void speaker(Micros at, std::uint16_t frequency) override {
        speaker_changes.push_back({at, frequency});
    }
    void bell() override { bells.push_back(clock_.now()); }

  private:
    Clock& clock_;
};

}  // namespace kav
