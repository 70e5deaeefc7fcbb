#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "console/clock.hpp"
#include "console/sound.hpp"

namespace kav::host {

/// The sample rate hosts play the speaker at.
inline constexpr int device_rate = 48'000;

/// A change of the speaker (or a ring of the bell) at a sample position of the
/// output stream. Positions count samples from the stream's start and may be
/// fractional: a tone starts between two samples as exactly as it is timed.
struct RenderEvent {
    double position = 0;
    std::uint16_t frequency = 0;  ///< Hz, 0 silence; ignored for a bell
    bool bell = false;            ///< rings the bell instead
};

/// Turns the speaker's timeline into samples: a square wave at the sounding
/// frequency, band-limited so that it does not alias, plus the bell.
///
/// Every edge of the square is a band-limited step (a windowed-sinc step with
/// its cut-off below the Nyquist frequency), so no partial above the cut-off
/// folds back into the audible range; frequencies at or above half the sample
/// rate sound as silence. A frequency change keeps the square's phase, so
/// tones follow each other without a click; between sound and silence the
/// level ramps over one millisecond, starting at the change, so a tone keeps
/// its length. The bell is a short sine tone mixed on top.
///
/// Works in fixed memory: `add` and `render` never allocate, so the sound
/// device's callback can use them.
class SpeakerRenderer {
  public:
    /// Half the length of a band-limited step, in samples: the renderer must
    /// know every change up to this far past the last sample it renders.
    static constexpr int half_width = 24;
    static constexpr std::size_t event_capacity = 4096;

    explicit SpeakerRenderer(int sample_rate = device_rate, float amplitude = 0.25f);

    /// Queues an event. Events come in order of position; one that lies
    /// before samples already worked out takes effect at once. False (and
    /// dropped) when the event queue is full.
    bool add(const RenderEvent& event);

    /// Renders the next `out.size()` samples.
    void render(std::span<float> out);

    /// The stream position of the next sample `render` produces.
    std::int64_t position() const { return out_pos_; }

    /// True when nothing sounds and nothing is queued: from here on (after
    /// the last few samples of a tone's band-limited tail) only silence comes
    /// until the next `add`.
    bool quiet() const { return event_count_ == 0 && !oscillating_ && bell_left_ == 0; }

    /// Silence at once: drops the queued events, the tone and the bell.
    void silence();

    int sample_rate() const { return rate_; }

  private:
    static constexpr std::size_t ring_size = 64;  // > 2 * half_width + 1
    static constexpr int oversampling = 256;

    void generate_one();
    void run_oscillator(double until);
    void edge(double position, double height);
    void apply(const RenderEvent& event, double at);
    bool audible(std::uint16_t frequency) const;
    float bell_sample();

    int rate_;
    float amplitude_;
    double gain_step_;
    std::vector<float> residual_;  // band-limited step minus the ideal one

    std::vector<RenderEvent> events_;  // ring of event_capacity
    std::size_t event_head_ = 0;
    std::size_t event_count_ = 0;

    std::array<float, ring_size> level_{};  // the ideal square at each sample
    std::array<float, ring_size> blep_{};   // corrections of the steps nearby
    std::array<float, ring_size> gain_{};   // the level ramp
    std::array<float, ring_size> extra_{};  // the bell
    std::int64_t out_pos_ = 0;              // next sample out
    std::int64_t gen_pos_ = 0;              // next sample worked out

    std::uint16_t target_ = 0;    // what the timeline sounds now (0: silence)
    bool oscillating_ = false;    // the square runs (also while fading out)
    double half_period_ = 0;      // in samples
    double next_edge_ = 0;        // position of the next edge of the square
    float square_ = 0;            // its level now: +1, -1, or 0 when stopped
    double ramp_ = 0;             // the gain now, 0 to 1
    std::int64_t bell_left_ = 0;  // samples of bell still to play
    std::int64_t bell_elapsed_ = 0;
};

/// Renders a whole timeline: `count` samples from the clock time `from` on,
/// at `rate` samples a second. The pure form of what the sound device plays.
std::vector<float> render_timeline(std::span<const SpeakerChange> changes, Micros from,
                                   std::size_t count, int rate = device_rate);

}  // namespace kav::host
