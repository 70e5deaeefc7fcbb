#pragma once

#include <cstdint>
#include <vector>

namespace kav::terminal {

/// A picture in few colours, as the terminal image protocols take it: one
/// palette index per pixel, row by row from the top left, and the red, green
/// and blue values (0xRRGGBB) of each index.
struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint32_t> palette;

    std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    std::uint32_t rgb(int x, int y) const { return palette[at(x, y)]; }
};

}  // namespace kav::terminal
