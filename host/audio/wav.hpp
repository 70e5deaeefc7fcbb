#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kav::audio {

/// Writes `samples` (-1 to 1; clipped) as a 16-bit PCM mono WAV file at
/// `rate` samples a second. False when the file cannot be written.
bool write_wav(const std::string& path, std::span<const float> samples, int rate);

struct WavSound {
    int rate = 0;
    std::vector<float> samples;  ///< -1 to 1
};

/// Reads a 16-bit PCM mono WAV file as `write_wav` writes it; empty when the
/// file is missing or in another format.
std::optional<WavSound> read_wav(const std::string& path);

}  // namespace kav::audio
