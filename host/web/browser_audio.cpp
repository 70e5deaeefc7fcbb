/*
 * Places speaker changes and bells at sample positions in a renderer's stream and passes the
 * rendered blocks to the page. The first sound after silence opens a run, which ties stream
 * positions to clock time through origin_. While the run lasts, pump renders up to a margin behind
 * the clock; once the renderer reaches quiet_from_, it closes the run.
 */
#include "host/web/browser_audio.hpp"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <limits>

#include "host/web/browser_clock.hpp"

namespace kav::web {

namespace {

constexpr double bell_length = 0.17;         // seconds, a little more than the bell sounds
constexpr double fade_length = 0.002;        // seconds, more than the renderer's ramp
constexpr std::size_t largest_block = 4096;  // samples, after a stall of the page

// clang-format off
EM_JS(int, kav_audio_ready, (), {
    return kavPage.audioReady() ? 1 : 0;
});

// HEAPF32 is indexed in floats, so the byte address is divided by 4: address 4096 is index 1024.
// The subarray is a view of the block, which the next pump overwrites.
EM_JS(void, kav_audio_push, (const float* samples, int count, double page_ms, int starts_run), {
    kavPage.audioPush(HEAPF32.subarray(samples >> 2, (samples >> 2) + count), page_ms,
                      starts_run !== 0);
});

EM_JS(void, kav_audio_start_pump, (), {
    kavPage.audioStartPump();
});
// clang-format on

}  // namespace

BrowserAudio::BrowserAudio(BrowserClock& clock)
    : clock_(clock), renderer_(host::device_rate), block_(largest_block) {}

double BrowserAudio::position_of(Micros at) const {
    return (static_cast<double>(at) - origin_) * renderer_.sample_rate() / 1e6;
}

void BrowserAudio::begin(Micros at) {
    if (running_) return;
    // The run starts a little before the first change, so that the change's
    // band-limited edge is whole.
    const double lead_in = host::SpeakerRenderer::half_width + 1;
    // Solves position_of for the origin: with the renderer at sample 4800, the change lands at
    // 4800 + lead_in.
    origin_ = static_cast<double>(at) -
              (static_cast<double>(renderer_.position()) + lead_in) * 1e6 / renderer_.sample_rate();
    quiet_from_ = 0;
    running_ = true;
    first_block_ = true;
    kav_audio_start_pump();
}

void BrowserAudio::speaker(Micros at, std::uint16_t frequency) {
    if (!running_ && (frequency == 0 || kav_audio_ready() == 0)) return;
    begin(at);
    const double position = position_of(at);
    renderer_.add({position, frequency, false});
    // A tone has no known end, so its run stays open until a change to 0 sets a finite one.
    quiet_from_ = frequency == 0 ? position + (fade_length * renderer_.sample_rate()) +
                                       host::SpeakerRenderer::half_width
                                 : std::numeric_limits<double>::infinity();
}

void BrowserAudio::bell() {
    if (!running_ && kav_audio_ready() == 0) return;
    const Micros now = clock_.now();
    begin(now);
    const double position = position_of(now);
    renderer_.add({position, 0, true});
    // The larger end wins, so a bell during a tone leaves the tone's infinite end in place.
    quiet_from_ = std::max(quiet_from_, position + bell_length * renderer_.sample_rate());
}

bool BrowserAudio::pump() {
    if (!running_) return false;
    const double until = position_of(clock_.now() - render_margin);
    const std::int64_t first = renderer_.position();
    const auto wanted = static_cast<std::int64_t>(until) - first;
    if (wanted > 0) {
        // A backlog of 10000 samples gives 4096 now and leaves the rest to later calls.
        const auto count = std::min<std::size_t>(static_cast<std::size_t>(wanted), largest_block);
        renderer_.render(std::span(block_).first(count));
        // Uses the position read before rendering: the block is timed by its first sample.
        const auto at = static_cast<Micros>(origin_ + static_cast<double>(first) * 1e6 /
                                                          renderer_.sample_rate());
        kav_audio_push(block_.data(), static_cast<int>(count), clock_.page_time_ms(at),
                       first_block_ ? 1 : 0);
        first_block_ = false;
    }
    if (static_cast<double>(renderer_.position()) < quiet_from_) return true;
    renderer_.silence();
    running_ = false;
    return false;
}

}  // namespace kav::web
