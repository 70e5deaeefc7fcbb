/*
 * Translates between code page 437 codes, Unicode characters and UTF-8 bytes. A table of 256
 * characters, put together from two constant arrays and plain ASCII, gives the character for a
 * code; a sorted list derived from that table, with some look-alikes added, gives the code for a
 * character. Both are built on first use and only read afterwards. The UTF-8 functions keep no
 * state: the encoder does not check its input, while the decoder rejects malformed sequences.
 */
#include "host/common/cp437.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace kav::host {

namespace {

// Codes 0-31 and 127-255; 32-126 are ASCII.
// clang-format off
constexpr char32_t low_codes[32] = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};

// Indexed by code minus 128, so the order of the entries is the mapping itself.
constexpr char32_t high_codes[128] = {
    // 0x80
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    // 0x90
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    // 0xA0
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    // 0xB0
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    // 0xC0
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    // 0xD0
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    // 0xE0
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    // 0xF0
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};
// clang-format on

std::array<char32_t, 256> make_table() {
    std::array<char32_t, 256> table{};
    for (int code = 0; code < 32; ++code) table[code] = low_codes[code];
    for (int code = 32; code < 127; ++code) table[code] = static_cast<char32_t>(code);
    table[127] = U'\u2302';
    for (int code = 128; code < 256; ++code) table[code] = high_codes[code - 128];
    return table;
}

using Pair = std::pair<char32_t, std::uint8_t>;

// Starts at code 1 because code 0 is shown as a space too, and a space belongs to code 32.
std::vector<Pair> make_reverse() {
    std::vector<Pair> pairs;
    const auto& table = cp437_to_unicode();
    for (int code = 1; code < 256; ++code)
        pairs.emplace_back(table[code], static_cast<std::uint8_t>(code));
    // Look-alikes that keyboards and input methods type for the same glyph.
    pairs.emplace_back(U'\u03B2', 0xE1);  // Greek beta for sharp s
    pairs.emplace_back(U'\u03BC', 0xE6);  // Greek mu for micro sign
    pairs.emplace_back(U'\u2126', 0xEA);  // ohm sign for omega
    pairs.emplace_back(U'\u2205', 0xED);  // empty set for phi
    pairs.emplace_back(U'\u2208', 0xEE);  // element of for epsilon
    // The binary search in `unicode_to_cp437` needs this order, so further look-alikes must be
    // added above it.
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

}  // namespace

const std::array<char32_t, 256>& cp437_to_unicode() {
    static const std::array<char32_t, 256> table = make_table();
    return table;
}

std::optional<std::uint8_t> unicode_to_cp437(char32_t character) {
    // ASCII maps to itself without a search. 127 is left out because that code shows U+2302; the
    // control characters and U+007F are not in the list and so give nothing.
    if (character >= 32 && character < 127) return static_cast<std::uint8_t>(character);
    static const std::vector<Pair> reverse = make_reverse();
    // Code 0 is the smallest second member, so the search lands on the first pair for this
    // character, if there is one.
    const auto it = std::lower_bound(reverse.begin(), reverse.end(), Pair{character, 0});
    if (it == reverse.end() || it->first != character) return std::nullopt;
    return it->second;
}

std::optional<std::uint8_t> typed_cp437(char32_t character) {
    const auto code = unicode_to_cp437(character);
    // Tests the code found, not the character typed: a heart, U+2665, passes the lookup as code 3
    // and is stopped here.
    if (!code || *code < 32) return std::nullopt;
    return code;
}

// Picks the shortest form that holds the value, with six bits in each continuation byte: U+2665
// becomes E2 99 A5. Surrogates and values beyond U+10FFFF are not filtered out, so the caller must
// not pass them.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string cp437_to_utf8(std::string_view text) {
    std::string out;
    // Where `char` is signed, byte 0xE1 would be index -31 without the cast.
    for (const char c : text) append_utf8(out, cp437_to_unicode()[static_cast<unsigned char>(c)]);
    return out;
}

Utf8Char decode_utf8(std::string_view bytes) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80) return {1, lead};
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    // C0 and C1 could only begin overlong forms and are refused as lead bytes; F5 and above would
    // exceed U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return {1, std::nullopt};  // not a lead byte
    }
    for (std::size_t i = 1; i < length; ++i) {
        // Reached only when all the bytes so far fit, so length 0 means "wait for more". At the
        // end of the input the caller has to deal with such a tail itself, or it would never
        // advance.
        if (i >= bytes.size()) return {0, std::nullopt};
        const auto c = static_cast<unsigned char>(bytes[i]);
        // Only the lead byte is skipped, so the byte that broke the sequence is decoded afresh: E2
        // 41 loses E2 and still yields "A".
        if ((c & 0xC0) != 0x80) return {1, std::nullopt};
        value = (value << 6) | (c & 0x3F);
    }
    // Well-formed in its bytes but not a valid character, so the whole sequence is skipped: E0 80
    // 80 gives 0, below 0x800, and ED A0 80 gives the surrogate U+D800.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return {length, std::nullopt};
    return {length, value};
}

}  // namespace kav::host
