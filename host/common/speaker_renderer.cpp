/*
 * Turns timed frequency changes and bell events into float samples of a square wave whose edges
 * are band-limited against aliasing. Events wait in a ring queue, and render() has generate_one()
 * run half_width samples ahead of the output, because an edge also corrects samples before it.
 * Level, gain, bell and edge corrections meet in rings indexed by sample position, and render()
 * mixes and consumes them. Events must be added in order of position, before generation passes
 * them, to land exactly. render_timeline() drives the same renderer over a finished list of
 * changes.
 */
#include "host/common/speaker_renderer.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "host/common/sine.hpp"

namespace kav::host {

namespace {

constexpr double cutoff = 0.40;         // of the sample rate: 19.2 kHz at 48 kHz
constexpr double ramp_seconds = 0.001;  // sound <-> silence
constexpr double bell_hz = 800;
constexpr double bell_seconds = 0.16;
constexpr double bell_attack = 0.003;
constexpr double bell_release = 0.04;
constexpr float bell_amplitude = 0.2f;

/// The band-limited unit step, from 0 at -half_width to 1 at +half_width,
/// sampled `oversampling` times per sample: the running integral of a
/// Blackman-Harris windowed sinc.
std::vector<float> band_limited_step(int half_width, int oversampling) {
    const int n = 2 * half_width * oversampling;
    // One point more than there are intervals, so that both ends of the step are in the table.
    std::vector<double> kernel(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) {
        const double x = static_cast<double>(i - half_width * oversampling) / oversampling;
        const double arg = 2 * cutoff * x;
        // The centre is the sinc's limit, as the quotient there would be 0/0.
        const double sinc = x == 0 ? 1.0 : sine(std::numbers::pi * arg) / (std::numbers::pi * arg);
        const double w = std::numbers::pi * x / half_width;
        const double window =
            0.35875 + 0.48829 * cosine(w) + 0.14128 * cosine(2 * w) + 0.01168 * cosine(3 * w);
        kernel[static_cast<std::size_t>(i)] = sinc * window;
    }
    // Trapezoid sums; dividing by the last one below makes the step end at exactly 1, so an edge
    // leaves no offset behind it.
    std::vector<double> sum(kernel.size(), 0.0);
    for (std::size_t i = 1; i < kernel.size(); ++i)
        sum[i] = sum[i - 1] + (kernel[i - 1] + kernel[i]) / 2;
    std::vector<float> step(kernel.size());
    for (std::size_t i = 0; i < kernel.size(); ++i)
        step[i] = static_cast<float>(sum[i] / sum.back());
    return step;
}

}  // namespace

SpeakerRenderer::SpeakerRenderer(int sample_rate, float amplitude)
    : rate_(sample_rate),
      amplitude_(amplitude),
      gain_step_(1.0 / (ramp_seconds * sample_rate)),
      residual_(band_limited_step(half_width, oversampling)),
      events_(event_capacity) {}

// False when the queue is full: the event is not taken, and the caller may offer it again after
// rendering has drained some.
bool SpeakerRenderer::add(const RenderEvent& event) {
    if (event_count_ == event_capacity) return false;
    events_[(event_head_ + event_count_) % event_capacity] = event;
    ++event_count_;
    return true;
}

// Also wipes the samples generated ahead but not yet rendered. The stream positions stay, so later
// events keep counting from the same origin.
void SpeakerRenderer::silence() {
    event_count_ = 0;
    target_ = 0;
    oscillating_ = false;
    square_ = 0;
    ramp_ = 0;
    bell_left_ = 0;
    level_.fill(0);
    blep_.fill(0);
    gain_.fill(0);
    extra_.fill(0);
}

// Zero means silence, and a tone at or above half the sample rate counts as silence too: at 48
// kHz, 23999 passes and 24000 does not.
bool SpeakerRenderer::audible(std::uint16_t frequency) const {
    return frequency > 0 && 2 * static_cast<int>(frequency) < rate_;
}

void SpeakerRenderer::edge(double position, double height) {
    // The ideal step lives in level_ (a sample at exactly `position` still
    // has the old level); the ring gets the difference to the band-limited one.
    const auto base = static_cast<std::int64_t>(std::floor(position));
    for (std::int64_t k = base - half_width + 1; k <= base + half_width; ++k) {
        if (k < out_pos_) continue;                          // before the stream began
        const double x = static_cast<double>(k) - position;  // in (-half_width, half_width]
        const double index = (x + half_width) * oversampling;
        // At x = half_width the index is the table's last entry; the cap keeps i + 1 inside, and
        // frac becomes 1.
        const auto i = std::min(static_cast<std::size_t>(index), residual_.size() - 2);
        const double frac = index - static_cast<double>(i);
        const double smooth = residual_[i] + frac * (residual_[i + 1] - residual_[i]);
        const double ideal = x > 0 ? 1.0 : 0.0;
        blep_[static_cast<std::size_t>(k) % ring_size] +=
            static_cast<float>(height * (smooth - ideal));
    }
}

// Plays the edges strictly before `until`; one exactly there is left, so an event at that moment
// can still move it.
void SpeakerRenderer::run_oscillator(double until) {
    while (oscillating_ && next_edge_ < until) {
        // The square swings between +1 and -1, hence a step of twice its level, against its sign.
        edge(next_edge_, -2.0 * square_);
        square_ = -square_;
        next_edge_ += half_period_;
    }
}

void SpeakerRenderer::apply(const RenderEvent& event, double at) {
    if (event.bell) {
        bell_left_ = static_cast<std::int64_t>(bell_seconds * rate_);
        bell_elapsed_ = 0;
        return;
    }
    target_ = event.frequency;
    if (!audible(target_)) return;  // the square runs on while it fades out
    const double half = rate_ / (2.0 * target_);
    // With 6 of 24 samples left in the half cycle and a new half of 12, the next edge comes after
    // 3.
    if (oscillating_) {
        // Keep the phase: the half cycle under way ends at the new pace.
        next_edge_ = at + (next_edge_ - at) / half_period_ * half;
    } else {
        edge(at, 1.0);
        square_ = 1;
        next_edge_ = at + half;
        oscillating_ = true;
    }
    // Set last, since the rescaling above divides by the old half period.
    half_period_ = half;
}

float SpeakerRenderer::bell_sample() {
    if (bell_left_ <= 0) return 0;
    const double t = static_cast<double>(bell_elapsed_) / rate_;
    const double left = static_cast<double>(bell_left_) / rate_;
    // The smallest of the three wins: at 48 kHz a rise over 144 samples, full level, then a fall
    // over the last 1920.
    const double envelope = std::min({1.0, t / bell_attack, left / bell_release});
    --bell_left_;
    ++bell_elapsed_;
    return static_cast<float>(bell_amplitude * envelope * sine(2 * std::numbers::pi * bell_hz * t));
}

void SpeakerRenderer::generate_one() {
    const std::int64_t m = gen_pos_;
    const auto slot = static_cast<std::size_t>(m) % ring_size;
    // Stored before this sample's edges run, which matches edge(): a step at exactly m shows from
    // m + 1 on.
    level_[slot] = square_;
    gain_[slot] = static_cast<float>(ramp_);
    extra_[slot] = bell_sample();

    // The square stops once the fade has reached zero; a tone that returns earlier finds it still
    // running and keeps its phase.
    if (oscillating_ && !audible(target_) && ramp_ <= 0) {
        edge(static_cast<double>(m), -square_);
        square_ = 0;
        oscillating_ = false;
    }
    const double end = static_cast<double>(m + 1);
    while (event_count_ > 0 && events_[event_head_].position < end) {
        const RenderEvent event = events_[event_head_];
        event_head_ = (event_head_ + 1) % event_capacity;
        --event_count_;
        // An event that comes late takes effect at the start of the sample being generated.
        const double at = std::max(event.position, static_cast<double>(m));
        // Edges due before the event still follow the old period.
        run_oscillator(at);
        apply(event, at);
    }
    run_oscillator(end);

    // Moves by 1/48 a sample at 48 kHz; a change between two audible tones leaves a full gain
    // alone.
    ramp_ =
        audible(target_) ? std::min(1.0, ramp_ + gain_step_) : std::max(0.0, ramp_ - gain_step_);
    ++gen_pos_;
}

void SpeakerRenderer::render(std::span<float> out) {
    for (float& sample : out) {
        while (gen_pos_ <= out_pos_ + half_width) generate_one();
        const auto slot = static_cast<std::size_t>(out_pos_) % ring_size;
        // The bell is added outside the gain and amplitude, so it sounds during silence too.
        sample = amplitude_ * gain_[slot] * (level_[slot] + blep_[slot]) + extra_[slot];
        // Corrections accumulate, so the slot must be empty before a later position reuses it.
        blep_[slot] = 0;
        ++out_pos_;
    }
}

// `changes` must be sorted by time: feeding stops at the first one beyond the horizon.
std::vector<float> render_timeline(std::span<const SpeakerChange> changes, Micros from,
                                   std::size_t count, int rate) {
    SpeakerRenderer renderer(rate);
    std::vector<float> samples(count);
    const double per_micro = rate / 1e6;
    std::size_t next = 0;
    constexpr std::size_t chunk = 1024;
    for (std::size_t done = 0; done < count;) {
        const std::size_t n = std::min(chunk, count - done);
        // Reaches past the chunk by the samples render() generates ahead, so their events are
        // queued in time.
        const double horizon = static_cast<double>(done + n + SpeakerRenderer::half_width + 2);
        while (next < changes.size()) {
            const double position = static_cast<double>(changes[next].at - from) * per_micro;
            // When the queue is full, `next` stays put and the same change is offered again for
            // the next chunk.
            if (position >= horizon || !renderer.add({position, changes[next].frequency, false}))
                break;
            ++next;
        }
        renderer.render(std::span(samples).subspan(done, n));
        done += n;
    }
    return samples;
}

}  // namespace kav::host
