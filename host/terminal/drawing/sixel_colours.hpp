#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kav::terminal {

/// How a sixel colour register is written so that a terminal shows the
/// PC's colours as exactly as it can. DEC's registers take red, green and
/// blue in whole percent, which no terminal turns back into 0x55 (33% shows
/// 0x54, 34% 0x56 or 0x57); some terminals have a way that does, measured
/// in each:
enum class SixelColours {
    /// DEC's percent, rounded to the nearest: within 1/255 (xterm, foot).
    percent,
    /// Colour space 3 with 0-255 a component, exact (mlterm 3.9).
    bytes,
    /// Percent where the terminal keeps only the low byte of the truncated
    /// component, so 134% is 0x55, and 67% 0xAA: exact (konsole 22).
    wrapped_percent,
};

/// The way for a terminal by its name (TERM): mlterm's own name.
SixelColours sixel_colours_of_term(const char* term);
/// The way for a terminal by its answer to XTVERSION (`CSI > q`), when
/// that answer says which: konsole's 22.x releases.
std::optional<SixelColours> sixel_colours_of_version(std::string_view version);

/// Colour register `index` set to `rgb` (0xRRGGBB): `#index;2;r;g;b`, or
/// `#index;3;r;g;b`.
std::string sixel_register(int index, std::uint32_t rgb, SixelColours how);

}  // namespace kav::terminal
