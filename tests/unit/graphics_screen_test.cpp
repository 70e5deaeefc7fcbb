/*
 * Checks the four-colour pixel screen at two levels: GraphicsScreen driven directly, then the
 * console operations that round and range-check their arguments before drawing. Many of the tests
 * draw on a fresh screen, gather its non-zero pixels into a set of (x, y) pairs and compare that
 * with an expected set, so a stray pixel fails as surely as a missing one. Pen position, drawing
 * colour and the revision counter are compared separately. Text and pixels share the same area, so
 * the later tests also follow the intact flag of text cells through printing, drawing and
 * scrolling.
 */
#include "console/graphics_screen.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <tuple>
#include <utility>

#include "console/console.hpp"
#include "console/glyphs.hpp"
#include "game/game_state.hpp"
#include "support/machine.hpp"

namespace kav {
namespace {

using PixelSet = std::set<std::pair<int, int>>;

/// Every pixel that is not colour 0.
PixelSet drawn(const GraphicsScreen& screen) {
    // Painting in colour 0 leaves no trace in this set; a test that must notice such a stroke
    // looks at the cell's intact flag or at the revision instead.
    PixelSet set;
    for (int y = 0; y < graphics_height; ++y)
        for (int x = 0; x < graphics_width; ++x)
            if (screen.pixel(x, y) != 0) set.insert({x, y});
    return set;
}

// Separates overlapping shapes by colour. A pixel belongs to whichever was painted last, so a
// figure crossing a line owns the crossing points.
PixelSet with_colour(const GraphicsScreen& screen, int colour) {
    PixelSet set;
    for (int y = 0; y < graphics_height; ++y)
        for (int x = 0; x < graphics_width; ++x)
            if (screen.pixel(x, y) == colour) set.insert({x, y});
    return set;
}

// Braces refuse to narrow an int, hence the casts. Coordinates must fit 16 bits, or the point
// would silently become another one.
PenPoint at(int x, int y) {
    return {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
}

TEST(GraphicsScreen, PointsOffTheScreenOnlyMoveThePen) {
    GraphicsScreen screen;
    // Rows run from 0 to 199, so y = 200 is the nearest row that is out of sight.
    screen.set_point(at(0, 200), 1);
    EXPECT_TRUE(drawn(screen).empty());
    EXPECT_EQ(screen.current_point(), at(0, 200));
    EXPECT_EQ(screen.drawing_colour(), 1);

    // Moves that stay below the screen draw nothing, yet still count.
    ASSERT_TRUE(screen.draw_path("r5d3l2"));
    EXPECT_TRUE(drawn(screen).empty());
    // From (0, 200), r5 leads to (5, 200), d3 to (5, 203) and l2 back to (3, 203).
    EXPECT_EQ(screen.current_point(), at(3, 203));

    // A path that comes back from off the screen draws its visible part.
    screen.set_point(at(-3, 10), 2);
    // The stroke covers x = -3 to 2, of which 0, 1 and 2 are visible.
    ASSERT_TRUE(screen.draw_path("r5"));
    EXPECT_EQ(drawn(screen), (PixelSet{{0, 10}, {1, 10}, {2, 10}}));
}

TEST(GraphicsScreen, LinesIncludeBothEndsAndAreCutAtTheEdges) {
    GraphicsScreen screen;
    // The end lies one past the last column, 319: the pixel is cut off, but the pen must still
    // come to rest at 320.
    screen.draw_line(at(1, 24), at(320, 24), 1);
    PixelSet expected;
    for (int x = 1; x <= 319; ++x) expected.insert({x, 24});
    EXPECT_EQ(drawn(screen), expected);
    EXPECT_EQ(screen.current_point(), at(320, 24));
    EXPECT_EQ(screen.drawing_colour(), 1);

    GraphicsScreen dot;
    dot.draw_line(at(7, 9), at(7, 9), 2);
    EXPECT_EQ(drawn(dot), (PixelSet{{7, 9}}));

    // A line crossing the whole screen from far outside, never wrapped.
    GraphicsScreen across;
    across.draw_line(at(-1000, 100), at(1000, 100), 3);
    // Of 2001 points, one row's width may appear. A coordinate that wrapped into other rows would
    // push the count above that.
    EXPECT_EQ(drawn(across).size(), static_cast<std::size_t>(graphics_width));
    EXPECT_EQ(with_colour(across, 3), drawn(across));
}

TEST(GraphicsScreen, SlantedLinesAreUnbrokenOnePixelPerStep) {
    // Shallow, steep and exactly diagonal lines (27 by 27), one of them also drawn backwards. The
    // last leaves at the right edge.
    const std::pair<PenPoint, PenPoint> lines[] = {
        {at(0, 0), at(10, 3)},  {at(10, 3), at(0, 0)},     {at(5, 5), at(2, 20)},
        {at(30, 2), at(3, 29)}, {at(100, 50), at(90, 51)}, {at(318, 198), at(330, 190)},
    };
    for (const auto& [from, to] : lines) {
        SCOPED_TRACE(testing::Message()
                     << from.x << "," << from.y << " -> " << to.x << "," << to.y);
        GraphicsScreen screen;
        screen.draw_line(from, to, 1);
        const PixelSet pixels = drawn(screen);
        const int dx = std::abs(to.x - from.x);
        const int dy = std::abs(to.y - from.y);
        // Tests the right and bottom limits alone, which is enough while no case ends at a
        // negative coordinate.
        const bool on_screen_end = to.x < graphics_width && to.y < graphics_height;
        EXPECT_TRUE(pixels.count({from.x, from.y}));
        if (on_screen_end) {
            EXPECT_TRUE(pixels.count({to.x, to.y}));
            // Both ends count, hence the extra one: (0, 0) to (10, 3) takes max(10, 3) + 1 = 11
            // pixels.
            EXPECT_EQ(pixels.size(), static_cast<std::size_t>(std::max(dx, dy) + 1));
        }
        // One pixel per column (or row) along the longer axis, each touching
        // the one before.
        std::set<int> major;
        // Two pixels sharing a step of the longer axis would collapse into one entry here and make
        // this set smaller than the pixel set.
        for (const auto& [x, y] : pixels) major.insert(dx >= dy ? x : y);
        EXPECT_EQ(major.size(), pixels.size());
        for (const auto& [x, y] : pixels) {
            // A lone pixel has nothing to touch, so it passes without a search. Otherwise the
            // eight surrounding positions count, corners included.
            bool has_neighbour = pixels.size() == 1;
            for (int ny = y - 1; ny <= y + 1; ++ny)
                for (int nx = x - 1; nx <= x + 1; ++nx)
                    if ((nx != x || ny != y) && pixels.count({nx, ny})) has_neighbour = true;
            EXPECT_TRUE(has_neighbour) << x << "," << y;
        }
    }
}

TEST(GraphicsScreen, TurtlePaths) {
    struct Case {
        const char* path;
        PixelSet pixels;
        PenPoint end;
        int colour;
    };
    // A move paints the pixel it starts from as well as those it reaches: u2l from (10, 40) paints
    // up to (10, 38), then (9, 38), four pixels in all. Even r0 paints its starting pixel. A
    // colour above 3 is limited to 3, not reduced to its low two bits, which would turn c9 into 1.
    const Case cases[] = {
        {"d", {{10, 40}, {10, 41}}, at(10, 41), 2},
        {"bd2r", {{10, 42}, {11, 42}}, at(11, 42), 2},
        {"BD2R", {{10, 42}, {11, 42}}, at(11, 42), 2},
        {" b\td2 \t r ", {{10, 42}, {11, 42}}, at(11, 42), 2},
        {"u2l", {{10, 40}, {10, 39}, {10, 38}, {9, 38}}, at(9, 38), 2},
        {"r0", {{10, 40}}, at(10, 40), 2},
        {"c0", {}, at(10, 40), 0},
        {"c1r1", {{10, 40}, {11, 40}}, at(11, 40), 1},
        {"c9r", {{10, 40}, {11, 40}}, at(11, 40), 3},
        // b waits for the next move, past a colour change, and lasts one move.
        {"bc1rr", {{11, 40}, {12, 40}}, at(12, 40), 1},
        {"bbr", {}, at(11, 40), 2},
        {"b", {}, at(10, 40), 2},
        {"", {}, at(10, 40), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        GraphicsScreen screen;
        // Colour 0 keeps the starting pixel out of the drawn set, so it appears there only if the
        // path itself paints it.
        screen.set_point(at(10, 40), 0);
        // Set in a call of its own, which also shows that the colour carries over from one path to
        // the next.
        ASSERT_TRUE(screen.draw_path("c2"));
        ASSERT_TRUE(screen.draw_path(c.path));
        EXPECT_EQ(drawn(screen), c.pixels);
        EXPECT_EQ(screen.current_point(), c.end);
        EXPECT_EQ(screen.drawing_colour(), c.colour);
    }
}

TEST(GraphicsScreen, MalformedPathsAreRefusedWhole) {
    // Paths such as r5x begin with a valid move, so drawing while still parsing would be caught.
    // The limits are those of 16 bits: r10 from 32760 would reach 32770, above 32767, and u10 from
    // -32760 would reach -32770, below -32768. A blank may stand before a letter, but not between
    // a letter and its number.
    const struct {
        PenPoint from;
        const char* path;
    } cases[] = {
        {at(10, 10), "r5x"},    {at(10, 10), "r5;d"},    {at(10, 10), "5"},
        {at(10, 10), "c"},      {at(10, 10), "cr"},      {at(10, 10), "r-3"},
        {at(10, 10), "r 3"},    {at(10, 10), "r40000"},  {at(10, 10), "e3"},
        {at(32760, 10), "r10"}, {at(10, -32760), "u10"}, {at(10, 10), "c99999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        GraphicsScreen screen;
        screen.set_point(c.from, 0);
        // Taken after the pen is placed, since set_point raises the revision even when the pixel
        // keeps its colour.
        const std::uint64_t before = screen.revision();
        EXPECT_FALSE(screen.draw_path(c.path));
        EXPECT_TRUE(drawn(screen).empty());
        EXPECT_EQ(screen.current_point(), c.from);
        EXPECT_EQ(screen.drawing_colour(), 0);
        EXPECT_EQ(screen.revision(), before);
    }
}

TEST(GraphicsScreen, HorseFiguresAndTheirErasure) {
    const struct {
        const Bytes& figure;
        int left, right, bottom;  // extent relative to the starting point
        PenPoint end;             // relative end point
    } figures[] = {
        {horse_figure_a, -9, 3, 7, at(-9, 3)},
        {horse_figure_b, -10, 3, 6, at(-9, 6)},
    };
    for (const auto& f : figures) {
        SCOPED_TRACE(f.figure);
        const int x = 100, y = 40;
        GraphicsScreen screen;
        // A course line under the figure, which the erasure must break but
        // otherwise leave alone.
        screen.draw_line(at(95, 0), at(95, 100), 1);
        // Recorded before the figure goes on top, because the crossing pixels change colour and
        // their old owner could no longer be told.
        const PixelSet line = drawn(screen);

        // The starting pixel gets colour 1 so that finding it in colour 2 later proves the path
        // repainted it.
        screen.set_point(at(x, y), 1);
        ASSERT_TRUE(screen.draw_path("c2" + f.figure));
        const PixelSet figure = with_colour(screen, 2);
        EXPECT_EQ(figure.size(), 33u);
        int min_x = x, max_x = x, max_y = y;
        for (const auto& [px, py] : figure) {
            EXPECT_GE(py, y);
            min_x = std::min(min_x, px);
            max_x = std::max(max_x, px);
            max_y = std::max(max_y, py);
        }
        EXPECT_EQ(min_x, x + f.left);
        EXPECT_EQ(max_x, x + f.right);
        EXPECT_EQ(max_y, y + f.bottom);
        EXPECT_TRUE(figure.count({x, y})) << "the first move paints over the starting pixel";
        EXPECT_EQ(screen.current_point(), at(x + f.end.x, y + f.end.y));

        screen.set_point(at(x, y), 0);
        // Erasing repeats the same strokes from the same point in colour 0. Starting elsewhere
        // would leave parts of the figure behind.
        ASSERT_TRUE(screen.draw_path("c0" + f.figure));
        PixelSet expected;
        // The line's pixels under the figure are not restored, so what remains is the line with
        // gaps where the figure crossed it.
        for (const auto& p : line)
            if (!figure.count(p)) expected.insert(p);
        EXPECT_EQ(drawn(screen), expected);
    }
}

TEST(GraphicsScreen, TextReplacesItsCellAndDrawingMarksTheCell) {
    GraphicsScreen screen;
    // Text rows and columns count from 1 and cells are 8 pixels square, so row 23, column 4 covers
    // x = 24 to 31 and y = 176 to 183.
    screen.draw_line(at(29, 0), at(29, 199), 1);  // through text column 4
    ASSERT_FALSE(screen.cell_intact(23, 4));

    screen.cell_written(23, 4, 'A');
    const Glyph& glyph = glyph_table()['A'];
    for (int gy = 0; gy < 8; ++gy)
        for (int gx = 0; gx < 8; ++gx)
            EXPECT_EQ(screen.pixel(24 + gx, 176 + gy), (glyph[gy] & (0x80 >> gx)) ? 3 : 0)
                << gx << "," << gy;
    EXPECT_TRUE(screen.cell_intact(23, 4));
    EXPECT_EQ(screen.cell_character(23, 4), 'A');
    // The line stays outside the cell.
    EXPECT_EQ(screen.pixel(29, 175), 1);
    EXPECT_EQ(screen.pixel(29, 184), 1);

    // A blank clears the cell completely; a pixel drawn over it, in any
    // colour, makes it graphics again.
    screen.cell_written(23, 4, ' ');
    for (int gy = 176; gy < 184; ++gy)
        for (int gx = 24; gx < 32; ++gx) EXPECT_EQ(screen.pixel(gx, gy), 0);
    EXPECT_TRUE(screen.cell_intact(23, 4));
    // The cell's bottom right pixel, already 0. Nothing visible changes, yet the cell stops being
    // intact, while its neighbour in column 5 is unaffected.
    screen.set_point(at(31, 183), 0);
    EXPECT_FALSE(screen.cell_intact(23, 4));
    EXPECT_TRUE(screen.cell_intact(23, 5));

    // Writing the same character again into an untouched cell is no change.
    screen.cell_written(1, 1, 'Z');
    const std::uint64_t before = screen.revision();
    screen.cell_written(1, 1, 'Z');
    EXPECT_EQ(screen.revision(), before);
    screen.set_point(at(0, 0), 0);
    EXPECT_GT(screen.revision(), before);
}

TEST(GraphicsScreen, ScrollingMovesTheTextWindowUpOneCellRow) {
    GraphicsScreen screen;
    // Scrolling takes 8 from y in text rows 2 to 24: (6, 8) becomes (6, 0) and (7, 190) becomes
    // (7, 182), while (8, 195) in row 25 stays put.
    screen.set_point(at(5, 3), 1);     // text row 1: scrolled away
    screen.set_point(at(6, 8), 2);     // text row 2 -> row 1
    screen.set_point(at(7, 190), 3);   // text row 24 -> row 23
    screen.set_point(at(8, 195), 1);   // text row 25 stays
    screen.cell_written(2, 3, 'X');    // intact, moves to row 1
    screen.cell_written(24, 10, 'Y');  // intact, moves to row 23
    const std::uint64_t before = screen.revision();

    screen.rows_scrolled();
    EXPECT_GT(screen.revision(), before);
    PixelSet expected{{6, 0}, {7, 182}, {8, 195}};
    for (const auto& [ch, row, column] : {std::tuple{'X', 1, 3}, std::tuple{'Y', 23, 10}}) {
        const Glyph& glyph = glyph_table()[static_cast<std::uint8_t>(ch)];
        for (int gy = 0; gy < 8; ++gy)
            for (int gx = 0; gx < 8; ++gx)
                if (glyph[gy] & (0x80 >> gx))
                    expected.insert({(column - 1) * 8 + gx, (row - 1) * 8 + gy});
    }
    EXPECT_EQ(drawn(screen), expected);
    // The intact flag travels with its cell: this one inherits the mark that the pixel at (6, 8)
    // left on row 2.
    EXPECT_FALSE(screen.cell_intact(1, 1));
    EXPECT_TRUE(screen.cell_intact(1, 3));
    EXPECT_EQ(screen.cell_character(1, 3), 'X');
    EXPECT_FALSE(screen.cell_intact(23, 1));
    EXPECT_TRUE(screen.cell_intact(23, 10));
    EXPECT_EQ(screen.cell_character(23, 10), 'Y');
    // The row that opens up is blank and intact in all 40 columns, even column 1, which held a
    // drawn pixel before the scroll.
    for (int column = 1; column <= 40; ++column) {
        EXPECT_TRUE(screen.cell_intact(24, column));
        EXPECT_EQ(screen.cell_character(24, column), ' ');
    }
    EXPECT_FALSE(screen.cell_intact(25, 2));
}

TEST(GraphicsScreen, PaletteTable) {
    // Entry 0 is the background itself. An even palette number gives 2, 4, 6 and an odd one 3, 5,
    // 7, and a background of 8 or more adds 8 to these three: 10 with palette 0 gives 10, 10, 12,
    // 14. Both 255 and -1 count as odd.
    const struct {
        int background, palette;
        std::array<std::uint8_t, 4> colours;
    } cases[] = {
        {0, 0, {0, 2, 4, 6}},        {7, 2, {7, 2, 4, 6}},  {10, 0, {10, 10, 12, 14}},
        {15, 4, {15, 10, 12, 14}},   {1, 1, {1, 3, 5, 7}},  {8, 1, {8, 11, 13, 15}},
        {12, 255, {12, 11, 13, 15}}, {3, -1, {3, 3, 5, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.background << "/" << c.palette);
        GraphicsScreen screen;
        screen.draw_line(at(0, 0), at(5, 0), 2);
        screen.set_colours(c.background, c.palette);
        EXPECT_EQ(screen.palette(), c.colours);
        EXPECT_EQ(screen.pixel(3, 0), 2) << "pixels keep their colour numbers";
    }
}

// --- the console operations ------------------------------------------

class GraphicsConsole : public testing::Test, protected test::Machine {
  protected:
    /// The status and message of the ProgramEnd that `operation` throws.
    template <typename F>
    static std::pair<int, std::string> ending(F operation) {
        try {
            operation();
        } catch (const ProgramEnd& end) {
            return {end.status, end.message};
        }
        // Differs from any expected ending, so an operation that returns normally fails the
        // comparison.
        return {-1, "no end"};
    }
};

TEST_F(GraphicsConsole, EnteringGraphicsModeStartsAFreshScreen) {
    console.set_graphics_mode();
    console.set_graphics_colours(10, 0);
    console.draw_line(0, 0, 50, 50, 2);
    // Entered again while already in graphics mode: the line, the pen at (50, 50) and colour 2
    // must all give way to the starting state.
    console.set_graphics_mode();
    EXPECT_TRUE(console.in_graphics_mode());
    EXPECT_TRUE(drawn(console.graphics()).empty());
    EXPECT_EQ(console.graphics().current_point(), at(160, 100));
    EXPECT_EQ(console.graphics().drawing_colour(), 3);
    EXPECT_EQ(console.text().width(), 40);
    EXPECT_EQ(console.text().row(), 1);
    EXPECT_EQ(console.text().column(), 1);
}

TEST_F(GraphicsConsole, RealCoordinatesRoundHalvesToEven) {
    // A half goes to the even neighbour: 10.5 to 10, but 11.5 to 12. The value 319.5 becomes 320,
    // just off the screen, so the pen alone shows the result.
    const std::pair<float, int> cases[] = {
        {10.5f, 10}, {11.5f, 12}, {12.5f, 12}, {10.49f, 10},  {10.51f, 11},
        {0.5f, 0},   {-0.5f, 0},  {-1.5f, -2}, {319.5f, 320}, {-32768.0f, -32768},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value);
        console.set_graphics_mode();
        console.set_point(value, 0, 1);
        EXPECT_EQ(console.graphics().current_point().x, expected);
        if (expected >= 0 && expected < graphics_width) {
            EXPECT_EQ(drawn(console.graphics()), (PixelSet{{expected, 0}}));
        }
        // The same value now serves as y, so the rounding is checked on both axes and for lines as
        // well as points.
        console.draw_line(5, 5, 5, value, 1);
        EXPECT_EQ(console.graphics().current_point().y, expected);
    }
}

TEST_F(GraphicsConsole, LineWithoutColourUsesTheForegroundAndPathsKeepTheirColour) {
    console.set_graphics_mode();
    console.draw_line(318, 1, 318, 176);
    EXPECT_EQ(console.graphics().pixel(318, 100), 3);
    console.set_point(10, 40, 1);
    console.draw_path("c2d");
    EXPECT_EQ(console.graphics().pixel(10, 40), 2);
    EXPECT_EQ(console.graphics().pixel(10, 41), 2);
    EXPECT_EQ(console.graphics().drawing_colour(), 2);
}

TEST_F(GraphicsConsole, ArgumentsOutOfRangeAreIllegalFunctionCalls) {
    const std::pair<int, std::string> illegal{1, "Illegal function call"};
    // These arguments are valid in graphics mode; the text screen alone makes the call illegal.
    EXPECT_EQ(ending([&] { console.draw_line(0, 0, 1, 1, 1); }), illegal) << "text screen";
    EXPECT_EQ(ending([&] { console.draw_path("r"); }), illegal) << "text screen";
    console.set_graphics_mode();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(ending([&] { console.draw_line(0, 0, 1, 1, 4); }), illegal);
    EXPECT_EQ(ending([&] { console.draw_line(0, 0, 1, 1, -1); }), illegal);
    EXPECT_EQ(ending([&] { console.draw_line(0, 0, 40000, 1, 1); }), illegal);
    EXPECT_EQ(ending([&] { console.set_point(0, 0, 4); }), illegal);
    EXPECT_EQ(ending([&] { console.set_point(nan, 0, 1); }), illegal);
    // The range applies after rounding: -32768.6 becomes -32769, one below the lowest coordinate.
    EXPECT_EQ(ending([&] { console.set_point(0, -32768.6f, 1); }), illegal);
    EXPECT_EQ(ending([&] { console.set_graphics_colours(16, 0); }), illegal);
    EXPECT_EQ(ending([&] { console.set_graphics_colours(-1, 0); }), illegal);
    EXPECT_EQ(ending([&] { console.draw_path("q"); }), illegal);
    // Refusal comes before any effect: no pixel is set and the pen is still at the centre where
    // entering the mode put it.
    EXPECT_TRUE(drawn(console.graphics()).empty());
    EXPECT_EQ(console.graphics().current_point(), at(160, 100));
}

TEST_F(GraphicsConsole, TextPrintedOverALineBreaksItAndClearingWipesAll) {
    console.set_graphics_mode();
    console.set_graphics_colours(10, 0);
    console.clear_screen();
    // Ends at y = 176, the top pixel row of text row 23, so the line reaches just into the cell
    // that is printed next.
    console.draw_line(29, 1, 29, 176, 1);
    console.locate(23, 2);
    // Starting in column 2, the blank takes column 2, the 1 column 3 and the middle digit column
    // 4, which spans x = 24 to 31.
    console.print_number(100);  // " 100 ": the middle digit over the line
    const GraphicsScreen& screen = console.graphics();
    const Glyph& zero = glyph_table()['0'];
    for (int gy = 0; gy < 8; ++gy)
        for (int gx = 0; gx < 8; ++gx)
            EXPECT_EQ(screen.pixel(24 + gx, 176 + gy), (zero[gy] & (0x80 >> gx)) ? 3 : 0)
                << gx << "," << gy;
    EXPECT_EQ(screen.pixel(29, 175), 1);
    EXPECT_TRUE(screen.cell_intact(23, 4));
    EXPECT_FALSE(screen.cell_intact(22, 4));

    console.clear_screen();
    EXPECT_TRUE(drawn(screen).empty());
    EXPECT_EQ(screen.current_point(), at(160, 100));
    EXPECT_EQ(screen.drawing_colour(), 3);
    EXPECT_EQ(screen.palette()[0], 10) << "clearing keeps the colours";

    // Back on the text screen, printing no longer draws into the pixels.
    console.set_text_mode(0, 0, 0);
    EXPECT_FALSE(console.in_graphics_mode());
    console.print_text("Ha vinto");
    EXPECT_TRUE(drawn(screen).empty());
}

TEST_F(GraphicsConsole, DrawingIsPublishedWithThePalette) {
    console.set_graphics_mode();
    console.set_graphics_colours(10, 0);
    console.draw_line(1, 24, 320, 24, 1);
    console.read_key();  // an empty read publishes the picture
    const Snapshot picture = console.snapshot();
    ASSERT_TRUE(picture.graphics);
    EXPECT_EQ(picture.width, 40);
    EXPECT_EQ(picture.palette, (std::array<std::uint8_t, 4>{10, 10, 12, 14}));
    EXPECT_EQ(picture.border, 10);
    ASSERT_EQ(picture.pixels.size(), static_cast<std::size_t>(graphics_width * graphics_height));
    // Pixels are stored row by row, at y * width + x. The line starts at x = 1 and is cut at 319,
    // so column 0 of the same row stays 0.
    EXPECT_EQ(picture.pixels[24 * graphics_width + 319], 1);
    EXPECT_EQ(picture.pixels[24 * graphics_width + 0], 0);
    // This array counts rows and columns from 0: row 3 covers y = 24 to 31, which the line
    // crosses, while row 2 ends at y = 23, just above it.
    EXPECT_FALSE(picture.text_intact[3 * 40 + 5]);
    EXPECT_TRUE(picture.text_intact[2 * 40 + 5]);
}

}  // namespace
}  // namespace kav
