// The picture of the pixel hosts: a console snapshot turned into pixels, checked pixel
// by pixel, and the picture's place in windows of several sizes.
#include "host/common/picture.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "support/snapshots.hpp"

namespace kav::host {

void PrintTo(const Rect& rect, std::ostream* out) {
    *out << "{" << rect.x << ", " << rect.y << ", " << rect.w << ", " << rect.h << "}";
}

namespace {

using namespace pc_rgb;

/// A glyph table with one asymmetric glyph for 'X', so that a mirrored or
/// shifted glyph shows, and a full block for 0xDB.
std::array<Glyph, 256> fixture_glyphs() {
    std::array<Glyph, 256> glyphs{};
    glyphs['X'] = {0x80, 0xC0, 0xA0, 0x90, 0x88, 0x84, 0x82, 0xFF};
    glyphs[0xDB] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    return glyphs;
}

using test::put;
using test::text_snapshot;

Picture render(const Snapshot& snapshot, BlinkPhase phase = {}) {
    Picture picture;
    render_picture(snapshot, phase, fixture_glyphs(), picture);
    return picture;
}

/// Expects the 8 x 8 cell at `row`, `column` to show `glyph` in `ink` on `paper`.
void expect_cell(const Picture& picture, int row, int column, const Glyph& glyph, Rgb ink,
                 Rgb paper) {
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const Rgb want = (glyph[y] & (0x80 >> x)) ? ink : paper;
            ASSERT_EQ(picture.at((column - 1) * 8 + x, (row - 1) * 8 + y), want)
                << "cell " << row << "," << column << " pixel " << x << "," << y;
        }
}

TEST(WindowPicture, TextCellShowsItsGlyphInItsColoursAtBothWidths) {
    for (const int width : {80, 40}) {
        SCOPED_TRACE(width);
        Snapshot snapshot = text_snapshot(width);
        put(snapshot, 3, 5, 'X', 0x1E);       // yellow on blue
        put(snapshot, 25, width, 'X', 0x4A);  // light green on red, bottom right
        put(snapshot, 1, 1, 0xDB, 0x06);      // brown block
        const Picture picture = render(snapshot);
        EXPECT_EQ(picture.width, width * 8);
        EXPECT_EQ(picture.height, 200);
        expect_cell(picture, 3, 5, fixture_glyphs()['X'], yellow, blue);
        expect_cell(picture, 25, width, fixture_glyphs()['X'], light_green, red);
        expect_cell(picture, 1, 1, fixture_glyphs()[0xDB], brown, black);
        expect_cell(picture, 3, 4, Glyph{}, black, black);  // the neighbours stay blank
        expect_cell(picture, 3, 6, Glyph{}, black, black);
    }
}

TEST(WindowPicture, BackgroundUsesOnlyThreeBitsAndTheBlinkBitBlinksTheForeground) {
    Snapshot snapshot = text_snapshot(80);
    put(snapshot, 5, 25, 'X', 0xCA);  // blinking light green on red (bits 4-6 = 4)
    put(snapshot, 6, 25, 'X', 0x4A);  // the same without blinking
    const Glyph x = fixture_glyphs()['X'];

    const Picture on = render(snapshot, {true, true});
    expect_cell(on, 5, 25, x, light_green, red);
    expect_cell(on, 6, 25, x, light_green, red);

    const Picture off = render(snapshot, {false, true});
    expect_cell(off, 5, 25, x, red, red);
    expect_cell(off, 6, 25, x, light_green, red);

    EXPECT_TRUE(blinking_parts(snapshot, fixture_glyphs()).text_on);
    put(snapshot, 5, 25, ' ', 0xCA);  // a blinking blank looks the same in both phases
    EXPECT_FALSE(blinking_parts(snapshot, fixture_glyphs()).text_on);
    put(snapshot, 5, 25, 'X', 0xA2);  // and so does a glyph in the colour of its background
    EXPECT_FALSE(blinking_parts(snapshot, fixture_glyphs()).text_on);
}

TEST(WindowPicture, BlinkPhasesRunAtAboutTwoHertzAndTheCursorTwiceAsFast) {
    int text_changes = 0;
    int cursor_changes = 0;
    BlinkPhase last = blink_phase_at(0);
    EXPECT_TRUE(last.text_on && last.cursor_on);
    for (std::int64_t ms = 1; ms <= 16'000; ++ms) {
        const BlinkPhase now = blink_phase_at(ms * 1000);
        text_changes += now.text_on != last.text_on;
        cursor_changes += now.cursor_on != last.cursor_on;
        last = now;
    }
    // Two changes per cycle: 1.875 Hz gives 60 changes in 16 s.
    EXPECT_NEAR(text_changes, 60, 1);
    EXPECT_NEAR(cursor_changes, 120, 1);

    // The host sleeps until the next change of what is blinking.
    EXPECT_EQ(next_blink_change(0, {true, false}), text_blink_half_period);
    EXPECT_EQ(next_blink_change(0, {true, true}), cursor_blink_half_period);
    EXPECT_EQ(next_blink_change(text_blink_half_period, {true, false}), 2 * text_blink_half_period);
    EXPECT_EQ(next_blink_change(0, {false, false}), INT64_MAX);
}

TEST(WindowPicture, CursorIsTheBottomLineOrTheLowerHalfInTheCellsForeground) {
    struct Case {
        bool insert;
        bool visible;
        bool phase_on;
        int first_row;  // first glyph row painted by the cursor, 8 for none
    };
    const Case cases[] = {
        {false, true, true, 7},
        {true, true, true, 4},  // overwrite, insert
        {false, true, false, 8},
        {true, false, true, 8},  // off phase, not editing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "insert " << c.insert << " visible " << c.visible
                                        << " phase " << c.phase_on);
        Snapshot snapshot = text_snapshot(80);
        put(snapshot, 12, 80, 'X', 0x1E);
        snapshot.cursor_visible = c.visible;
        snapshot.insert_mode = c.insert;
        snapshot.cursor_row = 12;
        snapshot.cursor_column = 80;
        Glyph expected = fixture_glyphs()['X'];
        for (int y = c.first_row; y < 8; ++y) expected[y] = 0xFF;
        expect_cell(render(snapshot, {true, c.phase_on}), 12, 80, expected, yellow, blue);
        const BlinkPhase parts = blinking_parts(snapshot, fixture_glyphs());
        EXPECT_FALSE(parts.text_on);
        EXPECT_EQ(parts.cursor_on, c.visible);
    }
}

TEST(WindowPicture, GraphicsScreenShowsColourNumbersThroughThePalette) {
    Snapshot snapshot = text_snapshot(40);
    snapshot.graphics = true;
    snapshot.palette = {10, 10, 12, 14};  // the race course's colours
    snapshot.border = 10;
    snapshot.pixels.assign(static_cast<std::size_t>(graphics_width) * graphics_height, 0);
    const auto set = [&](int x, int y, std::uint8_t colour) {
        snapshot.pixels[static_cast<std::size_t>(y) * graphics_width + x] = colour;
    };
    set(0, 0, 1);
    set(319, 0, 2);
    set(0, 199, 3);
    set(160, 100, 2);
    put(snapshot, 1, 1, 'X', 0x07);  // the text cells are in the pixels already: not drawn again

    const Picture picture = render(snapshot);
    EXPECT_EQ(picture.width, 320);
    EXPECT_EQ(picture.height, 200);
    EXPECT_EQ(picture.at(0, 0), light_green);
    EXPECT_EQ(picture.at(319, 0), light_red);
    EXPECT_EQ(picture.at(0, 199), yellow);
    EXPECT_EQ(picture.at(160, 100), light_red);
    EXPECT_EQ(picture.at(161, 100), light_green);
    EXPECT_EQ(picture.at(1, 0), light_green);
    EXPECT_EQ(picture.border, light_green);

    snapshot.palette = {1, 3, 5, 7};  // a change of colours changes the whole picture
    const Picture recoloured = render(snapshot);
    EXPECT_EQ(recoloured.at(0, 0), 0x00AAAA);
    EXPECT_EQ(recoloured.at(319, 0), 0xAA00AA);
    EXPECT_EQ(recoloured.at(0, 199), 0xAAAAAA);
    EXPECT_EQ(recoloured.at(100, 100), blue);

    // The line-input cursor on the graphics screen is drawn in colour 3.
    snapshot.cursor_visible = true;
    snapshot.cursor_row = 2;
    snapshot.cursor_column = 3;
    const Picture with_cursor = render(snapshot);
    for (int x = 16; x < 24; ++x) EXPECT_EQ(with_cursor.at(x, 15), 0xAAAAAA);
    EXPECT_EQ(with_cursor.at(16, 14), blue);
}

TEST(WindowPicture, BorderIsTheSnapshotsBorderColour) {
    Snapshot snapshot = text_snapshot(80);
    for (std::uint8_t colour = 0; colour < 16; ++colour) {
        snapshot.border = colour;
        EXPECT_EQ(render(snapshot).border, pc_colours[colour]);
    }
    EXPECT_EQ(pc_colours[6], brown);  // brown, not dark yellow
}

TEST(WindowPicture, ShortSnapshotDrawsBlankInsteadOfReadingPastItsEnd) {
    Snapshot snapshot;
    snapshot.width = 80;
    snapshot.cells.assign(10, Cell{'X', 0x1E});
    snapshot.cursor_visible = true;
    snapshot.cursor_row = 25;
    snapshot.cursor_column = 90;  // past the edge: clamped to the last column
    const Picture picture = render(snapshot);
    expect_cell(picture, 1, 10, fixture_glyphs()['X'], yellow, blue);
    EXPECT_EQ(picture.at(11 * 8, 0), black);
    EXPECT_EQ(picture.at(639, 199), pc_colours[7]);  // cursor in the blank cell's grey
}

TEST(ChangedCells, NeighboursInARowGoOutAsOnePiece) {
    const std::vector<CellAt> cells{{2, 6}, {2, 3}, {0, 1}, {2, 4}, {3, 4}};
    EXPECT_EQ(cell_pieces(cells),
              (std::vector<Rect>{{8, 0, 8, 8}, {24, 16, 16, 8}, {48, 16, 8, 8}, {32, 24, 8, 8}}));
    EXPECT_TRUE(cell_pieces({}).empty());
}

TEST(WindowLayout, PictureIsFourByThreeWholeMultipleCentredInTheBorder) {
    struct Case {
        int window_w, window_h;
        Rect expected;
    };
    const Case cases[] = {
        {720, 540, {40, 30, 640, 480}},      // the first window: one unit and its frame
        {1439, 1079, {399, 299, 640, 480}},  // just short of two units
        {1440, 1080, {80, 60, 1280, 960}},   // two units
        {1920, 1080, {320, 60, 1280, 960}},  // full HD: pillarbox in the border colour
        {720, 1600, {40, 560, 640, 480}},    // tall window: letterbox
        {640, 480, {36, 27, 568, 426}},      // too small for a whole unit: largest 4:3
        {1, 1, {0, 0, 1, 1}},
        {0, 480, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window_w << "x" << c.window_h);
        const Rect rect = picture_rect(c.window_w, c.window_h);
        EXPECT_EQ(rect, c.expected);
        if (rect.w > 1) {
            EXPECT_NEAR(static_cast<double>(rect.w) / rect.h, 4.0 / 3.0, 0.01);
        }
    }
}

TEST(WindowPicture, DrawingTheChangedCellsGivesTheWholePictureOfTheNext) {
    Snapshot base = text_snapshot(80);
    put(base, 2, 3, 'X', 0x8E);  // blinking yellow
    put(base, 2, 4, ' ', 0x8E);  // blinking, but blank in both halves
    put(base, 5, 7, 'X', 0x1A);
    base.cursor_visible = true;
    base.cursor_row = 10;
    base.cursor_column = 20;
    struct Case {
        const char* what;
        void (*change)(Snapshot&);
        BlinkPhase before_phase;
        BlinkPhase after_phase;
        std::size_t cells;  // how many cells are drawn again
    };
    const Case cases[] = {
        {"nothing", [](Snapshot&) {}, {true, true}, {true, true}, 0},
        {"the blink of the characters", [](Snapshot&) {}, {true, true}, {false, true}, 1},
        {"the blink of the cursor", [](Snapshot&) {}, {true, true}, {true, false}, 1},
        {"a character", [](Snapshot& s) { put(s, 5, 7, 0xDB, 0x1A); }, {}, {}, 1},
        {"a colour", [](Snapshot& s) { put(s, 5, 7, 'X', 0x4A); }, {}, {}, 1},
        {"the cursor moved", [](Snapshot& s) { s.cursor_column = 21; }, {}, {}, 2},
        {"the cursor hidden", [](Snapshot& s) { s.cursor_visible = false; }, {}, {}, 1},
        {"the cursor's shape", [](Snapshot& s) { s.insert_mode = true; }, {}, {}, 1},
        {"typed under the cursor", [](Snapshot& s) { put(s, 10, 20, 'X', 0x07); }, {}, {}, 1},
    };
    for (const Case& c : cases) {
        Snapshot after = base;
        c.change(after);
        Picture picture = render(base, c.before_phase);
        const auto cells =
            changed_cells(base, c.before_phase, after, c.after_phase, fixture_glyphs());
        EXPECT_EQ(cells.size(), c.cells) << c.what;
        for (const CellAt& at : cells)
            render_cell(after, c.after_phase, fixture_glyphs(), at, picture);
        EXPECT_EQ(picture.pixels, render(after, c.after_phase).pixels) << c.what;
    }
}

}  // namespace
}  // namespace kav::host
