#include "fuzz/key_decoder_properties.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "host/terminal/keys/key_decoder.hpp"
#include "support/key_events.hpp"

namespace kav::test {

namespace {

using terminal::KeyDecoder;

/// The sizes of the pieces, 1 to 16 bytes, from a small generator seeded
/// with a hash of the input: the same input is always cut the same way.
std::vector<std::size_t> piece_sizes(std::string_view bytes) {
    std::uint64_t state = 14695981039346656037ull;
    for (const char c : bytes) state = (state ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    std::vector<std::size_t> sizes;
    for (std::size_t left = bytes.size(); left > 0;) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const std::size_t size = std::min<std::size_t>(left, 1 + ((state >> 33) % 16));
        sizes.push_back(size);
        left -= size;
    }
    return sizes;
}

/// Well past the timeout for anything fed before it.
constexpr Micros late = 10 * micros_per_second;

}  // namespace

std::string check_key_decoder(std::string_view bytes) {
    std::vector<KeyEvent> whole;
    KeyDecoder once;
    once.feed(bytes, 0, whole);
    once.expire(0, whole);
    once.expire(late, whole);
    if (once.deadline()) return "still pending after a late expire, the bytes fed whole";
    if (whole.size() > bytes.size())
        return std::to_string(whole.size()) + " keys from " + std::to_string(bytes.size()) +
               " bytes: " + describe(whole);

    const std::vector<std::size_t> sizes = piece_sizes(bytes);
    // Spread over less than the timeout, so that the pieces are one input.
    const Micros step =
        std::min<Micros>(1000, (KeyDecoder::escape_timeout - 1) /
                                   static_cast<Micros>(std::max<std::size_t>(sizes.size(), 1)));
    std::vector<KeyEvent> pieces;
    KeyDecoder split;
    std::size_t at = 0;
    Micros now = 0;
    for (const std::size_t size : sizes) {
        split.feed(bytes.substr(at, size), now, pieces);
        split.expire(now, pieces);
        at += size;
        now += step;
    }
    split.expire(late, pieces);
    if (split.deadline()) return "still pending after a late expire, the bytes fed in pieces";
    if (!same(whole, pieces))
        return "whole: " + describe(whole) + "\nin pieces: " + describe(pieces);
    return {};
}

}  // namespace kav::test
