#pragma once

#include <array>
#include <cstdint>

namespace kav::host {

/// A colour as 0x00RRGGBB.
using Rgb = std::uint32_t;

/// The 16 PC colours (0-15) with their standard red, green and blue values;
/// colour 6 is brown, not dark yellow.
inline constexpr std::array<Rgb, 16> pc_colours{
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

/// The colour of PC colour `colour` (only its low four bits count).
constexpr Rgb pc_colour(int colour) {
    return pc_colours[static_cast<std::size_t>(colour & 0x0F)];
}

}  // namespace kav::host
