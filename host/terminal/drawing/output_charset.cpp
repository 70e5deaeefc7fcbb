/*
 * Chooses the charset for the terminal's text from the locale variables and writes characters in
 * it. An empty charset name means UTF-8 throughout: locale_charset returns it and GlyphWriter then
 * passes text through without a table. For other charsets the constructor fills a table of
 * converted bytes and a set of the characters that had to be replaced; both stay unchanged
 * afterwards, so the const methods only look things up.
 */
#include "host/terminal/drawing/output_charset.hpp"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cstring>

#include "host/common/cp437.hpp"

namespace kav::terminal {

namespace {

/// The character in ASCII where a charset lacks it.
char look_alike(char32_t c) {
    if (c < 0x80) return static_cast<char>(c);
    switch (c) {
        case U'\u2500':
        case U'\u2501':
        case U'\u2550':
        case U'\u2574':
        case U'\u2576':
            return '-';
        case U'\u2502':
        case U'\u2503':
        case U'\u2551':
        case U'\u2575':
        case U'\u2577':
            return '|';
        case U'\u2191':
        case U'\u25B2':
            return '^';
        case U'\u2193':
        case U'\u25BC':
            return 'v';
        case U'\u2190':
        case U'\u25C4':
        case U'\u2264':
            return '<';
        case U'\u2192':
        case U'\u25BA':
        case U'\u2265':
            return '>';
        case U'\u203C':
            return '!';
        case U'\u00AB':
            return '<';
        case U'\u00BB':
            return '>';
        case U'\u0192':
            return 'f';
        default:
            break;
    }
    // The accented letters as their letter (e grave as e).
    static constexpr char latin[] =
        "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYPsaaaaaaaceeeeiiiidnooooo/ouuuuypy";
    // The table has 64 entries, one for each code from 0xC0 to 0xFF: e grave, 0xE8, is entry 40,
    // an e.
    if (c >= 0xC0 && c <= 0xFF) return latin[c - 0xC0];
    // The plain horizontal and vertical lines have already returned from the switch, so this range
    // test must stay after it.
    if (c >= 0x2500 && c < 0x2580) return '+';  // the other box lines: corners, crossings
    if (c >= 0x2580 && c < 0x25A0) return '#';  // blocks and shades
    return '?';
}

}  // namespace

bool utf8_locale(const char* lc_all, const char* lc_ctype, const char* lang) {
    // The first variable that is set decides and the later ones are not read; an empty value
    // counts as unset.
    for (const char* value : {lc_all, lc_ctype, lang}) {
        if (value == nullptr || *value == '\0') continue;
        std::string name(value);
        // Lowered by hand for ASCII only, so the result does not depend on the process's own
        // locale.
        for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (name == "c" || name == "posix") return true;
        return name.find("utf-8") != std::string::npos || name.find("utf8") != std::string::npos;
    }
    return true;
}

std::string locale_charset(const char* lc_all, const char* lc_ctype, const char* lang) {
    if (utf8_locale(lc_all, lc_ctype, lang)) return {};
    const char* name = nullptr;
    for (const char* value : {lc_all, lc_ctype, lang})
        if (name == nullptr && value != nullptr && *value != '\0') name = value;
    if (name == nullptr) return {};
    // A locale object of its own leaves the process's locale as it was; newlocale returns null
    // where the name is not installed, and the name is then taken apart below.
    if (const locale_t locale = newlocale(LC_CTYPE_MASK, name, locale_t{})) {
        // Copied into a string before freelocale, since the returned pointer may not outlive the
        // locale.
        const std::string codeset = nl_langinfo_l(CODESET, locale);
        freelocale(locale);
        if (!codeset.empty()) return codeset;
    }
    const std::string_view text = name;
    const std::size_t dot = text.find('.');
    if (dot == std::string_view::npos) return "ISO-8859-1";
    // For de_DE.ISO-8859-15@euro the dot is at 5 and the @ at 17, so 11 characters are taken.
    // Without an @, find gives npos and substr stops at the end of the name.
    const std::string_view codeset = text.substr(dot + 1, text.find('@', dot) - dot - 1);
    return codeset.empty() ? "ISO-8859-1" : std::string(codeset);
}

GlyphWriter::GlyphWriter(const std::string& charset) : utf8_(charset.empty()) {
    if (utf8_) return;
    // Every character a screen may show: code page 437's, and the block
    // elements of the graphics screen drawn in characters.
    std::u32string characters;
    for (const char32_t c : host::cp437_to_unicode()) characters += c;
    for (char32_t c = 0x2580; c < 0x25A0; ++c) characters += c;
    const iconv_t to = iconv_open(charset.c_str(), "UTF-8");
    for (const char32_t c : characters) {
        // ASCII is written directly by append and needs no entry; a character already in the table
        // is not converted again.
        if (c < 0x80 || table_.count(c) > 0) continue;
        std::string in;
        host::append_utf8(in, c);
        std::string converted;
        if (to != reinterpret_cast<iconv_t>(-1)) {
            char buffer[16];
            char* in_at = in.data();
            std::size_t in_left = in.size();
            char* out_at = buffer;
            std::size_t out_left = sizeof buffer;
            // Puts the converter back in its initial state, so that a failed conversion cannot
            // affect the next character.
            iconv(to, nullptr, nullptr, nullptr, nullptr);
            // The result counts inexact conversions, so only -1 is a failure. converted then stays
            // empty, which marks the character as missing below.
            if (iconv(to, &in_at, &in_left, &out_at, &out_left) != static_cast<std::size_t>(-1) &&
                in_left == 0)
                converted.assign(buffer, static_cast<std::size_t>(out_at - buffer));
        } else if (c < 0x100) {
            converted = static_cast<char>(c);  // an unknown charset: taken as Latin-1
        }
        if (converted.empty()) {
            // Recorded apart from the table because the look-alike is stored there like a real
            // conversion, and has must tell the two apart.
            missing_.insert(c);
            converted = look_alike(c);
        }
        table_[c] = converted;
    }
    if (to != reinterpret_cast<iconv_t>(-1)) iconv_close(to);
}

std::string GlyphWriter::text(std::string_view utf8) const {
    if (utf8_) return std::string(utf8);
    std::string out;
    while (!utf8.empty()) {
        const host::Utf8Char c = host::decode_utf8(utf8);
        // A length of 0 would leave the loop on the same bytes for ever, so it takes the whole
        // rest of the text instead.
        const std::size_t length = c.length == 0 ? utf8.size() : c.length;
        if (c.character) {
            append(out, *c.character);
        } else {
            out += '?';
        }
        utf8.remove_prefix(length);
    }
    return out;
}

bool GlyphWriter::has(char32_t character) const {
    // A character outside the table counts as lacking, as append writes only its look-alike.
    return utf8_ || character < 0x80 ||
           (table_.count(character) > 0 && missing_.count(character) == 0);
}

void GlyphWriter::append(std::string& out, char32_t character) const {
    if (utf8_) {
        host::append_utf8(out, character);
    } else if (character < 0x80) {
        out += static_cast<char>(character);
    } else if (const auto found = table_.find(character); found != table_.end()) {
        out += found->second;
    } else {
        out += look_alike(character);
    }
}

}  // namespace kav::terminal
