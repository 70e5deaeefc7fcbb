// The screen's characters in the terminal's charset: UTF-8, or the locale's
// own where it is not UTF-8, with look-alikes in ASCII where that charset
// lacks a character.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "host/terminal/drawing/frame.hpp"
#include "host/terminal/drawing/frame_encoder.hpp"
#include "host/terminal/drawing/output_charset.hpp"

namespace kav::terminal {
namespace {

// Checks how the screen's characters become bytes in the terminal's charset. locale_charset draws
// a charset name from three locale settings, GlyphWriter converts single characters or UTF-8 text
// to that charset, and FrameEncoder, which gets the name through its features, writes whole frames
// in it.
TEST(OutputCharset, TheLocalesCharsetOrUtf8) {
    struct Case {
        const char* lc_all;
        const char* lc_ctype;
        const char* lang;
        const char* charset;
    };
    // Locales no machine has: the charset comes from the name.
    const Case cases[] = {
        {nullptr, nullptr, "C.UTF-8", ""},
        {nullptr, nullptr, nullptr, ""},
        {"C", nullptr, "xx_XX.ISO-8859-1", ""},
        {nullptr, nullptr, "POSIX", ""},
        {nullptr, nullptr, "xx_XX.ISO-8859-1", "ISO-8859-1"},
        {nullptr, "xx_XX.KOI8-R", "en_US.UTF-8", "KOI8-R"},
        {"xx_XX.KOI8-R@oldstyle", "xx_XX.UTF-8", nullptr, "KOI8-R"},
        {"", nullptr, "xx_XX", "ISO-8859-1"},
    };
    // The first setting present decides, in the order LC_ALL, LC_CTYPE, LANG: "C" hides the
    // ISO-8859-1 of LANG. A modifier such as @oldstyle is cut off, and plain xx_XX, which names no
    // charset, gives ISO-8859-1.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lc_all ? c.lc_all : "-") + " " +
                     (c.lc_ctype ? c.lc_ctype : "-") + " " + (c.lang ? c.lang : "-"));
        EXPECT_EQ(locale_charset(c.lc_all, c.lc_ctype, c.lang), c.charset);
    }
}

TEST(OutputCharset, EachCharacterInTheCharsetOrAsALookAlike) {
    struct Case {
        const char* charset;
        char32_t character;
        std::string bytes;
    };
    const Case cases[] = {
        {"", U'\u00E9', "\xC3\xA9"},
        {"", U'\u2588', "\xE2\x96\x88"},
        {"ISO-8859-1", U'A', "A"},
        {"ISO-8859-1", U'\u00E9', "\xE9"},
        {"ISO-8859-1", U'\u00A0', "\xA0"},
        {"ISO-8859-1", U'\u2588', "#"},
        {"ISO-8859-1", U'\u2580', "#"},
        {"ISO-8859-1", U'\u2591', "#"},
        {"ISO-8859-1", U'\u2500', "-"},
        {"ISO-8859-1", U'\u2551', "|"},
        {"ISO-8859-1", U'\u256C', "+"},
        {"ISO-8859-1", U'\u2191', "^"},
        {"ISO-8859-1", U'\u203C', "!"},
        {"ISO-8859-1", U'\u263A', "?"},
        {"ISO-8859-15", U'\u00E9', "\xE9"},
        {"KOI8-R", U'\u2588', "\x8D"},
        {"KOI8-R", U'\u2500', "\x80"},
        {"KOI8-R", U'\u00E9', "e"},
        // ASCII, for a terminal that takes a byte a character in a locale of
        // UTF-8: accented letters as their letter.
        {"ASCII", U'\u00E8', "e"},
        {"ASCII", U'\u00C7', "C"},
        {"ASCII", U'\u00BB', ">"},
        {"ASCII", U'\u2592', "#"},
        {"ASCII", U'\u00A3', "?"},
        {"IBM437", U'\u2588', "\xDB"},
        {"IBM437", U'\u00E9', "\x82"},
        {"no-such-charset", U'\u00E9', "\xE9"},
        {"no-such-charset", U'\u2588', "#"},
    };
    for (const Case& c : cases) {
        char name[16];
        std::snprintf(name, sizeof name, " U+%04X", static_cast<unsigned>(c.character));
        SCOPED_TRACE(c.charset + std::string(name));
        std::string out;
        GlyphWriter(c.charset).append(out, c.character);
        EXPECT_EQ(out, c.bytes);
    }
}

TEST(OutputCharset, TextsInTheCharset) {
    // The screen reader's lines and the last words come as UTF-8.
    EXPECT_EQ(GlyphWriter("ISO-8859-1").text("Perch\xC3\xA9 \xE2\x94\x80\n"), "Perch\xE9 -\n");
    // A byte that cannot start a character becomes one "?", and so does a character cut off at the
    // end, though two of its bytes are there.
    EXPECT_EQ(GlyphWriter("ISO-8859-1")
                  .text("a\xFF"
                        "b\xE2\x94"),
              "a?b?");
    EXPECT_EQ(GlyphWriter().text("Perch\xC3\xA9"), "Perch\xC3\xA9");
}

TEST(OutputCharset, TheScreenIsWrittenInTheTerminalsCharset) {
    Frame frame;
    frame.width = 3;
    frame.height = 1;
    // All three cells share foreground 7 and background 1, so a colour change in the output can
    // only come from how a glyph is drawn.
    frame.cells = {make_cell(U'\u00E8', 7, 1), make_cell(U'\u2588', 7, 1), make_cell(U'A', 7, 1)};
    TerminalFeatures latin1{ColourMode::ansi16, true, true};
    latin1.charset = "ISO-8859-1";
    FrameEncoder encoder(latin1);
    encoder.terminal_reset();
    const std::string bytes = encoder.encode(frame);
    // The full block as a blank on its colour (7: light grey).
    EXPECT_NE(bytes.find("\xE8\x1b[47m \x1b[44mA"), std::string::npos) << bytes;
    // Apart from è as 0xE8 everything is ASCII, so no UTF-8 sequence is left over.
    for (const char b : bytes) EXPECT_FALSE(static_cast<unsigned char>(b) >= 0x80 && b != '\xE8');

    // In UTF-8 the block is a real glyph in the shared colours, so the three characters follow
    // each other with no escape sequence between them.
    FrameEncoder utf8({ColourMode::ansi16, true, true});
    utf8.terminal_reset();
    EXPECT_NE(utf8.encode(frame).find("\xC3\xA8\xE2\x96\x88"
                                      "A"),
              std::string::npos);
}

}  // namespace
}  // namespace kav::terminal
