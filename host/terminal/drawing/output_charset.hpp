#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace kav::terminal {

/// True when the terminal is taken to send UTF-8, from the locale's
/// variables (null when unset): unless the first of them that is set names
/// a locale other than C or POSIX without UTF-8 in it.
bool utf8_locale(const char* lc_all, const char* lc_ctype, const char* lang);

/// The charset the terminal takes characters in, from the locale's
/// variables (null when unset; the first of them that is set counts): ""
/// for UTF-8, wherever the terminal is taken to be in UTF-8 (`utf8_locale`:
/// also C and POSIX), else the locale's codeset as the C library names it
/// where the locale is installed (ISO-8859-15 for de_DE@euro), else the
/// codeset in its name (ISO-8859-1 for xx_XX.ISO-8859-1), else ISO-8859-1,
/// which the keyboard's side takes such a terminal's bytes for too.
std::string locale_charset(const char* lc_all, const char* lc_ctype, const char* lang);

/// Writes the screen's characters in the terminal's charset: UTF-8, or
/// (through iconv) `charset`, where each character it lacks becomes a
/// look-alike in ASCII (box lines `-` `|` `+`, blocks and shades `#`,
/// arrows `^` `v` `<` `>`, accented letters their letter, else `?`). The characters a screen shows
/// (code page 437's glyphs, the block elements of the graphics screen in characters) are converted
/// once, at the start.
class GlyphWriter {
  public:
    explicit GlyphWriter(const std::string& charset = "");

    void append(std::string& out, char32_t character) const;
    /// A UTF-8 text (the screen reader's lines, the program's last words)
    /// in the charset; a broken UTF-8 sequence becomes `?`.
    std::string text(std::string_view utf8) const;
    /// True when the charset has `character` (not only a look-alike).
    bool has(char32_t character) const;

  private:
    bool utf8_ = true;
    std::unordered_map<char32_t, std::string> table_;
    std::unordered_set<char32_t> missing_;  // shown as look-alikes
};

}  // namespace kav::terminal
