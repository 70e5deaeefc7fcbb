#pragma once

#include <array>
#include <cstdint>

namespace kav {

/// One 8 x 8 character glyph: eight rows from the top, bit 7 the leftmost pixel.
using Glyph = std::array<std::uint8_t, 8>;

/// The glyphs of all 256 code page 437 codes, shared by the graphics screen
/// and the window host.
const std::array<Glyph, 256>& glyph_table();

}  // namespace kav
