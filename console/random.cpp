#include "console/random.hpp"

#include <bit>

namespace kav {

float RandomGenerator::next() {
    state_ = static_cast<std::uint32_t>((std::uint64_t{state_} * 0xFD43FD + 0xC39EC3) & 0xFFFFFF);
    return static_cast<float>(state_) / 16777216.0f;
}

void RandomGenerator::reseed(double seed) {
    const auto bits = std::bit_cast<std::uint64_t>(seed);
    const auto low_word = static_cast<std::uint32_t>((bits >> 32) & 0xFFFF);
    const auto high_word = static_cast<std::uint32_t>((bits >> 48) & 0xFFFF);
    state_ = (state_ & 0xFF) | ((low_word ^ high_word) << 8);
}

}  // namespace kav
