// The picture of the pixel hosts: a console snapshot turned into pixels, checked pixel
// by pixel, and the picture's place in windows of several sizes.
#include "host/common/picture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <utility>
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

TEST(WindowLayout, PictureIsTheLargestFourByThreeLeavingTheSideFrameWholeStepsWhereNear) {
    constexpr Scaling nearest = Scaling::nearest;
    constexpr Scaling smooth = Scaling::sharp_smooth;
    struct Case {
        int window_w, window_h;
        Placing expected;
    };
    const Case cases[] = {
        {720, 540, {{40, 30, 640, 480}, nearest}},     // one unit and its frame
        {700, 525, {{30, 22, 640, 480}, nearest}},     // within 5% of it: into the frame
        {921, 690, {{51, 38, 818, 613}, smooth}},      // the first window on 1366 x 768
        {1439, 1079, {{79, 59, 1280, 960}, nearest}},  // just short of two units
        {1440, 1080, {{80, 60, 1280, 960}, nearest}},  // two units
        {1920, 969, {{320, 4, 1280, 960}, nearest}},   // a maximised window on 1920 x 1080
        {1920, 1080, {{240, 0, 1440, 1080}, smooth}},  // full screens: the whole height
        {1366, 768, {{171, 0, 1024, 768}, smooth}},    // (two steps would not fit)
        {1280, 720, {{160, 0, 960, 720}, smooth}},
        {720, 1600, {{40, 560, 640, 480}, nearest}},  // tall window: the width decides
        {640, 480, {{36, 27, 568, 426}, smooth}},     // too small for a whole unit
        {1, 1, {{0, 0, 1, 1}, smooth}},
        {0, 480, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window_w << "x" << c.window_h);
        const Placing placing = picture_place(c.window_w, c.window_h);
        EXPECT_EQ(placing.rect, c.expected.rect);
        EXPECT_EQ(placing.scaling, c.expected.scaling);
        const Rect& r = placing.rect;
        if (r.w > 1) {
            EXPECT_NEAR(static_cast<double>(r.w) / r.h, 4.0 / 3.0, 0.01);
        }
        EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= c.window_w && r.y + r.h <= c.window_h);
    }
}

/// How many window pixels each picture pixel covers: pure ones count
/// whole, mixed ones by their share.
std::vector<double> coverage(const std::vector<Tap>& taps, int source) {
    std::vector<double> covered(static_cast<std::size_t>(source), 0.0);
    for (const Tap& tap : taps) {
        covered[static_cast<std::size_t>(tap.from)] += (256 - tap.mix) / 256.0;
        if (tap.mix != 0) covered[static_cast<std::size_t>(tap.from) + 1] += tap.mix / 256.0;
    }
    return covered;
}

TEST(WindowScaling, NearestPixelsDifferByOneSharpSmoothKeepsThemEvenAndSharp) {
    struct Case {
        int source, target;
    };
    // 80 and 40 columns across, 200 rows down, at the places of the layout.
    const Case cases[] = {{640, 640}, {640, 1280}, {640, 818}, {640, 1024}, {640, 960}, {320, 1024},
                          {200, 480}, {200, 613},  {200, 768}, {200, 1080}, {640, 568}, {640, 700}};
    std::vector<Tap> taps;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source << " to " << c.target);
        const double ratio = static_cast<double>(c.target) / c.source;
        scale_taps(c.source, c.target, Scaling::nearest, taps);
        ASSERT_EQ(taps.size(), static_cast<std::size_t>(c.target));
        for (const double covered : coverage(taps, c.source)) {
            EXPECT_EQ(covered, std::floor(covered));
            EXPECT_LE(std::abs(covered - ratio), 1.0);
        }
        const std::vector<Tap> nearest = taps;
        scale_taps(c.source, c.target, Scaling::sharp_smooth, taps);
        ASSERT_EQ(taps.size(), static_cast<std::size_t>(c.target));
        if (c.target % c.source == 0) {
            EXPECT_EQ(taps, nearest);  // a whole step: nothing mixed
        }
        // Each picture pixel covers its share within 0.3 of a window pixel
        // (the worst is just above one to one), where the nearest pixel is
        // off by 0.5 to 0.94 in each of these cases.
        const std::vector<double> covered = coverage(taps, c.source);
        for (std::size_t i = 1; i + 1 < covered.size(); ++i) EXPECT_NEAR(covered[i], ratio, 0.3);
        // In order, each mix between neighbours, and at most one mixed
        // window pixel at each edge between two: edges stay sharp.
        for (std::size_t d = 0; d < taps.size(); ++d) {
            EXPECT_TRUE(taps[d].mix >= 0 && taps[d].mix < 256);
            EXPECT_LT(taps[d].from + (taps[d].mix != 0 ? 1 : 0), c.source);
            if (d == 0) continue;
            EXPECT_GE(taps[d].from, taps[d - 1].from);
            if (taps[d].mix != 0 && taps[d - 1].mix != 0) {
                EXPECT_NE(taps[d].from, taps[d - 1].from) << d;
            }
        }
    }
    // A mix of a colour with itself is that colour: flat areas stay flat.
    for (const Rgb colour : pc_colours) EXPECT_EQ(mix_colours(colour, colour, 100), colour);
    EXPECT_EQ(mix_colours(0x000000, 0xFFFF00, 128), 0x7F7F00U);
}

TEST(WindowScaling, WhatAChangedRangeReachesHoldsEveryPixelThatTakesFromIt) {
    std::vector<Tap> taps;
    for (const Scaling scaling : {Scaling::nearest, Scaling::sharp_smooth}) {
        for (const auto& [source, target] :
             {std::pair{640, 818}, {640, 1024}, {200, 613}, {200, 480}, {320, 1440}, {640, 568}}) {
            scale_taps(source, target, scaling, taps);
            for (const auto& [from, to] :
                 {std::pair{0, 8}, {8, 16}, {37, 38}, {source - 8, source}}) {
                SCOPED_TRACE(testing::Message()
                             << source << " to " << target << ", [" << from << ", " << to << ")");
                const Span span = reach(from, to, source, target, scaling);
                int first = target;
                int last = 0;
                for (int d = 0; d < target; ++d) {
                    const Tap tap = taps[static_cast<std::size_t>(d)];
                    const int top = tap.from + (tap.mix != 0 ? 1 : 0);
                    if (top < from || tap.from >= to) continue;
                    first = std::min(first, d);
                    last = d + 1;
                }
                EXPECT_LE(span.first, first);
                EXPECT_GE(span.last, last);
                // And hardly more: a window pixel either side at most.
                EXPECT_GE(span.first, first - 1);
                EXPECT_LE(span.last, last + 1);
            }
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
