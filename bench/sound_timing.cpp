// How closely the sound device's output follows the tone clock.
//
// Plays the game's sounds (race steps with their 0.4 s waits, both melodies,
// a tone run with the rumble, the closing tone runs) through the console in
// real time into the sound device, which SDL's disk driver writes to a file.
// Then finds every tone that starts out of silence in that file and compares
// it with the tone clock's schedule:
//
//   start      where the tone starts in the stream against where the stream's
//              own clock mapping puts its scheduled time (rendering precision,
//              late changes and mapping moves all show here);
//   length     how long it sounds, in clock time through the mappings that
//              played its start and its end, against its scheduled length;
//   latency    from the scheduled time to the moment the sample leaves the
//              device (its block handed over, one block of device buffer);
//   lateness   how long after its time each change reached the device.
//
// The first tone comes before anything asked for the device, so the sound
// library is loaded and the device opened for it, as in the game:
//
//   first      how long after its change the device made its first block,
//              and how late (if at all) the tone's start was for that block.
//
// Then tones after silences long enough for the device to close: each opens
// it again, and its start must still lie ahead of the stream (which runs the
// latency behind the clock) when the device's first block is made:
//
//   reopened   how long the device took to come back, and how late (if at
//              all) the tone's start was for the first block.
//
// Run through bench/sound_timing.sh, which sets up the disk driver.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "host/audio/audio_output.hpp"
#include "host/audio/wav.hpp"
#include "host/common/real_clock.hpp"

namespace {

using kav::Micros;

/// Passes the speaker on to the device and remembers when each change came.
class Tee : public kav::HostOutput {
  public:
    Tee(kav::Clock& clock, kav::audio::AudioOutput& audio) : clock_(clock), audio_(audio) {}

    struct Change {
        Micros at;
        std::uint16_t frequency;
        Micros arrived;
    };
    std::vector<Change> changes;

    void screen_changed() override {}
    void speaker(Micros at, std::uint16_t frequency) override {
        changes.push_back({at, frequency, clock_.now()});
        audio_.speaker(at, frequency);
    }
    void bell() override {}  // a bell tone would be one more onset to sort out

  private:
    kav::Clock& clock_;
    kav::audio::AudioOutput& audio_;
};

void wait_seconds(kav::Console& console, float seconds) {
    const float start = console.timer_seconds();
    while (console.timer_seconds() - start < seconds) {
    }
}

void play_the_game_sounds(kav::Console& console) {
    for (int step = 0; step < 12; ++step) {
        console.play_tone(500, 0.5f);
        console.play_tone(200, 0.5f);
        wait_seconds(console, 0.4f);
    }
    console.play_music("p10l8gp12ggl5gl10efgefgefl1g");
    wait_seconds(console, 2.5f);
    for (int hz = 400; hz <= 450; ++hz) console.play_tone(static_cast<std::int16_t>(hz), 0.15f);
    console.play_tone(37, 24);
    console.play_music("l8ggeagp16l4el8fdl2c");
    wait_seconds(console, 1.0f);
    for (int hz = 200; hz <= 400; hz += 20) console.play_tone(static_cast<std::int16_t>(hz), 0.1f);
    for (int hz = 400; hz >= 200; hz -= 10) console.play_tone(static_cast<std::int16_t>(hz), 0.7f);
    while (console.sound().running()) console.pause_pass();
}

std::vector<float> read_floats(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::copy_n(bytes.data(), samples.size() * sizeof(float),
                reinterpret_cast<char*>(samples.data()));
    return samples;
}

struct Sound {
    std::size_t start;  // first sounding sample
    std::size_t end;    // first sample of the silence after it
};

/// Stretches of sound between silences of at least a millisecond.
std::vector<Sound> sounds(const std::vector<float>& x) {
    std::vector<Sound> found;
    std::size_t quiet = 48;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (std::fabs(x[i]) < 1e-3f) {
            if (++quiet == 48 && !found.empty()) found.back().end = i - 47;
            continue;
        }
        if (quiet >= 48) found.push_back({i, x.size()});
        quiet = 0;
    }
    return found;
}

struct Figures {
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    double mean() const {
        double sum = 0;
        for (double v : values) sum += v;
        return values.empty() ? 0 : sum / static_cast<double>(values.size());
    }
    double max_abs() const {
        double m = 0;
        for (double v : values) m = std::max(m, std::fabs(v));
        return m;
    }
    double min() const {
        return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
    }
    double max() const {
        return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
    }
};

}  // namespace

int main(int argc, char** argv) {
    const char* file = std::getenv("SDL_DISKAUDIOFILE");
    if (file == nullptr || std::getenv("SDL_AUDIODRIVER") == nullptr) {
        std::fprintf(stderr, "run with SDL_AUDIODRIVER=disk and SDL_DISKAUDIOFILE set\n");
        return 2;
    }
    kav::audio::AudioOutput::Options options;
    if (argc > 1) options.frames = std::atoi(argv[1]);
    if (argc > 2) options.latency = std::atoi(argv[2]) * 1000;
    options.log_callbacks = true;

    kav::host::RealClock clock;
    kav::audio::AudioOutput audio(clock, options);
    Tee tee(clock, audio);
    {
        kav::Console console(clock, tee);
        play_the_game_sounds(console);
        if (audio.silent()) {
            std::fprintf(stderr, "%s\n", audio.problem().c_str());
            return 1;
        }
        // Let the device render the tail before stopping it.
        const Micros until =
            clock.now() + audio.latency() + 8 * audio.frames() * 1'000'000 / 48'000;
        while (clock.now() < until) console.pause_pass();
    }
    // The device writes a new file each time it opens: this one is read
    // before the device closes.
    const auto samples = read_floats(file);
    const auto log = audio.callbacks();
    const std::size_t first_reopened = tee.changes.size();
    {
        kav::Console console(clock, tee);
        for (int tone = 0; tone < 3; ++tone) {
            wait_seconds(console, static_cast<float>(audio.close_after()) / 1e6f + 1.5f);
            console.play_tone(440, 2.0f);
            console.play_tone(660, 2.0f);
        }
        wait_seconds(console, 0.5f);
    }
    audio.stop();
    const auto all_log = audio.callbacks();
    const auto found = sounds(samples);
    if (argc > 3) kav::audio::write_wav(argv[3], samples, kav::host::device_rate);

    Figures placement, lengths, latency, lateness;
    int missed = 0;
    const double nominal = kav::host::device_rate / 1e6;
    const double block_micros = audio.frames() / nominal;
    const auto& changes = tee.changes;
    for (std::size_t i = 0; i < first_reopened; ++i) {
        const Tee::Change& change = changes[i];
        lateness.add(static_cast<double>(change.arrived - change.at) / 1000);
        if (change.frequency == 0 || (i > 0 && changes[i - 1].frequency != 0)) continue;
        // The callback whose block holds the scheduled start, in its own
        // mapping: the last one whose block starts at or before it.
        auto block = log.end();
        for (auto c = log.begin(); c != log.end(); ++c) {
            if ((static_cast<double>(change.at) - c->origin) * c->per_micro >=
                static_cast<double>(c->first))
                block = c;
        }
        if (block == log.end()) {
            ++missed;
            continue;
        }
        const double expected = (static_cast<double>(change.at) - block->origin) * block->per_micro;
        const auto nearest = std::min_element(found.begin(), found.end(), [&](auto a, auto b) {
            return std::fabs(static_cast<double>(a.start) - expected) <
                   std::fabs(static_cast<double>(b.start) - expected);
        });
        if (nearest == found.end() ||
            std::fabs(static_cast<double>(nearest->start) - expected) > 480) {
            ++missed;
            continue;
        }
        placement.add((static_cast<double>(nearest->start) - expected) / block->per_micro / 1000);
        // Until the speaker falls silent again (a run of tones counts as one).
        std::size_t off = i + 1;
        while (off < first_reopened && changes[off].frequency != 0) ++off;
        if (off < first_reopened) {
            const double scheduled = static_cast<double>(changes[off].at - change.at);
            // In clock time, through the mappings of the blocks that played
            // the start and the end; the sound fades out over a millisecond
            // after its end.
            const auto clock_of = [&](std::size_t sample) {
                auto c = log.begin();
                while (c + 1 != log.end() && static_cast<std::size_t>((c + 1)->first) <= sample)
                    ++c;
                return c->origin + static_cast<double>(sample) / c->per_micro;
            };
            const double heard = clock_of(nearest->end - 48) - clock_of(nearest->start);
            lengths.add((heard - scheduled) / 1000);
        }
        const double handed =
            static_cast<double>(block->clock) +
            (static_cast<double>(nearest->start) - static_cast<double>(block->first)) / nominal;
        latency.add((handed + block_micros - static_cast<double>(change.at)) / 1000);
    }

    const double pace_ppm = log.empty() ? 0 : (log.back().per_micro / nominal - 1) * 1e6;
    std::printf("device: %d frames (%.2f ms), rendering %.1f ms behind the clock\n", audio.frames(),
                block_micros / 1000, static_cast<double>(audio.latency()) / 1000);
    std::printf("stream: %.2f s in %zu callbacks; device pace %+.0f ppm; mapping jumps %d\n",
                static_cast<double>(samples.size()) / kav::host::device_rate, log.size(), pace_ppm,
                audio.corrections());
    std::printf("tone starts out of silence: %zu measured, %d not found\n", placement.values.size(),
                missed);
    std::printf("  start vs schedule:   mean %+.3f ms, max |%.3f| ms\n", placement.mean(),
                placement.max_abs());
    std::printf("  length vs schedule:  mean %+.3f ms, max |%.3f| ms\n", lengths.mean(),
                lengths.max_abs());
    std::printf("  latency at device:   mean %.1f ms, min %.1f ms, max %.1f ms\n", latency.mean(),
                latency.min(), latency.max());
    std::printf("speaker changes: %zu, reaching the device late by mean %.2f ms, max %.2f ms\n",
                lateness.values.size(), lateness.mean(), lateness.max());

    // The first tone: the first block made after its change came.
    if (!changes.empty() && !log.empty()) {
        const Tee::Change& change = changes.front();
        const auto block = std::find_if(log.begin(), log.end(),
                                        [&](const auto& c) { return c.clock >= change.arrived; });
        if (block != log.end()) {
            const double late = static_cast<double>(block->clock - audio.latency() - change.at);
            std::printf("first tone (the device opened for it):\n");
            std::printf("  first block after:   %.2f ms\n",
                        static_cast<double>(block->clock - change.arrived) / 1000);
            std::printf("  start late by:       %.3f ms\n", std::max(0.0, late) / 1000);
        }
    }

    // Each tone after a long silence: the first block after its change came.
    Figures reopening, late_start, reopened_latency;
    for (std::size_t i = first_reopened; i < changes.size(); ++i) {
        const Tee::Change& change = changes[i];
        if (change.frequency == 0 || (i > first_reopened && changes[i - 1].frequency != 0))
            continue;
        const auto block =
            std::find_if(all_log.begin() + static_cast<std::ptrdiff_t>(log.size()), all_log.end(),
                         [&](const auto& c) { return c.clock >= change.arrived; });
        if (block == all_log.end() || block == all_log.begin()) {
            ++missed;
            continue;
        }
        // The device was closed when the callbacks pause for far longer
        // than a block.
        reopening.add(static_cast<double>(block->clock - (block - 1)->clock) > 20 * block_micros
                          ? static_cast<double>(block->clock - change.arrived) / 1000
                          : 0.0);
        const double expected = (static_cast<double>(change.at) - block->origin) * block->per_micro;
        late_start.add(std::max(0.0, static_cast<double>(block->first) - expected) /
                       block->per_micro / 1000);
        reopened_latency.add((static_cast<double>(block->clock) +
                              (expected - static_cast<double>(block->first)) / nominal +
                              block_micros - static_cast<double>(change.at)) /
                             1000);
    }
    const auto closed = std::count_if(reopening.values.begin(), reopening.values.end(),
                                      [](double ms) { return ms > 0; });
    std::printf("tones after the device closed: %zu, %td of them opening it again\n",
                reopening.values.size(), closed);
    std::printf("  device back after:   mean %.2f ms, max %.2f ms\n", reopening.mean(),
                reopening.max());
    std::printf("  start late by:       max %.3f ms\n", late_start.max());
    std::printf("  latency at device:   mean %.1f ms, min %.1f ms, max %.1f ms\n",
                reopened_latency.mean(), reopened_latency.min(), reopened_latency.max());
    return missed == 0 ? 0 : 1;
}
