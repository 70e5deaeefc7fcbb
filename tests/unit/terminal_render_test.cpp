// The terminal host's picture: the console's snapshot laid out on terminal
// cells, and those cells turned into terminal bytes.
#include <gtest/gtest.h>

#include <string>

#include "console/console.hpp"
#include "host/terminal/drawing/frame.hpp"
#include "host/terminal/drawing/frame_encoder.hpp"
#include "host/terminal/session/terminal_features.hpp"
#include "support/machine.hpp"
#include "support/snapshots.hpp"

namespace kav::terminal {
namespace {

// --- frames to bytes ---------------------------------------------------

Frame blank(int width, int height, std::uint8_t bg = 0) {
    Frame frame;
    frame.width = width;
    frame.height = height;
    frame.cells.assign(static_cast<std::size_t>(width) * height, make_cell(U' ', bg, bg));
    return frame;
}

const std::string sync_on = "\x1b[?2026h";
const std::string sync_off = "\x1b[?2026l";

FrameEncoder encoder_for(ColourMode colours) {
    FrameEncoder encoder({colours, true, true});
    encoder.terminal_reset();
    return encoder;
}

TEST(FrameEncoder, WritesOnlyTheCellsThatChangedAndColoursWhereTheyChange) {
    FrameEncoder encoder = encoder_for(ColourMode::ansi16);
    Frame frame = blank(3, 2);
    frame.at(0, 0) = make_cell(U'A', 7, 1);
    frame.at(1, 0) = make_cell(U'B', 7, 1);
    frame.at(2, 0) = make_cell(U' ', 7, 1);
    frame.at(2, 1) = make_cell(U'C', 14, 0);

    // The first frame whole: one colour change per run, none for a blank's
    // foreground; a new row starts with a cursor move.
    EXPECT_EQ(encoder.encode(frame),
              sync_on + "\x1b[H\x1b[37;44mAB \x1b[2H\x1b[40m  \x1b[93mC" + sync_off);
    // Nothing changed: nothing written at all.
    EXPECT_EQ(encoder.encode(frame), "");

    // One cell: one move, no colours (they are still set).
    frame.at(1, 1) = make_cell(U'D', 14, 0);
    EXPECT_EQ(encoder.encode(frame), sync_on + "\x1b[2;2HD" + sync_off);

    // Two cells of a row with one unchanged between them: a forward step.
    frame.at(0, 0) = make_cell(U'X', 7, 1);
    frame.at(2, 0) = make_cell(U'Y', 7, 1);
    EXPECT_EQ(encoder.encode(frame), sync_on + "\x1b[H\x1b[37;44mX\x1b[CY" + sync_off);

    // After a resize the picture is drawn whole again.
    encoder.invalidate();
    const std::string again = encoder.encode(frame);
    EXPECT_NE(again.find("X"), std::string::npos);
    EXPECT_NE(again.find("D"), std::string::npos);
}

TEST(FrameEncoder, ColoursFollowTheTerminalsColourMode) {
    struct Case {
        ColourMode mode;
        std::uint8_t fg;
        std::uint8_t bg;
        std::string sgr;
    };
    const Case cases[] = {
        {ColourMode::ansi8, 14, 1, "\x1b[1;33;44m"},  // bright through bold
        {ColourMode::ansi8, 6, 4, "\x1b[22;33;41m"},
        {ColourMode::ansi8, 7, 12, "\x1b[22;37;41m"},  // no bright backgrounds
        {ColourMode::ansi16, 14, 1, "\x1b[93;44m"},
        {ColourMode::ansi16, 6, 10, "\x1b[33;102m"},
        {ColourMode::indexed256, 14, 1, "\x1b[38;5;227;48;5;19m"},
        {ColourMode::truecolor, 14, 1, "\x1b[38;2;255;255;85;48;2;0;0;170m"},
        {ColourMode::truecolor, 6, 8, "\x1b[38;2;170;85;0;48;2;85;85;85m"},
    };
    for (const Case& c : cases) {
        FrameEncoder encoder = encoder_for(c.mode);
        Frame frame = blank(1, 1);
        frame.at(0, 0) = make_cell(U'A', c.fg, c.bg);
        EXPECT_EQ(encoder.encode(frame), sync_on + "\x1b[H" + c.sgr + "A" + sync_off)
            << "mode " << static_cast<int>(c.mode) << " fg " << int(c.fg) << " bg " << int(c.bg);
    }

    // The 256-colour entries from the fixed cube and greys, not the themeable 0-15.
    const std::uint8_t nearest[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                                      240, 63, 83, 87, 203, 207, 227, 231};
    for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(nearest_256(pc), nearest[pc]) << "colour " << pc;

    // Without synchronized output the markers are left out.
    FrameEncoder plain({ColourMode::ansi16, true, false});
    plain.terminal_reset();
    Frame frame = blank(1, 1);
    frame.at(0, 0) = make_cell(U'\u2588', 2, 0);  // a full block needs no background
    EXPECT_EQ(plain.encode(frame), "\x1b[H\x1b[32m\xe2\x96\x88");
}

TEST(FrameEncoder, ShowsTheCursorOnlyWhenTheFrameHasOne) {
    FrameEncoder encoder = encoder_for(ColourMode::ansi16);
    Frame frame = blank(2, 1);
    EXPECT_EQ(encoder.encode(frame), sync_on + "\x1b[H\x1b[40m  " + sync_off);

    // Overwrite mode: a blinking underline.
    frame.cursor_visible = true;
    frame.cursor_x = 1;
    EXPECT_EQ(encoder.encode(frame), sync_on + "\x1b[3 q\x1b[1;2H\x1b[?25h" + sync_off);
    // Insert mode: a block.
    frame.cursor_insert = true;
    EXPECT_EQ(encoder.encode(frame), sync_on + "\x1b[1 q" + sync_off);
    // Drawing hides it first and shows it again where it belongs.
    frame.at(0, 0) = make_cell(U'Z', 7, 0);
    EXPECT_EQ(encoder.encode(frame), sync_on + "\x1b[?25l\x1b[H\x1b[37mZ\x1b[?25h" + sync_off);
    frame.cursor_visible = false;
    EXPECT_EQ(encoder.encode(frame), sync_on + "\x1b[?25l" + sync_off);

    // Terminals that do not take DECSCUSR get no shape.
    FrameEncoder linux_console({ColourMode::ansi8, false, true});
    linux_console.terminal_reset();
    frame.cursor_visible = true;
    EXPECT_EQ(linux_console.encode(frame).find(" q"), std::string::npos);
}

TEST(FrameEncoder, TheTerminalsFeaturesComeFromItsNameAndColourVariable) {
    struct Case {
        const char* term;
        const char* colorterm;
        ColourMode colours;
        bool cursor_shape;
        bool multiplexer = false;
    };
    const Case cases[] = {
        {"xterm-256color", "truecolor", ColourMode::truecolor, true},
        {"xterm-256color", "24bit", ColourMode::truecolor, true},
        {"xterm-256color", nullptr, ColourMode::indexed256, true},
        {"xterm-256color", "yes", ColourMode::indexed256, true},
        {"linux", nullptr, ColourMode::ansi8, false},
        {"kav-unknown-terminal", nullptr, ColourMode::ansi16, true},
        {"kav-unknown-256color", nullptr, ColourMode::indexed256, true},
        {nullptr, nullptr, ColourMode::ansi8, true},
        // Inside a multiplexer its own type counts: a COLORTERM inherited
        // from the terminal outside does not (screen shows no 24-bit).
        {"screen", "truecolor", ColourMode::ansi8, true, true},
        {"screen.xterm-256color", "truecolor", ColourMode::indexed256, true, true},
        {"tmux-256color", "24bit", ColourMode::indexed256, true, true},
        {"xterm-256color", "truecolor", ColourMode::indexed256, true, true},
        {"screen.kav-unknown", "truecolor", ColourMode::ansi8, true, true},
        // A type whose entry has 2^24 colours (or the RGB flag) shows them.
        {"xterm-direct", nullptr, ColourMode::truecolor, true},
    };
    for (const Case& c : cases) {
        const TerminalFeatures features = detect_features(c.term, c.colorterm, c.multiplexer);
        EXPECT_EQ(features.colours, c.colours) << (c.term ? c.term : "(no TERM)");
        EXPECT_EQ(features.cursor_shape, c.cursor_shape) << (c.term ? c.term : "(no TERM)");
    }
}

// The way back blanks the game's screen before it leaves it: tmux, resized
// while the game ran, otherwise carries rows of the picture over into the
// normal screen it gives back.
TEST(TerminalSession, TheRestoreBytesBlankTheGamesScreenBeforeLeavingIt) {
    const std::string common_start = "\x18\x1b[?2026l\x1b[0m\x1b[H\x1b[2J";
    const std::string common_end = "\x1b[?7h\x1b[?25h\x1b[?1049l";
    EXPECT_EQ(restore_bytes({ColourMode::indexed256, true, true}),
              common_start + "\x1b[0 q" + common_end);
    EXPECT_EQ(restore_bytes({ColourMode::ansi8, false, true}), common_start + common_end);
}

// --- snapshots to frames -------------------------------------------------

using test::put;
using test::text_snapshot;

TEST(ComposeFrame, TheTextScreenIsCentredInItsBorderWithItsGlyphsAndColours) {
    Snapshot snapshot = text_snapshot(80);
    snapshot.border = 4;
    put(snapshot, 1, 1, 'A', 0x1E);  // yellow on blue
    put(snapshot, 1, 2, 19, 0x07);   // double exclamation mark
    put(snapshot, 1, 3, 0, 0x07);    // code 0: a blank
    put(snapshot, 25, 80, 0xDB, 0x0A);
    put(snapshot, 2, 1, 0xB0, 0x9C);  // a background of 9 shows as 1

    const Frame frame = compose_frame(snapshot, 100, 30, true);
    ASSERT_EQ(frame.width, 100);
    ASSERT_EQ(frame.height, 30);
    // The picture at (10, 2): the margins show the border colour.
    EXPECT_EQ(frame.at(0, 0), make_cell(U' ', 4, 4));
    EXPECT_EQ(frame.at(9, 2), make_cell(U' ', 4, 4));
    EXPECT_EQ(frame.at(10, 2), make_cell(U'A', 14, 1));
    EXPECT_EQ(frame.at(11, 2), make_cell(U'\u203C', 7, 0));
    EXPECT_EQ(frame.at(12, 2), make_cell(U' ', 0, 0));
    EXPECT_EQ(frame.at(89, 26), make_cell(U'\u2588', 10, 10));
    EXPECT_EQ(frame.at(90, 26), make_cell(U' ', 4, 4));
    EXPECT_EQ(frame.at(10, 3), make_cell(U'\u2591', 12, 1));
    EXPECT_TRUE(frame.blinking);  // the shaded block blinks
    EXPECT_FALSE(frame.cursor_visible);

    // The off phase of the blink shows the background only.
    const Frame off = compose_frame(snapshot, 100, 30, false);
    EXPECT_EQ(off.at(10, 3), make_cell(U' ', 1, 1));
    EXPECT_EQ(off.at(10, 2), frame.at(10, 2));

    // A blinking blank changes nothing, so the frame does not blink.
    Snapshot quiet = text_snapshot(80);
    put(quiet, 5, 5, ' ', 0x87);
    EXPECT_FALSE(compose_frame(quiet, 80, 25, true).blinking);
}

TEST(ComposeFrame, FortyColumnsKeepTheirShapeWhereTheTerminalIsWideEnough) {
    Snapshot snapshot = text_snapshot(40);
    put(snapshot, 1, 1, 'A', 0x07);
    put(snapshot, 1, 2, 0xC4, 0x07);  // horizontal line
    put(snapshot, 1, 3, 0xC9, 0x07);  // double corner
    put(snapshot, 1, 4, 0xDD, 0x07);  // left half block
    put(snapshot, 1, 5, 0xDE, 0x07);  // right half block
    put(snapshot, 1, 6, 0xDB, 0x07);
    snapshot.cursor_visible = true;
    snapshot.cursor_row = 3;
    snapshot.cursor_column = 5;

    const Frame wide = compose_frame(snapshot, 80, 25, true);
    EXPECT_EQ(choose_layout(snapshot, 80, 25), Layout::text_doubled);
    const char32_t expected[12] = {U'A',      U' ', U'\u2500', U'\u2500', U'\u2554', U'\u2550',
                                   U'\u2588', U' ', U' ',      U'\u2588', U'\u2588', U'\u2588'};
    for (int x = 0; x < 12; ++x) EXPECT_EQ(wide.at(x, 0).glyph, expected[x]) << "column " << x;
    EXPECT_TRUE(wide.cursor_visible);
    EXPECT_EQ(wide.cursor_x, 8);
    EXPECT_EQ(wide.cursor_y, 2);

    // Narrower than 80: one column each, centred.
    const Frame narrow = compose_frame(snapshot, 60, 25, true);
    EXPECT_EQ(choose_layout(snapshot, 60, 25), Layout::text);
    EXPECT_EQ(narrow.at(10, 0).glyph, U'A');
    EXPECT_EQ(narrow.at(11, 0).glyph, U'\u2500');
    EXPECT_EQ(narrow.cursor_x, 14);
}

TEST(ComposeFrame, ATooSmallTerminalShowsWhatItNeeds) {
    struct Case {
        int width;
        bool graphics;
        int term_width;
        int term_height;
        bool fits;
    };
    const Case cases[] = {
        {80, false, 80, 25, true},  {80, false, 79, 25, false}, {80, false, 120, 24, false},
        {40, false, 40, 25, true},  {40, false, 39, 40, false}, {40, true, 80, 25, true},
        {40, true, 79, 100, false},
    };
    for (const Case& c : cases) {
        Snapshot snapshot = text_snapshot(c.width);
        snapshot.graphics = c.graphics;
        const bool fits = choose_layout(snapshot, c.term_width, c.term_height) != Layout::too_small;
        EXPECT_EQ(fits, c.fits) << c.width << (c.graphics ? " graphics" : " text") << " on "
                                << c.term_width << "x" << c.term_height;
    }

    Snapshot snapshot = text_snapshot(80);
    snapshot.cursor_visible = true;
    const Frame frame = compose_frame(snapshot, 50, 10, true);
    std::u32string all;
    for (const TermCell& cell : frame.cells) all += cell.glyph;
    EXPECT_NE(all.find(U"Terminale troppo piccolo"), std::u32string::npos);
    EXPECT_NE(all.find(U"80 x 25"), std::u32string::npos);
    EXPECT_NE(all.find(U"50 x 10"), std::u32string::npos);
    // The keys typed meanwhile are dropped, and the notice says so.
    EXPECT_NE(all.find(U"i tasti non contano"), std::u32string::npos);
    EXPECT_FALSE(frame.cursor_visible);
}

/// The race course's parts as the console draws them: a distance line in
/// colour 1, the double finish line, a letter of the finish word and a
/// horse-sized patch in colour 2, on the course's colours.
Snapshot course_snapshot() {
    test::Machine machine;
    Console& console = machine.console;
    console.set_graphics_mode();
    console.set_graphics_colours(10, 0);
    console.clear_screen();
    console.draw_line(29, 1, 29, 176, 1);
    console.draw_line(318, 1, 318, 176);
    console.draw_line(313, 1, 313, 176);
    console.locate(9, 40);
    console.print_text("A");
    for (int y = 40; y < 48; ++y) console.draw_line(100, y, 112, y, 2);
    console.pause_pass();  // publishes the picture
    return console.snapshot();
}

TEST(ComposeFrame, TheGraphicsScreenPixelForPixelWithHalfBlocks) {
    const Snapshot snapshot = course_snapshot();
    ASSERT_TRUE(snapshot.graphics);
    EXPECT_EQ(choose_layout(snapshot, 320, 100), Layout::graphics_pixels);
    const Frame frame = compose_frame(snapshot, 330, 110, true);
    const int x0 = 5;
    const int y0 = 5;
    // Pixel row 0 is background, row 1 the finish line: the upper half block
    // in light green on yellow.
    EXPECT_EQ(frame.at(x0 + 318, y0 + 0), make_cell(U'\u2580', 10, 14));
    EXPECT_EQ(frame.at(x0 + 318, y0 + 1), make_cell(U' ', 14, 14));
    EXPECT_EQ(frame.at(x0 + 317, y0 + 1), make_cell(U' ', 10, 10));
    EXPECT_EQ(frame.at(x0 + 100, y0 + 20), make_cell(U' ', 12, 12));
    // The border shows the background colour.
    EXPECT_EQ(frame.at(0, 0), make_cell(U' ', 10, 10));
}

TEST(ComposeFrame, TheGraphicsScreenScaledTellsTheCoursesPartsApart) {
    const Snapshot snapshot = course_snapshot();

    // 80 x 25: each cell 4 x 8 pixels in quadrants of 2 x 4.
    ASSERT_EQ(choose_layout(snapshot, 80, 25), Layout::graphics_quarter);
    const Frame quarter = compose_frame(snapshot, 80, 25, true);
    // The two finish lines, a pixel wide and four apart, stay two lines.
    EXPECT_EQ(quarter.at(78, 1), make_cell(U'\u258C', 14, 10));
    EXPECT_EQ(quarter.at(79, 1), make_cell(U'\u2590', 14, 10));
    // The letter is shown as itself, in the text colour.
    EXPECT_EQ(quarter.at(78, 8), make_cell(U'A', 14, 10));
    EXPECT_EQ(quarter.at(79, 8), make_cell(U' ', 10, 10));
    // The horse in its colour; colour 1 is the background's light green, so
    // the distance line does not show, as on the real screen.
    EXPECT_EQ(quarter.at(25, 5), make_cell(U' ', 12, 12));
    EXPECT_EQ(quarter.at(28, 5).glyph, U'\u258C');
    EXPECT_EQ(quarter.at(7, 1), make_cell(U' ', 10, 10));

    // Up to 320 x 100 the same, centred, so that the letters and digits
    // stay characters that can be read.
    for (const auto& [width, height] : {std::pair{160, 50}, std::pair{319, 99}}) {
        SCOPED_TRACE(width);
        ASSERT_EQ(choose_layout(snapshot, width, height), Layout::graphics_quarter);
        const Frame larger = compose_frame(snapshot, width, height, true);
        const int x0 = (width - 80) / 2;
        const int y0 = (height - 25) / 2;
        EXPECT_EQ(larger.at(x0 + 78, y0 + 8), make_cell(U'A', 14, 10));
        EXPECT_EQ(larger.at(x0 + 78, y0 + 1), make_cell(U'\u258C', 14, 10));
        EXPECT_EQ(larger.at(0, 0), make_cell(U' ', 10, 10));
    }
}

/// The finish as the race leaves it: the finish lines, the lane lines, the
/// word down column 40 and the winner of lane 3 (y 80) at `x` in `shape`.
Snapshot finish_snapshot(float x, const char* shape) {
    test::Machine machine;
    Console& console = machine.console;
    console.set_graphics_mode();
    console.set_graphics_colours(10, 0);
    console.clear_screen();
    console.draw_line(318, 1, 318, 176);
    console.draw_line(313, 1, 313, 176);
    for (const float y : {24.0f, 64.0f, 104.0f, 144.0f}) console.draw_line(1, y, 320, y, 1);
    const std::string word = "ARRIVO";
    for (int row = 9; row <= 14; ++row) {
        console.locate(row, 40);
        console.print_text(word.substr(static_cast<std::size_t>(row - 9), 1));
    }
    console.set_point(x, 80, 1);
    console.draw_path("c2" + std::string(shape));
    console.pause_pass();
    return console.snapshot();
}

TEST(ComposeFrame, TheWinnerShowsOverTheFinishWordInQuadrants) {
    const char* const shapes[] = {"dr3dl3bdl2ud3bdrdbu5bl2l2drl3dbdld2bu5ld",
                                  "dr3dl5ud3bdbrdbllbu5l2drl3blbul2bd2br2dbdbldbrl"};
    for (const char* shape : shapes) {
        for (const float x : {316.0f, 318.0f, 322.0f, 326.0f}) {
            SCOPED_TRACE(std::string(shape) + " at " + std::to_string(x));
            const Snapshot snapshot = finish_snapshot(x, shape);
            const Frame frame = compose_frame(snapshot, 80, 25, true);
            // The second R's row (text row 11, y 80..87) is the horse's. Each
            // of the two cells of the letter (x 312..315, 316..319) that holds
            // pixels of the horse shows them in its colour, light red.
            for (const int column : {78, 79}) {
                int horse = 0;
                for (int y = 80; y < 88; ++y)
                    for (int px = column * 4; px < column * 4 + 4; ++px)
                        horse += snapshot.pixels[static_cast<std::size_t>(y) * 320 + px] == 2;
                if (horse == 0) continue;
                const TermCell cell = frame.at(column, 10);
                const bool shows =
                    cell.glyph == U' ' ? cell.bg == 12 : (cell.fg == 12 || cell.bg == 12);
                EXPECT_TRUE(shows) << "column " << column << ": U+" << std::hex
                                   << static_cast<unsigned>(cell.glyph) << std::dec << " "
                                   << int{cell.fg} << "/" << int{cell.bg};
            }
            // The letters the horse does not touch stay letters.
            EXPECT_EQ(frame.at(78, 9), make_cell(U'R', 14, 10));
            EXPECT_EQ(frame.at(78, 11), make_cell(U'I', 14, 10));
        }
    }
}

}  // namespace
}  // namespace kav::terminal
