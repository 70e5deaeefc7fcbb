// The sound device through SDL: the library loaded at the first sound, the
// silent fallbacks, and real output through SDL's disk driver (which writes
// the samples it would play to a file).
#include "host/audio/audio_output.hpp"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "host/common/real_clock.hpp"

namespace kav::audio {
namespace {

std::vector<float> read_floats(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

/// Waits (up to a generous limit, not a timing check) until the file holds
/// `count` samples.
void wait_for_samples(const std::filesystem::path& path, std::size_t count) {
    for (int i = 0; i < 1000; ++i) {
        std::error_code error;
        if (std::filesystem::file_size(path, error) >= count * sizeof(float)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    FAIL() << "the device wrote too little";
}

/// Whether the SDL library is in this process (the test programs do not
/// link it).
bool sdl_loaded() {
    void* handle = ::dlopen(SdlAudioLibrary::default_name, RTLD_LAZY | RTLD_NOLOAD);
    if (handle != nullptr) ::dlclose(handle);
    return handle != nullptr;
}

TEST(AudioOutput, LoadsTheSoundLibraryOnlyAtTheFirstSound) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    host::RealClock clock;
    ASSERT_FALSE(sdl_loaded()) << "the test program itself maps SDL";
    {
        AudioOutput audio(clock);
        // Nothing tried yet: nothing to report, nothing loaded.
        EXPECT_EQ(audio.problem(), "");
        EXPECT_FALSE(sdl_loaded());
        audio.speaker(clock.now(), 440);
        EXPECT_FALSE(audio.silent()) << audio.problem();
        EXPECT_TRUE(sdl_loaded());
        audio.speaker(clock.now(), 0);
        audio.stop();
    }
    ::unsetenv("SDL_AUDIODRIVER");
}

TEST(AudioOutput, WithoutTheLibraryTheGameRunsSilentlyAndSaysSoInOneLine) {
    host::RealClock clock;
    AudioOutput::Options options;
    options.library = "libkav-no-such-library.so.0";
    AudioOutput audio(clock, options);
    audio.speaker(clock.now(), 440);
    EXPECT_TRUE(audio.silent());
    const std::string problem = audio.problem();
    EXPECT_NE(problem.find(": no sound ("), std::string::npos) << problem;
    EXPECT_NE(problem.find("libkav-no-such-library.so.0"), std::string::npos) << problem;
    EXPECT_EQ(problem.find('\n'), std::string::npos) << problem;
    audio.speaker(clock.now(), 0);
    audio.bell();
    audio.stop();
}

TEST(AudioOutput, WithoutADeviceTheGameRunsSilentlyAndSaysSoInOneLine) {
    ::setenv("SDL_AUDIODRIVER", "kav-no-such-driver", 1);
    host::RealClock clock;
    AudioOutput audio(clock);
    EXPECT_TRUE(audio.silent());
    EXPECT_FALSE(audio.problem().empty());
    EXPECT_EQ(audio.problem().find('\n'), std::string::npos);
    audio.speaker(clock.now(), 440);
    audio.bell();
    audio.stop();
    ::unsetenv("SDL_AUDIODRIVER");
}

TEST(AudioOutput, PlaysTheTimelineAndStopsAtOnce) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("kav_audio_output_test_" + std::to_string(::getpid()) + ".raw");
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    host::RealClock clock;
    {
        AudioOutput audio(clock);
        ASSERT_FALSE(audio.silent()) << audio.problem();
        EXPECT_TRUE(audio.problem().empty());
        EXPECT_LE(audio.frames(), 1024);
        audio.speaker(clock.now(), 1000);
        wait_for_samples(path, host::device_rate / 2);
        audio.stop();
        const std::size_t at_stop = std::filesystem::file_size(path) / sizeof(float);
        wait_for_samples(path, at_stop + host::device_rate / 2);

        const auto samples = read_floats(path);
        // A 1000 Hz tone before the stop ...
        std::size_t first = 0;
        while (first < at_stop && std::fabs(samples[first]) < 1e-3f) ++first;
        ASSERT_LT(first + host::device_rate / 10, at_stop);
        int crossings = 0;
        for (std::size_t i = first + 1; i <= first + host::device_rate / 10; ++i)
            crossings += samples[i - 1] < 0 && samples[i] >= 0;
        EXPECT_NEAR(crossings, 100, 1);
        // ... and nothing once the blocks in hand at the stop are out, found
        // in the file itself. (Not by the callbacks' stream positions: while
        // the device opens paused, SDL writes blocks of silence of its own
        // ahead of the first callback, as many as the machine's load lets
        // pass, so the stream runs behind the file by a number of blocks.)
        // In hand at the stop: what the driver had written but the C
        // library still buffered (one block of the file system's size), the
        // block made but not yet written and the one being made.
        struct stat file {};
        ASSERT_EQ(::stat(path.c_str(), &file), 0);
        const auto buffered = static_cast<std::size_t>(file.st_blksize) / sizeof(float);
        const auto in_hand = 2 * static_cast<std::size_t>(audio.frames());
        std::size_t end = samples.size();
        while (end > 0 && samples[end - 1] == 0.0f) --end;
        EXPECT_LE(end, at_stop + buffered + in_hand);
        // The silence lasts: the device made many blocks after the stop.
        EXPECT_GE(samples.size(), end + host::device_rate / 4);
    }
    ::unsetenv("SDL_AUDIODRIVER");
    ::unsetenv("SDL_DISKAUDIOFILE");
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace kav::audio
