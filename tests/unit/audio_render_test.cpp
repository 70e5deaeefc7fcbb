// The speaker's timeline rendered to samples and to a WAV file, checked from
// the samples alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "host/audio/wav.hpp"
#include "host/common/speaker_renderer.hpp"
#include "support/machine.hpp"

namespace kav::host {

using audio::read_wav;
using audio::write_wav;

namespace {

constexpr double rate = device_rate;
constexpr double period_seconds = 2048.0 / 1193180.0;
constexpr float silent = 1e-4f;

/// Power of the samples [first, last) at `hz`.
double goertzel(const std::vector<float>& x, std::size_t first, std::size_t last, double hz) {
    const double w = 2 * std::numbers::pi * hz / rate;
    double s1 = 0, s2 = 0;
    for (std::size_t i = first; i < last; ++i) {
        const double s = x[i] + 2 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return (s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2) / static_cast<double>(last - first);
}

/// Frequency from the upward zero crossings in [first, last), placed between
/// samples by linear interpolation.
double zero_crossing_hz(const std::vector<float>& x, std::size_t first, std::size_t last) {
    double first_crossing = -1, last_crossing = -1;
    int crossings = 0;
    for (std::size_t i = first + 1; i < last; ++i) {
        if (x[i - 1] < 0 && x[i] >= 0) {
            const double at = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (crossings == 0) first_crossing = at;
            last_crossing = at;
            ++crossings;
        }
    }
    if (crossings < 2) return 0;
    return (crossings - 1) / ((last_crossing - first_crossing) / rate);
}

struct Segment {
    std::size_t start, end;  // first sounding sample; first sample of the silence after
};

/// Stretches of sound separated by at least a millisecond of silence.
std::vector<Segment> sounding_segments(const std::vector<float>& x) {
    const std::size_t min_silence = static_cast<std::size_t>(rate / 1000);
    std::vector<Segment> segments;
    std::size_t i = 0;
    while (i < x.size()) {
        while (i < x.size() && std::fabs(x[i]) < silent) ++i;
        if (i == x.size()) break;
        const std::size_t start = i;
        std::size_t quiet = 0;
        while (i < x.size() && quiet < min_silence) {
            quiet = std::fabs(x[i]) < silent ? quiet + 1 : 0;
            ++i;
        }
        segments.push_back({start, i - quiet});
    }
    return segments;
}

std::vector<SpeakerChange> winners_melody_timeline(Micros& start) {
    test::Machine machine;
    start = machine.clock.now();
    machine.console.play_music("p10l8gp12ggl5gl10efgefgefl1g");
    machine.console.beep();  // plays everything out
    return machine.output.speaker_changes;
}

TEST(AudioRender, WinnersMelodyInAWavFileHasItsPitchesAndLengths) {
    Micros start = 0;
    const auto timeline = winners_melody_timeline(start);
    ASSERT_EQ(timeline.size(), 26u);  // 13 notes, each with its silence after

    const auto length = static_cast<std::size_t>(
        static_cast<double>(timeline.back().at - start) / 1e6 * rate + rate / 10);
    const auto path =
        (std::filesystem::temp_directory_path() / "kav_winners_melody_test.wav").string();
    ASSERT_TRUE(write_wav(path, render_timeline(timeline, start, length), device_rate));
    const auto wav = read_wav(path);
    std::filesystem::remove(path);
    ASSERT_TRUE(wav.has_value());
    EXPECT_EQ(wav->rate, device_rate);
    const std::vector<float>& x = wav->samples;
    ASSERT_EQ(x.size(), length);

    // G G G G, E F G, E F G, E F, G: the rest of the melody is silence.
    const std::vector<double> pitches = {1568, 1568, 1568, 1568, 1319, 1397, 1568,
                                         1319, 1397, 1568, 1319, 1397, 1568};
    const auto segments = sounding_segments(x);
    ASSERT_EQ(segments.size(), pitches.size());
    const double one_period = period_seconds * rate;  // 82 samples
    for (std::size_t n = 0; n < segments.size(); ++n) {
        SCOPED_TRACE(n);
        const SpeakerChange on = timeline[2 * n];
        const SpeakerChange off = timeline[2 * n + 1];
        ASSERT_EQ(on.frequency, pitches[n]);
        const double scheduled_start = static_cast<double>(on.at - start) / 1e6 * rate;
        const double scheduled_length = static_cast<double>(off.at - on.at) / 1e6 * rate;
        const Segment s = segments[n];
        EXPECT_NEAR(static_cast<double>(s.start), scheduled_start, 1.0);
        EXPECT_NEAR(static_cast<double>(s.end - s.start), scheduled_length, one_period);

        // The pitch, from the steady part of the note.
        const std::size_t a = s.start + 96, b = s.end - 96;
        EXPECT_NEAR(zero_crossing_hz(x, a, b), pitches[n], pitches[n] * 0.002);
        const double own = goertzel(x, a, b, pitches[n]);
        for (const double other : {1319.0, 1397.0, 1568.0}) {
            if (other == pitches[n]) continue;
            EXPECT_GT(own, 100 * goertzel(x, a, b, other)) << other;
        }
    }
}

TEST(AudioRender, HighTonesDoNotAliasAndTonesAboveNyquistAreSilent) {
    const Micros second = micros_per_second;
    const std::size_t count = device_rate / 2;
    // 7 kHz: its 5th, 7th, 9th ... partials lie above 24 kHz and would fold
    // back to 13, 1, 15 ... kHz in a naive square.
    const std::vector<SpeakerChange> tone = {{0, 7000}, {second, 0}};
    const auto x = render_timeline(tone, 0, count);
    const double fundamental = goertzel(x, 2000, count, 7000);
    EXPECT_GT(fundamental, 1e-3);
    for (int k = 5; k <= 25; k += 2) {
        double alias = std::fmod(7000.0 * k, rate);
        if (alias > rate / 2) alias = rate - alias;
        SCOPED_TRACE(alias);
        EXPECT_LT(goertzel(x, 2000, count, alias), fundamental * 1e-6);  // -60 dB
    }

    for (const std::uint16_t hz : {24000, 30000, 32767}) {
        const std::vector<SpeakerChange> high = {{0, hz}, {second, 0}};
        for (const float s : render_timeline(high, 0, 4800)) ASSERT_EQ(s, 0.0f) << hz;
    }
}

TEST(AudioRender, ChangesRampWithoutClicksAndKeepThePhase) {
    const Micros ms = 1000;
    // 440 Hz from 10 ms, 660 Hz from 30 ms, silence from 50 ms.
    const std::vector<SpeakerChange> timeline = {{10 * ms, 440}, {30 * ms, 660}, {50 * ms, 0}};
    const auto x = render_timeline(timeline, 0, 4000);
    const auto at = [](Micros t) { return static_cast<std::size_t>(t * 48 / 1000); };
    auto peak = [&](std::size_t first, std::size_t last) {
        float p = 0;
        for (std::size_t i = first; i < last; ++i) p = std::max(p, std::fabs(x[i]));
        return p;
    };
    const float full = peak(at(15 * ms), at(25 * ms));
    EXPECT_GT(full, 0.2f);
    EXPECT_LT(full, 0.3f);  // 0.25 with the band-limited overshoot
    // Nothing before the tone; the first quarter millisecond stays low.
    EXPECT_EQ(peak(0, at(10 * ms)), 0.0f);
    EXPECT_LT(peak(at(10 * ms), at(10 * ms) + 12), 0.3f * full);
    // The change of pitch keeps the level: no fade down and up around it.
    for (std::size_t i = at(28 * ms); i < at(32 * ms); i += 48) {
        EXPECT_GT(peak(i, i + 48), 0.8f * full) << i;
        EXPECT_LT(peak(i, i + 48), 1.1f * full) << i;
    }
    // The stop fades within a millisecond and then all is silent.
    EXPECT_LT(peak(at(50 * ms) + 40, at(51 * ms)), 0.3f * full);
    EXPECT_LT(peak(at(51 * ms) + 2, x.size()), silent);
}

}  // namespace
}  // namespace kav::host
