#pragma once

#include <cstdint>

namespace kav {

/// The console's 24-bit linear congruential generator.
class RandomGenerator {
  public:
    /// Advances the state and returns it divided by 2^24, in [0, 1).
    float next();
    /// Puts the exclusive or of the two high 16-bit words of the IEEE 754
    /// double encoding of `seed` into bits 8-23 of the state.
    void reseed(double seed);
    std::uint32_t state() const { return state_; }
    void set_state(std::uint32_t state) { state_ = state & 0xFFFFFF; }

  private:
    std::uint32_t state_ = 327680;
};

}  // namespace kav
