#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kav::host {

// Code page 437 and Unicode, both ways, for every host: what a screen shows
// for a code, what code a typed character gives, and UTF-8.

/// The Unicode character shown for each code page 437 code: the standard
/// glyphs, with the symbols of codes 1-31 and 127 (code 0 shows as a blank,
/// 255 as a no-break space).
const std::array<char32_t, 256>& cp437_to_unicode();

/// The code page 437 code of a Unicode character, if it has one. Codes 1-31
/// and 127 come back for their symbols (an arrow gives code 24), never for
/// the control characters themselves.
std::optional<std::uint8_t> unicode_to_cp437(char32_t character);

/// The code a typed or pasted character gives the game: as
/// `unicode_to_cp437`, but never one of the codes 1-31, whose symbols would
/// otherwise act as control keys (a pasted heart, code 3, as Ctrl+C).
std::optional<std::uint8_t> typed_cp437(char32_t character);

/// Appends the UTF-8 encoding of `character` to `out`.
void append_utf8(std::string& out, char32_t character);

/// A code page 437 text (a message of the program) in UTF-8.
std::string cp437_to_utf8(std::string_view text);

/// One character decoded from the front of UTF-8 bytes.
struct Utf8Char {
    /// Bytes taken: 0 when the bytes end inside a sequence that more bytes
    /// could complete.
    std::size_t length = 0;
    /// The character; empty for a broken sequence (a stray byte, a missing
    /// continuation, an overlong form, a surrogate, beyond U+10FFFF), whose
    /// `length` bytes are to be skipped.
    std::optional<char32_t> character;
};

/// Decodes the character at the front of `bytes` (not empty), strictly.
Utf8Char decode_utf8(std::string_view bytes);

}  // namespace kav::host
