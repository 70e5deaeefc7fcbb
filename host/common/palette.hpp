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

/// The PC colours by name, for code that means one of them.
namespace pc_rgb {
inline constexpr Rgb black = pc_colours[0];
inline constexpr Rgb blue = pc_colours[1];
inline constexpr Rgb green = pc_colours[2];
inline constexpr Rgb cyan = pc_colours[3];
inline constexpr Rgb red = pc_colours[4];
inline constexpr Rgb magenta = pc_colours[5];
inline constexpr Rgb brown = pc_colours[6];
inline constexpr Rgb light_grey = pc_colours[7];
inline constexpr Rgb dark_grey = pc_colours[8];
inline constexpr Rgb light_blue = pc_colours[9];
inline constexpr Rgb light_green = pc_colours[10];
inline constexpr Rgb light_cyan = pc_colours[11];
inline constexpr Rgb light_red = pc_colours[12];
inline constexpr Rgb light_magenta = pc_colours[13];
inline constexpr Rgb yellow = pc_colours[14];
inline constexpr Rgb white = pc_colours[15];
}  // namespace pc_rgb

/// The colour of PC colour `colour` (only its low four bits count).
constexpr Rgb pc_colour(int colour) {
    return pc_colours[static_cast<std::size_t>(colour & 0x0F)];
}

}  // namespace kav::host
