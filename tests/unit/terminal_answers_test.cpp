// What terminals answer to the questions asked at start, taken apart.
#include "host/terminal/asking/terminal_answers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/terminal/asking/answer_reader.hpp"
#include "host/terminal/asking/terminal_modes.hpp"
#include "host/terminal/session/terminal_features.hpp"
#include "support/key_events.hpp"

namespace kav::terminal {
namespace {

// A table of single sequences. Each is given to a fresh TerminalAnswers and the whole struct is
// compared, so a field set by mistake fails as surely as one left out. A row that is taken but
// expects {} is an answer that was recognised and taught nothing, such as a refusal. A row that is
// not taken must leave the struct untouched, since it may be a key or something nobody asked for.
TEST(TerminalAnswers, EachAnswerTellsItsPart) {
    struct Case {
        const char* name;
        std::string sequence;
        bool taken;
        TerminalAnswers expected;
    };
    // Starts from a default TerminalAnswers and applies the row's change, so a row names only the
    // fields that its sequence may alter.
    auto with = [](auto change) {
        TerminalAnswers a;
        change(a);
        return a;
    };
    const Case cases[] = {
        {"DA1 with sixel", "\x1b[?63;1;2;4;6;9;15;16;22;28c", true, with([](auto& a) {
             a.device_attributes = a.sixel = true;
             // Every DA1 answer counts as one fence, whatever it says of sixel, because DA1 is the
             // last question asked and its answer marks the end of the others.
             a.fences = 1;
         })},
        {"DA1 without", "\x1b[?62;c", true, with([](auto& a) {
             a.device_attributes = true;
             a.fences = 1;
         })},
        {"DA1 of a VT100 whose class is 4", "\x1b[?4;2c", true, with([](auto& a) {
             // The first parameter is the terminal's class, so the 4 here does not mean sixel.
             // Only a 4 further on does, as in "?64;4c" below.
             a.device_attributes = true;
             a.fences = 1;
         })},
        {"DA1, 8-bit", "\x9b?64;4c", true, with([](auto& a) {
             // The single byte 0x9B stands for ESC [ here. The next row has the same control as
             // the UTF-8 encoding of U+009B, the bytes C2 9B, and both must read like the 7-bit
             // form.
             a.device_attributes = a.sixel = true;
             a.fences = 1;
         })},
        {"DA1, 8-bit as UTF-8", "\xc2\x9b?64;4c", true, with([](auto& a) {
             a.device_attributes = a.sixel = true;
             a.fences = 1;
         })},
        {"kitty graphics OK, 8-bit", "\x9fGi=31;OK\x9c", true,
         with([](auto& a) { a.kitty_graphics = true; })},
        {"kitty graphics OK", "\x1b_Gi=31;OK\x1b\\", true,
         with([](auto& a) { a.kitty_graphics = true; })},
        {"kitty graphics refused", "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\", true, {}},
        {"another image's answer", "\x1b_Gi=7;OK\x1b\\", false, {}},
        {"kitty keyboard flags", "\x1b[?0u", true, with([](auto& a) { a.kitty_keyboard = 0; })},
        {"kitty keyboard flags set", "\x1b[?5u", true, with([](auto& a) { a.kitty_keyboard = 5; })},
        {"cell size", "\x1b[6;18;9t", true, with([](auto& a) {
             // The height comes before the width in this answer: 6;18;9 is a cell 18 high and 9
             // wide. A size of 0;0 is not taken at all.
             a.cell_height = 18;
             a.cell_width = 9;
         })},
        {"cell size of nothing", "\x1b[6;0;0t", false, {}},
        {"sixel geometry", "\x1b[?2;0;480;312S", true, with([](auto& a) {
             // The 0 after the 2 is the status for success, and only then do the width and height
             // count. With status 3, in the next row, the answer is still taken but both limits
             // stay unset.
             a.sixel_max_width = 480;
             a.sixel_max_height = 312;
         })},
        {"sixel geometry failed", "\x1b[?2;3;0S", true, {}},
        {"colour registers", "\x1b[?1;0;1024S", true, {}},
        {"24-bit, colons, empty space", "\x1bP1$r0;48:2::1:2:3m\x1b\\", true,
         with([](auto& a) { a.truecolor = true; })},
        {"24-bit, colons", "\x1bP1$r48:2:1:2:3m\x1b\\", true,
         with([](auto& a) { a.truecolor = true; })},
        {"24-bit, semicolons", "\x1bP1$r48;2;1;2;3m\x1b\\", true,
         with([](auto& a) { a.truecolor = true; })},
        {"24-bit, a colour space", "\x1bP1$r48:2:0:1:2:3m\x1b\\", true,
         with([](auto& a) { a.truecolor = true; })},
        {"rounded to the 256 colours", "\x1bP1$r0;48;5;16m\x1b\\", true, {}},
        {"not understood", "\x1bP0$r\x1b\\", true, {}},
        {"name and version", "\x1bP>|Konsole 22.12.3\x1b\\", true,
         with([](auto& a) { a.version = "Konsole 22.12.3"; })},
        {"palette, ST", "\x1b]4;1;rgb:cdcd/0000/0000\x1b\\", true, with([](auto& a) {
             // The colour is kept twice: as a number, with cdcd brought down to the byte CD, and
             // as the exact text the terminal sent.
             a.palette_at_start[1] = 0xCD0000;
             a.palette_said[1] = "rgb:cdcd/0000/0000";
         })},
        {"palette, BEL", "\x1b]4;15;rgb:ff/80/0\a", true, with([](auto& a) {
             // The channels may differ in their number of digits: ff, 80 and 0 give the bytes FF,
             // 80 and 00. BEL ends the string as well as ST does.
             a.palette_at_start[15] = 0xFF8000;
             a.palette_said[15] = "rgb:ff/80/0";
         })},
        {"palette, rxvt's lone ESC", "\x1b]4;3;rgb:aaaa/5555/0000\x1b", true, with([](auto& a) {
             // The string ends with an ESC that has no backslash after it, and the kept text must
             // not include that ESC.
             a.palette_at_start[3] = 0xAA5500;
             a.palette_said[3] = "rgb:aaaa/5555/0000";
         })},
        {"palette beyond 16", "\x1b]4;16;rgb:00/00/00\x1b\\", false, {}},
        {"palette in another form", "\x1b]4;1;#cd0000\x1b\\", false, {}},
        {"a title report", "\x1b]l title\x1b\\", false, {}},
        {"a key", "\x1b[A", false, {}},
        {"a function key", "\x1b[15;2~", false, {}},
        {"a key in the kitty protocol", "\x1b[27u", false, {}},
        {"a cursor report elsewhere", "\x1b[3;7R", false, {}},
        {"the UTF-8 probe's cursor", "\x1b[2;21R", true,
         with([](auto& a) { a.probe_column = 21; })},
        {"secondary attributes", "\x1b[>0;136;0c", true,
         with([](auto& a) { a.secondary_attributes = "0;136;0"; })},
        {"an unfinished string", "\x1b_Gi=31;OK", false, {}},
        {"empty", "", false, {}},
    };
    // SCOPED_TRACE puts the row's name into any failure, as the sequences themselves are hard to
    // tell apart in a log.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalAnswers answers;
        EXPECT_EQ(take_answer(c.sequence, answers), c.taken);
        EXPECT_EQ(answers, c.expected);
    }
}

// Unlike the table above, one struct collects a whole series of answers here, so a later answer
// must not clear what an earlier one set.
TEST(TerminalAnswers, WhatXtermAndKittyAnswerAddsUp) {
    // As read from `xterm -ti vt340` (window operations not allowed, so no
    // cell size) and from kitty, answer by answer.
    const std::vector<std::string> xterm = {
        "\x1b[?2;0;480;312S", "\x1b[?1;0;1024S", "\x1bP1$r0;48:2::1:2:3m\x1b\\",
        "\x1b]4;1;rgb:cdcd/0000/0000\x1b\\", "\x1b[?63;1;2;4;6;9;15;16;22;28c"};
    TerminalAnswers a;
    // substr(1) drops the leading ESC, so a failure message does not start a control sequence on
    // the terminal that shows it.
    for (const auto& s : xterm) EXPECT_TRUE(take_answer(s, a)) << s.substr(1);
    EXPECT_TRUE(a.device_attributes);
    EXPECT_TRUE(a.sixel);
    EXPECT_FALSE(a.kitty_graphics);
    // Nothing was said of the keyboard, which is not the same as an answer of 0. The second series
    // below answers "?0u" and must hold the value 0, because even that proves the protocol is
    // known.
    EXPECT_FALSE(a.kitty_keyboard);
    EXPECT_FALSE(a.cell_width);
    EXPECT_EQ(a.sixel_max_width, 480);
    EXPECT_TRUE(a.truecolor);
    EXPECT_EQ(a.palette_at_start[1], 0xCD0000u);

    const std::vector<std::string> kitty = {"\x1b_Gi=31;OK\x1b\\",
                                            "\x1b[?0u",
                                            "\x1b[6;18;9t",
                                            "\x1bP1$r48:2:1:2:3m\x1b\\",
                                            "\x1b]4;1;rgb:cccc/0404/0303\x1b\\",
                                            "\x1b[?62;c"};
    TerminalAnswers k;
    for (const auto& s : kitty) EXPECT_TRUE(take_answer(s, k)) << s.substr(1);
    EXPECT_TRUE(k.device_attributes);
    EXPECT_FALSE(k.sixel);
    EXPECT_TRUE(k.kitty_graphics);
    EXPECT_EQ(k.kitty_keyboard, 0);
    EXPECT_EQ(k.cell_width, 9);
    EXPECT_EQ(k.cell_height, 18);
    EXPECT_TRUE(k.truecolor);
}

TEST(TerminalAnswers, TheQuestionsEndWithTheFenceAndLeaveTheColoursAsTheyWere) {
    const std::string query = capability_query();
    // The DA1 question must come last: its answer is the fence, and an answer to any question
    // behind it could arrive after the reader believes it is done.
    EXPECT_EQ(query.substr(query.size() - 3), "\x1b[c");
    // The first place it is found is also the end, so it is asked exactly once and one fence means
    // the end.
    EXPECT_EQ(query.find("\x1b[c"), query.size() - 3);
    // The 24-bit test sets a background colour to have it reported back. The reset must come after
    // it, or what is drawn next would keep that background.
    const std::size_t set = query.find("\x1b[48;2;1;2;3m");
    ASSERT_NE(set, std::string::npos);
    EXPECT_GT(query.find("\x1b[0m", set), set);
    EXPECT_NE(query.find("\x1b_Gi=31,"), std::string::npos);
    for (int i = 0; i < 16; ++i)
        EXPECT_NE(query.find("\x1b]4;" + std::to_string(i) + ";?\x1b\\"), std::string::npos) << i;
    // Inside tmux or screen: no string a multiplexer misreads (an APC or a
    // DCS), nothing about images.
    const std::string inside = capability_query(true);
    // Compared as a whole, so nothing else can slip in. The fence is still there, because
    // palette_query() ends with its own, as checked at the end of this test.
    EXPECT_EQ(inside, "\x1b[?u" + palette_query());
    EXPECT_NE(query.find("\x1b[>c"), std::string::npos);
    EXPECT_EQ(inside.find("\x1b[>c"), std::string::npos);
    // The UTF-8 probe, where asked, before the fence, its cell blanked again.
    const std::string probed = capability_query(false, true);
    // The probe stands directly before the three bytes of the fence, so its cursor report is in
    // before the fence's answer.
    EXPECT_EQ(probed.find(utf8_probe()), probed.size() - 3 - utf8_probe().size());
    // Goes to row 2, column 20, writes the two bytes of one accented letter, asks where the cursor
    // is, then goes back and erases to the end of the line.
    EXPECT_EQ(utf8_probe(), "\x1b[2;20H\xc3\xa9\x1b[6n\x1b[2;20H\x1b[K");
    EXPECT_EQ(query.find("\x1b[6n"), std::string::npos);
    EXPECT_EQ(palette_query().substr(palette_query().size() - 3), "\x1b[c");
}

// choose_modes weighs four things: what the terminal answered, what was guessed beforehand, what
// the environment forces and whether a multiplexer lies between. The first half runs it over a
// table; the rest checks the words that describe the result, the charset, the sixel colour scale
// and how forced values are parsed.
TEST(TerminalModes, TheAnswersChooseTheModesUnlessTheEnvironmentForcesThem) {
    // A terminal that said its 16 colours, and read the PC's back (or not).
    const auto said_palette = [](TerminalAnswers& a, bool read_back_right) {
        for (int i = 0; i < 16; ++i) {
            a.palette_at_start[i] = 0x101010;
            a.palette_said[i] = "rgb:10/10/10";
            // A terminal that took the PC's palette reports the PC colour for each ANSI index. One
            // that ignored it still reports 0x101010, the colour it had at the start, and so must
            // not be treated as having the palette.
            a.palette_read_back[i] = read_back_right ? pc_colour_at_ansi(i) : 0x101010;
        }
    };
    TerminalAnswers xterm;  // xterm -ti vt340
    xterm.device_attributes = xterm.sixel = xterm.truecolor = true;
    said_palette(xterm, true);
    xterm.sixel_max_width = 480;
    xterm.sixel_max_height = 312;
    TerminalAnswers kitty;
    kitty.device_attributes = kitty.kitty_graphics = kitty.truecolor = true;
    said_palette(kitty, true);
    kitty.kitty_keyboard = 0;
    TerminalAnswers indexed;  // answers only the palette and the fence
    indexed.device_attributes = true;
    said_palette(indexed, true);
    TerminalAnswers ignores;  // says its palette but does not take the PC's
    ignores.device_attributes = true;
    said_palette(ignores, false);
    // No answers at all, so whatever comes out for this one is the guess or a forced value.
    TerminalAnswers silent;
    TerminalAnswers putty;  // pterm 0.78: no DECRQSS, no palette set
    putty.device_attributes = true;
    putty.secondary_attributes = "0;136;0";
    said_palette(putty, false);
    TerminalAnswers old_putty;
    old_putty.device_attributes = true;
    old_putty.secondary_attributes = "0;136;0";

    // The two starting guesses, 8 colours and 256. Running the same answers from either one shows
    // where the answers override the guess and where it stands.
    const TerminalFeatures eight{ColourMode::ansi8, true, true};
    const TerminalFeatures cube{ColourMode::indexed256, true, true};
    struct Case {
        const char* name;
        TerminalAnswers answers;
        TerminalFeatures guessed;
        ForcedModes forced;
        bool multiplexer;
        ImageProtocol images;
        ColourMode colours;
        bool palette;
        bool keyboard;
        // The limit comes from the sixel geometry and applies only when sixel is chosen: the xterm
        // answers give 480, but the same answers forced to kitty images give 0.
        int max_width;
    };
    // The order of choice can be read from the rows. A forced value wins, even inside a
    // multiplexer. Otherwise a multiplexer rules out images and the 24-bit answer. Then 24-bit
    // colour comes before the palette, the palette counts only if it was read back right, and the
    // guess is what remains. The xterm row thus has a good palette but leaves it unset, as 24-bit
    // colour needs none.
    const Case cases[] = {
        {"xterm",
         xterm,
         eight,
         {},
         false,
         ImageProtocol::sixel,
         ColourMode::truecolor,
         false,
         false,
         480},
        {"kitty",
         kitty,
         cube,
         {},
         false,
         ImageProtocol::kitty,
         ColourMode::truecolor,
         false,
         true,
         0},
        {"in tmux: the colour read back is the terminal's outside",
         xterm,
         eight,
         {},
         true,
         ImageProtocol::none,
         ColourMode::ansi16,
         true,
         false,
         0},
        {"putty: its kind and its palette said",
         putty,
         eight,
         {},
         false,
         ImageProtocol::none,
         ColourMode::truecolor,
         false,
         false,
         0},
        {"an old putty, no palette said",
         old_putty,
         eight,
         {},
         false,
         ImageProtocol::none,
         ColourMode::ansi8,
         false,
         false,
         0},
        {"indexed 256",
         indexed,
         cube,
         {},
         false,
         ImageProtocol::none,
         ColourMode::ansi16,
         true,
         false,
         0},
        {"indexed, 8 in its terminfo: the palette's 16 all the same",
         indexed,
         eight,
         {},
         false,
         ImageProtocol::none,
         ColourMode::ansi16,
         true,
         false,
         0},
        {"a palette read back wrong",
         ignores,
         cube,
         {},
         false,
         ImageProtocol::none,
         ColourMode::indexed256,
         false,
         false,
         0},
        {"silent",
         silent,
         cube,
         {},
         false,
         ImageProtocol::none,
         ColourMode::indexed256,
         false,
         false,
         0},
        {"forced cells and legacy keys", kitty, cube, forced_modes("cells", "legacy", nullptr),
         false, ImageProtocol::none, ColourMode::truecolor, false, false, 0},
        {"forced sixel in tmux, 256 colours", silent, eight, forced_modes("sixel", nullptr, "256"),
         true, ImageProtocol::sixel, ColourMode::indexed256, false, false, 0},
        {"forced kitty, palette", xterm, eight, forced_modes("kitty", "kitty", "palette"), false,
         ImageProtocol::kitty, ColourMode::ansi16, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TerminalModes modes = choose_modes(c.answers, c.guessed, c.forced, c.multiplexer);
        EXPECT_EQ(modes.images, c.images);
        EXPECT_EQ(modes.features.colours, c.colours);
        EXPECT_EQ(modes.features.pc_palette, c.palette);
        EXPECT_EQ(modes.features.kitty_keyboard, c.keyboard);
        // Follows the protocol chosen, not the one the terminal offers: with cells forced, a
        // terminal that answered OK to kitty graphics must still have this off.
        EXPECT_EQ(modes.features.kitty_images, c.images == ImageProtocol::kitty);
        EXPECT_EQ(modes.image_max_width, c.max_width);
    }

    // Said in the variables' own words.
    EXPECT_EQ(describe_modes(choose_modes(xterm, eight, {}, false)),
              "graphics=sixel keys=legacy colours=24bit");
    // Only the colours are forced here, so graphics and keys still come from the answers. Each of
    // the three settings is decided on its own.
    EXPECT_EQ(describe_modes(choose_modes(kitty, cube, forced_modes(nullptr, nullptr, "8"), false)),
              "graphics=kitty keys=kitty colours=8");
    // ImageProtocol::none is written as "cells" and ColourMode::ansi16 as "palette", the same
    // words that forced_modes takes.
    EXPECT_EQ(describe_modes(choose_modes(indexed, eight, {}, true)),
              "graphics=cells keys=legacy colours=palette");

    // The UTF-8 probe's cursor: one column on in UTF-8; two (Eterm) where a
    // byte is a character, then look-alikes in ASCII, unless the locale
    // named a charset of its own.
    const auto charset_after = [&](int column, const std::string& locale) {
        // Built on the silent terminal, so the probe's column and the locale's charset are the
        // only things that can change the result.
        TerminalAnswers a = silent;
        a.probe_column = column;
        TerminalFeatures guessed = cube;
        guessed.charset = locale;
        return choose_modes(a, guessed, {}, false).features.charset;
    };
    EXPECT_EQ(charset_after(utf8_probe_column + 1, ""), "");
    // The probe writes at column 20. In UTF-8 its two bytes are one character and the cursor
    // stands at 21; at 22 each byte was drawn as a character of its own.
    EXPECT_EQ(charset_after(utf8_probe_column + 2, ""), "ASCII");
    EXPECT_EQ(charset_after(utf8_probe_column + 2, "ISO-8859-15"), "ISO-8859-15");
    EXPECT_EQ(choose_modes(silent, cube, {}, false).features.charset, "");
    TerminalAnswers eterm;
    eterm.probe_column = utf8_probe_column + 2;
    EXPECT_EQ(describe_modes(choose_modes(eterm, cube, {}, false)),
              "graphics=cells keys=legacy colours=256 charset=ASCII");

    // Sixel colours the way the terminal's version says, else as its name
    // (TERM) said.
    TerminalAnswers konsole = xterm;
    // The same answers and guess as the plain xterm, so the different colour scale can only come
    // from the version string.
    konsole.version = "Konsole 22.12.3";
    EXPECT_EQ(choose_modes(konsole, eight, {}, false).features.sixel_colours,
              SixelColours::wrapped_percent);
    TerminalFeatures mlterm = eight;
    mlterm.sixel_colours = SixelColours::bytes;
    EXPECT_EQ(choose_modes(xterm, mlterm, {}, false).features.sixel_colours, SixelColours::bytes);
    // With neither a version nor a name that says otherwise, the scale is percent.
    EXPECT_EQ(choose_modes(xterm, eight, {}, false).features.sixel_colours, SixelColours::percent);

    // A value outside the list leaves its setting unforced and adds one problem line, in the order
    // graphics, keys, colours.
    const ForcedModes wrong = forced_modes("png", "vt52", "4096");
    EXPECT_FALSE(wrong.graphics);
    EXPECT_FALSE(wrong.kitty_keyboard);
    EXPECT_FALSE(wrong.colours);
    ASSERT_EQ(wrong.problems.size(), 3u);
    EXPECT_EQ(wrong.problems[0],
              "KAVALORIUM_GRAPHICS=png is not one of sixel, kitty, cells; ignored");
    // A value is shown, not obeyed: its controls and bytes that are no UTF-8
    // are written out.
    const ForcedModes hostile = forced_modes("zz\x1b[31m",
                                             "\x9b"
                                             "2J\xff",
                                             "caf\xc3\xa9\a");
    ASSERT_EQ(hostile.problems.size(), 3u);
    EXPECT_EQ(hostile.problems[0],
              "KAVALORIUM_GRAPHICS=zz\\x1B[31m is not one of sixel, kitty, cells; ignored");
    // The bytes 9B and FF form no UTF-8, so each is written as four plain characters: 16 for the
    // name and =, 4, 2, 4 and 3 for " is" make the 29 compared.
    EXPECT_EQ(hostile.problems[1].substr(0, 29), "KAVALORIUM_KEYS=\\x9B2J\\xFF is");
    // The accented letter is valid UTF-8 and stays as its two bytes; only the BEL behind it is
    // written out.
    EXPECT_EQ(hostile.problems[2].substr(0, 31), "KAVALORIUM_COLOURS=caf\xc3\xa9\\x07 is");

    // Any one of three signs is enough: a terminal name of tmux or screen, or a value in the
    // second or the third argument. The plain "xterm" rows show that the name alone does not
    // decide.
    EXPECT_TRUE(in_multiplexer("tmux-256color", nullptr, nullptr));
    EXPECT_TRUE(in_multiplexer("xterm", "/tmp/tmux-0/default,1,0", nullptr));
    EXPECT_TRUE(in_multiplexer("screen.xterm-256color", nullptr, nullptr));
    EXPECT_TRUE(in_multiplexer("xterm", nullptr, "123.pts-0"));
    EXPECT_FALSE(in_multiplexer("xterm-kitty", "", nullptr));
}

TEST(TerminalModes, TheCellSizeFromTheTerminalsPixelsElseFromItsAnswer) {
    TerminalAnswers answered;
    answered.cell_width = 9;
    answered.cell_height = 18;
    // The window's pixels win over the answered 9 by 18, and the remainder is dropped: 484 / 80
    // gives 6 and 316 / 24 gives 13.
    EXPECT_EQ(cell_geometry(80, 24, 484, 316, answered), (CellGeometry{80, 24, 6, 13}));
    EXPECT_EQ(cell_geometry(80, 25, 0, 0, answered), (CellGeometry{80, 25, 9, 18}));
    // With no pixels and no answer the size stays 0 by 0, which means unknown, while the columns
    // and rows are kept.
    EXPECT_EQ(cell_geometry(80, 25, 0, 0, {}), (CellGeometry{80, 25, 0, 0}));
}

// Covers the bytes written on entering, on leaving and on a change of modes. They must mirror each
// other, or the player's shell would be left with the game's colours or keys.
TEST(TerminalModes, TheModesAreSetOnTheAlternateScreenAndPutBackBeforeLeavingIt) {
    TerminalFeatures all;
    all.kitty_keyboard = all.pc_palette = all.kitty_images = true;
    // Only colours 1 and 15 are known from the start, so these are the two that the restore below
    // can write back one by one.
    all.palette_at_start[1] = "rgb:cdcd/0000/0000";
    all.palette_at_start[15] = "rgb:ffff/ffff/ffff";
    const std::string enter = enter_bytes(all);
    // The kitty protocol keeps separate keyboard flags for the main and the alternate screen, so
    // they must be pushed after the switch, and popped before the switch back.
    EXPECT_GT(enter.find("\x1b[>1u"), enter.find("\x1b[?1049h"));
    // The palette, a sequence for each colour: the PC's brown at ANSI
    // yellow (3), light green at 10.
    EXPECT_NE(enter.find("\x1b]4;3;rgb:aa/55/00\x1b\\"), std::string::npos);
    EXPECT_NE(enter.find("\x1b]4;10;rgb:55/ff/55\x1b\\"), std::string::npos);
    EXPECT_EQ(pc_palette_bytes().substr(0, 20), "\x1b]4;0;rgb:00/00/00\x1b\\");
    int sequences = 0;
    // The ++at steps past the ESC just found; without it, find would return the same place for
    // ever.
    for (std::size_t at = 0; (at = enter.find("\x1b]4;", at)) != std::string::npos; ++at)
        ++sequences;
    EXPECT_EQ(sequences, 16);

    // Put back as reset, then colour by colour as the terminal said them,
    // for the terminals that take no reset.
    EXPECT_EQ(palette_restore_bytes(all),
              "\x1b]104\x1b\\\x1b]4;1;rgb:cdcd/0000/0000\x1b\\\x1b]4;15;rgb:ffff/ffff/ffff\x1b\\");

    const std::string restore = restore_bytes(all);
    const std::size_t leave = restore.find("\x1b[?1049l");
    // Asserted first because npos is larger than any position: if the leave sequence were absent,
    // every comparison below would pass.
    ASSERT_NE(leave, std::string::npos);
    for (const char* mode : {"\x1b[<u", "\x1b]104\x1b\\", "\x1b]4;15;rgb:ffff/ffff/ffff\x1b\\",
                             "\x1b_Ga=d,d=A,q=2\x1b\\"}) {
        SCOPED_TRACE(mode + 1);
        EXPECT_LT(restore.find(mode), leave);
    }
    // A mode that was not set must not be undone: an extra pop could remove keyboard flags that
    // belong to someone else.
    EXPECT_EQ(restore_bytes({}).find("\x1b[<u"), std::string::npos);
    // The first argument is the state wanted, the second the state now in force, and only the
    // difference is written. Equal states give nothing.
    EXPECT_EQ(mode_bytes(all, all), "");
    // Going from everything to nothing pops the keyboard flags and restores the palette, but does
    // not leave the alternate screen, which is the part of restore_bytes.
    EXPECT_EQ(mode_bytes({}, all), "\x1b[<u" + palette_restore_bytes(all));
}

TEST(AnswerReader, AnswersAreTakenOutOfTheInputInAnyPiecesAndKeysGoOn) {
    // Kitty's answers with keys typed among them: a letter, an arrow (a
    // sequence that answers nothing), a lone Esc, Alt+x.
    const std::string input =
        "a\x1b_Gi=31;OK\x1b\\\x1b[A\x1b[?0u\x1b[6;18;9t\x1b\x1bx\x1bP1$r48:2:1:2:3m\x1b\\"
        "b\x1b]4;1;rgb:cccc/0404/0303\a\x1b[?62;c\x1b[B";
    std::vector<KeyEvent> keys;
    KeyDecoder plain;
    // The same input with the answers cut out by hand, given to a plain KeyDecoder. It yields six
    // keys: a, up, Esc, Alt+x, b and down.
    plain.feed("a\x1b[A\x1b\x1bxb\x1b[B", 0, keys);
    ASSERT_EQ(keys.size(), 6u);
    // Whole, byte by byte, and in twos and sevens, so that the cuts fall at different places
    // inside the sequences, as reads from a terminal may.
    for (const std::size_t piece : {input.size(), std::size_t{1}, std::size_t{2}, std::size_t{7}}) {
        SCOPED_TRACE(piece);
        AnswerReader reader;
        std::vector<KeyEvent> typed;
        for (std::size_t at = 0; at < input.size(); at += piece)
            reader.feed(std::string_view(input).substr(at, piece), 0, typed);
        // Everything was fed at time 0, so this is the moment when the input counts as quiet and
        // anything still held back is settled. It must not add or lose a key.
        reader.expire(KeyDecoder::escape_timeout, typed);
        EXPECT_TRUE(test::same(typed, keys)) << test::describe(typed);
        EXPECT_TRUE(reader.fenced());
        EXPECT_TRUE(reader.answers().kitty_graphics);
        EXPECT_EQ(reader.answers().kitty_keyboard, 0);
        EXPECT_EQ(reader.answers().cell_width, 9);
        EXPECT_TRUE(reader.answers().truecolor);
        // Each four-digit channel is brought down to one byte: cccc, 0404 and 0303 become CC, 04
        // and 03.
        EXPECT_EQ(reader.answers().palette_at_start[1], 0xCC0403u);
    }

    // An answer cut off when the input goes quiet is neither taken nor typed;
    // nor is a string that never ends.
    for (const std::string& cut : {std::string("x\x1b[?6"), "x\x1b_" + std::string(600, 'G')}) {
        AnswerReader reader;
        std::vector<KeyEvent> typed;
        // The x comes before the broken sequence and must survive it, while nothing of the
        // sequence itself, not even the 600 letters, may turn up as typed keys.
        reader.feed(cut, 0, typed);
        reader.expire(KeyDecoder::escape_timeout, typed);
        ASSERT_EQ(typed.size(), 1u);
        EXPECT_EQ(typed[0].character, 'x');
        // No DA1 answer was completed, so the reader must not claim that the answers are finished.
        EXPECT_FALSE(reader.fenced());
    }
}

}  // namespace
}  // namespace kav::terminal
