#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kav::icons {

/// The bytes of a PNG file holding `rgba`: `width` x `height` pixels row by
/// row from the top left, red, green, blue and alpha of 8 bits each. Throws
/// std::invalid_argument when `rgba` does not hold that many pixels.
std::vector<std::uint8_t> encode_png(int width, int height, std::span<const std::uint8_t> rgba);

}  // namespace kav::icons
