#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kav::icons {

/// The bytes of a PNG file holding `rgba`: `width` x `height` pixels row by
/// row from the top left, red, green, blue and alpha of 8 bits each. Throws
/// std::invalid_argument when `rgba` does not hold that many pixels.
std::vector<std::uint8_t> encode_png(int width, int height, std::span<const std::uint8_t> rgba);

/// `bytes` compressed as one zlib stream at the best compression: through
/// zlib (png_zlib.cpp), or node's zlib where the tool runs under node
/// (png_zlib_node.cpp, the web page's build). Throws std::runtime_error
/// when it cannot.
std::vector<std::uint8_t> zlib_stream(std::span<const std::uint8_t> bytes);

}  // namespace kav::icons
