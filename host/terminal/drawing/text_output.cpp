/*
 * Settles whether screen-reader mode is on, and turns snapshots into plain bytes for it. Each
 * snapshot's text goes through the reader, then the glyph writer, and then has its line ends
 * changed for raw mode. The state of the last line is kept between calls, so that the end of the
 * output can close it.
 */
#include "host/terminal/drawing/text_output.hpp"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <string>
#include <string_view>

#include "host/common/shown_text.hpp"

namespace kav::terminal {

namespace {

// Only `value` is lowered, so `words` must be in lower case. The size check comes first because
// this form of `std::equal` does not check where `word` ends.
bool is_any_of(std::string_view value, std::initializer_list<std::string_view> words) {
    return std::any_of(words.begin(), words.end(), [value](std::string_view word) {
        return value.size() == word.size() &&
               std::equal(value.begin(), value.end(), word.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) == b;
               });
    });
}

/// `value` as a message may show it: its controls written out, and no more
/// than its first 40 bytes (cut where a character starts).
std::string shown_value(std::string_view value) {
    constexpr std::size_t shown = 40;
    if (value.size() <= shown) return host::shown_text(value);
    // Byte 40 is the first one left out. If it continues a character, the cut moves back to that
    // character's start: one in bytes 39-41 gives a cut at 39.
    std::size_t cut = shown;
    while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;
    return host::shown_text(value.substr(0, cut)) + "... (" + std::to_string(value.size()) +
           " bytes)";
}

}  // namespace

ScreenReaderChoice screen_reader_wanted(bool option, const char* variable) {
    const std::string_view value = variable == nullptr ? std::string_view() : variable;
    if (value.empty() || is_any_of(value, {"0", "no", "false", "off"})) return {option, {}};
    if (is_any_of(value, {"1", "yes", "true", "on"})) return {true, {}};
    return {option, "KAVALORIUM_SCREEN_READER=" + shown_value(value) +
                        " is not one of 1, yes, true, on, 0, no, false, off"};
}

std::string TextOutput::write(const Snapshot& snapshot) {
    const std::string text = glyphs_.text(reader_.read(snapshot));
    std::string bytes;
    bytes.reserve(text.size() + 8);
    for (const char c : text) {
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    // Empty text moves nothing on the terminal, so the flag keeps its value.
    if (!text.empty()) line_open_ = text.back() != '\n';
    return bytes;
}

std::string TextOutput::finish() {
    if (!line_open_) return {};
    line_open_ = false;
    return "\r\n";
}

}  // namespace kav::terminal
