#pragma once

#include <cstdint>
#include <vector>

#include "console/clock.hpp"
#include "host/common/loop_output.hpp"
#include "host/common/speaker_renderer.hpp"

namespace kav::web {

class BrowserClock;

/// The speaker and the bell through Web Audio, rendered by the project's own
/// band-limited renderer on the page's thread and handed to the browser in
/// short blocks.
///
/// Rendering runs `render_margin` behind the clock, so that the changes the
/// game reports a little after their time are known before their samples are
/// made; the page renders each block into the audio graph `lead` (35 ms)
/// after the clock time of its first sample (page_sound.js), and the browser's own
/// output buffer follows: that is the latency of the sound. Between sounds
/// nothing is rendered and no timer runs: a sound after silence starts a new
/// run of blocks, placed afresh against the audio device's clock.
class BrowserAudio final : public host::Sound {
  public:
    static constexpr Micros render_margin = 12'000;

    explicit BrowserAudio(BrowserClock& clock);

    /// The speaker sounds `frequency` Hz (0: nothing) from clock time `at` on.
    void speaker(Micros at, std::uint16_t frequency) override;
    /// The bell, now.
    void bell() override;
    /// Renders what the clock allows and hands it to the page. False once
    /// everything has played out, so the page stops asking.
    bool pump();

  private:
    /// Starts a run of blocks at clock time `at` when none is under way.
    void begin(Micros at);
    double position_of(Micros at) const;

    BrowserClock& clock_;
    host::SpeakerRenderer renderer_;
    bool running_ = false;      // a run of blocks is under way
    bool first_block_ = false;  // the next block starts a run
    double origin_ = 0;         // clock time (us) of stream position 0
    double quiet_from_ = 0;     // stream position from which all is silence
    std::vector<float> block_;
};

}  // namespace kav::web
