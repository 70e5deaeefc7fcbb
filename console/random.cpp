#include "console/random.hpp"

#include <cstring>

namespace kav {

float RandomGenerator::next() {
    state_ = static_cast<std::uint32_t>((std::uint64_t{state_} * 0xFD43FD + 0xC39EC3) & 0xFFFFFF);
    return static_cast<float>(state_) / 16777216.0f;
}

void RandomGenerator::reseed(double seed) {
    // The bits of the double, copied (libc++ 13, which the browser build
    // uses, has no std::bit_cast).
    std::uint64_t bits = 0;
    static_assert(sizeof bits == sizeof seed);
    std::memcpy(&bits, &seed, sizeof bits);
    const auto low_word = static_cast<std::uint32_t>((bits >> 32) & 0xFFFF);
    const auto high_word = static_cast<std::uint32_t>((bits >> 48) & 0xFFFF);
    state_ = (state_ & 0xFF) | ((low_word ^ high_word) << 8);
}

}  // namespace kav
