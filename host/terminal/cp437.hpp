#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace kav::terminal {

/// The Unicode character a terminal shows for each code page 437 code: the
/// standard glyphs, with the symbols of codes 1-31 and 127 (code 0 shows as a
/// blank, 255 as a no-break space).
const std::array<char32_t, 256>& cp437_to_unicode();

/// The code page 437 code of a typed Unicode character, if it has one.
/// Codes 1-31 and 127 come back for their symbols (a pasted arrow types
/// code 24), never for the control characters themselves.
std::optional<std::uint8_t> unicode_to_cp437(char32_t character);

/// Appends the UTF-8 encoding of `character` to `out`.
void append_utf8(std::string& out, char32_t character);

}  // namespace kav::terminal
