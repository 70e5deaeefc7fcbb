/*
 * Runs text operations through the console of a test machine and reads the outcome back from the
 * cells, colours and cursor of its text screen. The fixture is built anew for each test, so every
 * test starts with its own machine, and the calls inside a test build on each other. Refused
 * arguments arrive as a thrown ProgramEnd, which one helper checks. The last test compares
 * counters of published screens instead of cells.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "console/console.hpp"
#include "support/machine.hpp"

namespace kav {
namespace {

class TextOps : public ::testing::Test, protected test::Machine {
  protected:
    const TextScreen& text() const { return console.text(); }
    std::string row_text(int row, int column = 1, int count = -1) const {
        // A negative count means up to the right edge: column 77 on 80 columns gives 80 - 77 + 1 =
        // 4 cells.
        if (count < 0) count = text().width() - column + 1;
        std::string result;
        for (int c = column; c < column + count; ++c)
            result += static_cast<char>(text().cell(row, c).character);
        return result;
    }
    // The column can be one past the width: 81 on 80 columns means the row is full and the wrap is
    // still pending.
    std::pair<int, int> cursor() const { return {text().row(), text().column()}; }
};

// Passes only if the operation throws ProgramEnd with status 1 and this message. ADD_FAILURE does
// not throw, so an accepted call is recorded and the caller's remaining cases still run.
void expect_illegal(const std::function<void()>& operation, const char* what) {
    try {
        operation();
        ADD_FAILURE() << what << " was accepted";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.status, 1) << what;
        EXPECT_EQ(end.message, "Illegal function call") << what;
    }
}

TEST_F(TextOps, ArgumentsOutOfRangeEndTheProgram) {
    struct Case {
        const char* what;
        std::function<void(Console&)> operation;
    };
    const Case cases[] = {
        {"colour with no argument", [](Console& c) { c.set_colour(std::nullopt); }},
        {"foreground 32", [](Console& c) { c.set_colour(32); }},
        {"foreground -1", [](Console& c) { c.set_colour(-1); }},
        {"background 16", [](Console& c) { c.set_colour(std::nullopt, 16); }},
        {"border 16", [](Console& c) { c.set_colour(7, 0, 16); }},
        {"row 0", [](Console& c) { c.locate(0, 1); }},
        {"row 26", [](Console& c) { c.locate(26); }},
        {"column 0", [](Console& c) { c.locate(1, 0); }},
        {"column 81", [](Console& c) { c.locate(std::nullopt, 81); }},
        {"width 60", [](Console& c) { c.set_width(60); }},
        {"text mode 2", [](Console& c) { c.set_text_mode(2, 0, 0); }},
        {"page 1", [](Console& c) { c.set_text_mode(0, 0, 1); }},
    };
    for (const Case& c : cases) {
        // Each case gets its own machine, so a program end in one cannot affect the next, nor the
        // fixture's console used below.
        test::Machine fresh;
        expect_illegal([&] { c.operation(fresh.console); }, c.what);
    }

    // The edges themselves are fine.
    console.locate(25, 80);
    console.locate(1, 1);
    // Foreground goes up to 31 because 16 is added for blinking; background and border stop at 15.
    console.set_colour(31, 15, 15);
    console.set_colour(0, 0, 0);
}

TEST_F(TextOps, ColoursApplyToLaterOutputAndClearing) {
    console.locate(2, 1);
    console.print_text("old", LineEnd::stay);
    console.set_colour(26, 4);
    console.print_text("new", LineEnd::stay);
    EXPECT_EQ(text().cell(2, 1).attribute, 0x07);
    // Foreground 26 is 16 + 10: blink bit 0x80, background 4 as 0x40 and colour 10 as 0x0A make
    // 0xCA. The text before it keeps 0x07, since a colour change does not touch written cells.
    EXPECT_EQ(text().cell(2, 4), (Cell{'n', 0xCA}));

    // Omitted arguments keep their values.
    console.set_colour(std::nullopt, 9);
    EXPECT_EQ(text().foreground(), 26);
    console.print_text("x", LineEnd::stay);
    // Only the low three bits of the background reach the cell: 9 gives 1, so 0x80 + 0x10 + 0x0A =
    // 0x9A.
    EXPECT_EQ(text().cell(2, 7).attribute, 0x9A);
    console.set_colour(7, std::nullopt, 5);
    EXPECT_EQ(text().border(), 5);
    // The screen keeps the 9 as it was given; the reduction to 1 happens only in the attribute.
    EXPECT_EQ(text().background(), 9);

    console.clear_screen();
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column)
            ASSERT_EQ(text().cell(row, column), (Cell{' ', 0x17})) << row << "," << column;
    EXPECT_EQ(cursor(), std::make_pair(1, 1));
}

TEST_F(TextOps, LocateKeepsWhatIsOmitted) {
    console.locate(5, 7);
    console.locate(std::nullopt, 30);
    EXPECT_EQ(cursor(), std::make_pair(5, 30));
    console.locate(9);
    EXPECT_EQ(cursor(), std::make_pair(9, 30));
    console.locate(std::nullopt, std::nullopt);
    EXPECT_EQ(cursor(), std::make_pair(9, 30));
}

TEST_F(TextOps, NumbersPrintWithATrailingBlankThatTheFitTestCounts) {
    console.locate(1, 1);
    console.print_number(500, LineEnd::stay);
    console.print_number(-5, LineEnd::stay);
    console.print_number(-0.0f, LineEnd::stay);
    console.print_number(12345678, LineEnd::newline);
    // The pieces are " 500 ", "-5 ", " 0 " and " 1.234568E+07 ", 5 + 3 + 3 + 14 = 25 columns. A
    // blank stands in for the plus sign, negative zero prints as zero, and eight digits are
    // rounded to seven with an exponent.
    EXPECT_EQ(row_text(1, 1, 25), " 500 -5  0  1.234568E+07 ");
    EXPECT_EQ(cursor(), std::make_pair(2, 1));

    // " 500 " needs five columns: it fits from column 76, not from 77.
    console.locate(3, 76);
    console.print_number(500, LineEnd::stay);
    EXPECT_EQ(cursor(), std::make_pair(3, 81));
    console.locate(5, 77);
    // Columns 77 to 81 would be needed, so the whole number moves to row 6 and the end of row 5
    // stays blank.
    console.print_number(500, LineEnd::stay);
    EXPECT_EQ(row_text(6, 1, 5), " 500 ");
    EXPECT_EQ(row_text(5, 77), "    ");

    // The trailing blank belongs to printing, not to the formatted number.
    EXPECT_EQ(console.format_number(500), " 500");
}

TEST_F(TextOps, PrintTextAndTheLineEnd) {
    console.locate(24, 1);
    // The full row leaves the wrap pending and the line end then uses it up, so the screen scrolls
    // once and the text lands in row 23. A second scroll would put it in row 22.
    console.print_text(std::string(80, 'a'));
    EXPECT_EQ(cursor(), std::make_pair(24, 1));
    EXPECT_EQ(row_text(23), std::string(80, 'a'));
    EXPECT_EQ(row_text(24), std::string(80, ' '));

    console.locate(10, 18);
    console.print_spaces(44);
    EXPECT_EQ(cursor(), std::make_pair(10, 62));
    // Column 22 lies left of 62, so the line ends first and the tab counts from the start of row
    // 11.
    console.tab_to(22);
    EXPECT_EQ(cursor(), std::make_pair(11, 22));
    console.newline();
    EXPECT_EQ(cursor(), std::make_pair(12, 1));
}

TEST_F(TextOps, WidthChangesClearOnlyWhenTheyChangeSomething) {
    console.set_colour(14, 1);
    console.locate(3, 3);
    console.print_text("keep", LineEnd::stay);
    // Same mode and same width: neither call may clear, home the cursor or reset the colours.
    console.set_text_mode(0, 0, 0);
    console.set_width(80);
    EXPECT_EQ(row_text(3, 3, 4), "keep");
    EXPECT_EQ(cursor(), std::make_pair(3, 7));
    EXPECT_EQ(text().foreground(), 14);

    console.set_width(40);
    EXPECT_EQ(text().width(), 40);
    EXPECT_EQ(text().cell(3, 3), (Cell{' ', 0x07}));
    EXPECT_EQ(cursor(), std::make_pair(1, 1));
    EXPECT_EQ(text().attribute(), 0x07);
    // The limit follows the current width; column 41 would be accepted on 80 columns.
    expect_illegal([&] { console.locate(1, 41); }, "column 41 on 40 columns");
}

TEST_F(TextOps, LeavingTheGraphicsScreen) {
    console.set_graphics_mode();
    console.clear_screen();
    console.locate(5, 10);
    console.print_text("Pronti ...", LineEnd::stay);
    console.set_width(40);  // the graphics screen already has 40 columns
    EXPECT_TRUE(console.in_graphics_mode());
    EXPECT_EQ(row_text(5, 10, 10), "Pronti ...");

    // Going back to text blanks the screen but keeps the 40 columns.
    console.set_text_mode(0, 0, 0);
    EXPECT_FALSE(console.in_graphics_mode());
    EXPECT_EQ(text().width(), 40);
    EXPECT_EQ(row_text(5), std::string(40, ' '));
    EXPECT_EQ(cursor(), std::make_pair(1, 1));
    console.print_text(std::string(40, 'h'), LineEnd::stay);
    EXPECT_EQ(row_text(1), std::string(40, 'h'));
    EXPECT_EQ(cursor(), std::make_pair(1, 41));

    console.set_width(80);
    EXPECT_EQ(text().width(), 80);
    EXPECT_EQ(row_text(1), std::string(80, ' '));
    EXPECT_EQ(cursor(), std::make_pair(1, 1));

    // set_width leaves the graphics screen too.
    console.set_graphics_mode();
    console.set_width(80);
    EXPECT_FALSE(console.in_graphics_mode());
    EXPECT_EQ(text().width(), 80);
}

TEST_F(TextOps, AnUnchangedScreenIsNotPublishedAgain) {
    const auto redraw = [this] {
        console.locate(3, 1);
        console.print_text("Suono: si", LineEnd::stay);
        console.read_key();  // an empty read publishes and idles
    };
    redraw();
    // Taken after the first pass, which really changes the screen; the hundred passes after it
    // draw the same cells and must not raise either counter.
    const int published = output.screen_changes;
    const auto generation = console.snapshot().generation;
    for (int pass = 0; pass < 100; ++pass) redraw();
    EXPECT_EQ(output.screen_changes, published);
    EXPECT_EQ(console.snapshot().generation, generation);
    EXPECT_EQ(console.snapshot().cell(3, 1).character, 'S');
}

}  // namespace
}  // namespace kav
