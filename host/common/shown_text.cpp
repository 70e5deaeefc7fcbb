/*
 * Walks a string one decoded character at a time, copying what is plain and spelling out the rest
 * byte by byte in hex.
 */
#include "host/common/shown_text.hpp"

#include <cstdio>

#include "host/common/cp437.hpp"

namespace kav::host {

std::string shown_text(std::string_view text, std::string_view also) {
    std::string shown;
    while (!text.empty()) {
        const Utf8Char decoded = decode_utf8(text);
        // A decoded length of 0 takes the whole remainder as one piece, so the loop still ends.
        const std::size_t length = decoded.length == 0 ? text.size() : decoded.length;
        const char32_t c = decoded.character.value_or(0);
        const bool plain = decoded.length != 0 && decoded.character && c >= 0x20 && c != 0x7F &&
                           !(c >= 0x80 && c < 0xA0) &&
                           !(c < 0x80 && also.find(static_cast<char>(c)) != std::string_view::npos);
        if (plain) {
            shown += text.substr(0, length);
        } else {
            for (const char byte : text.substr(0, length)) {
                char escaped[5];
                // The cast keeps bytes from 0x80 up from widening as negative numbers: U+0085 (C2
                // 85) becomes \xC2\x85.
                std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(byte));
                shown += escaped;
            }
        }
        text.remove_prefix(length);
    }
    return shown;
}

}  // namespace kav::host
