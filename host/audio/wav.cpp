/*
 * Converts between float samples and 16-bit mono WAV files. The writer builds the whole file in
 * one string, a 44-byte header followed by the samples, and writes it in one go. The reader loads
 * the whole file, then steps from chunk to chunk until it has the samples. Both put numbers
 * together byte by byte, lowest first, so the host's byte order does not matter, and both scale by
 * 32767.
 */
#include "host/audio/wav.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace kav::audio {

namespace {

void put16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}
void put32(std::string& out, std::uint32_t v) {
    put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    put16(out, static_cast<std::uint16_t>(v >> 16));
}
// Starts at the highest byte and shifts down to the lowest: the bytes 44 AC give 0xAC44, 44100. It
// checks no bounds, so the caller must know that `bytes` bytes exist at `at`.
std::uint32_t get(const std::string& in, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(in[at + static_cast<std::size_t>(i)]);
    return v;
}

}  // namespace

bool write_wav(const std::string& path, std::span<const float> samples, int rate) {
    const auto data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::string out;
    out.reserve(44 + data_bytes);
    out += "RIFF";
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36.
    put32(out, 36 + data_bytes);
    out += "WAVEfmt ";
    put32(out, 16);  // format chunk size
    put16(out, 1);   // PCM
    put16(out, 1);   // mono
    put32(out, static_cast<std::uint32_t>(rate));
    put32(out, static_cast<std::uint32_t>(rate) * 2);  // bytes per second
    put16(out, 2);                                     // bytes per frame
    put16(out, 16);                                    // bits per sample
    out += "data";
    put32(out, data_bytes);
    for (const float s : samples) {
        const float clipped = std::clamp(s, -1.0f, 1.0f);
        // Scaling by 32767 on both sides keeps the range symmetric: -1 becomes -32767, and -32768
        // is never written.
        const auto value = static_cast<std::int16_t>(std::lround(clipped * 32767.0f));
        put16(out, static_cast<std::uint16_t>(value));
    }
    std::ofstream file(path, std::ios::binary);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(file);
}

std::optional<WavSound> read_wav(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    const std::string in((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (in.size() < 12 || in.compare(0, 4, "RIFF") != 0 || in.compare(8, 4, "WAVE") != 0)
        return std::nullopt;
    WavSound sound;
    bool format_ok = false;
    // Walk the chunks: "fmt " must say 16-bit PCM mono, "data" holds the samples.
    for (std::size_t at = 12; at + 8 <= in.size();) {
        const std::string id = in.substr(at, 4);
        const std::uint32_t size = get(in, at + 4, 4);
        const std::size_t body = at + 8;
        // A chunk that claims more bytes than the file holds rejects the file; the reads below
        // rely on this check.
        if (body + size > in.size()) return std::nullopt;
        if (id == "fmt " && size >= 16) {
            format_ok =
                get(in, body, 2) == 1 && get(in, body + 2, 2) == 1 && get(in, body + 14, 2) == 16;
            sound.rate = static_cast<int>(get(in, body + 4, 4));
        } else if (id == "data") {
            // The format chunk has to come before the data, as the samples cannot be interpreted
            // without it.
            if (!format_ok) return std::nullopt;
            // An odd last byte is dropped: a size of 5 gives 2 samples.
            sound.samples.resize(size / 2);
            for (std::size_t i = 0; i < sound.samples.size(); ++i) {
                const auto raw = static_cast<std::int16_t>(get(in, body + 2 * i, 2));
                sound.samples[i] = static_cast<float>(raw) / 32767.0f;
            }
            return sound;
        }
        // Chunks start at even offsets, so an odd size is followed by a pad byte that it does not
        // count: a body at 20 of size 5 puts the next chunk at 26.
        at = body + size + (size & 1);
    }
    return std::nullopt;
}

}  // namespace kav::audio
