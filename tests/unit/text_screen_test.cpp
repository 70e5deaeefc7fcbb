#include "console/text_screen.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kav {
namespace {

/// The characters of one row, `count` cells from `column` on.
std::string row_text(const TextScreen& screen, int row, int column = 1, int count = -1) {
    // The default of -1 reads to the right edge, which depends on the screen's current width.
    if (count < 0) count = screen.width() - column + 1;
    std::string text;
    for (int c = column; c < column + count; ++c)
        text += static_cast<char>(screen.cell(row, c).character);
    return text;
}

std::string blanks(int count) {
    return std::string(count, ' ');
}

/// Marks every row with its number, so that scrolling shows where rows went.
void fill_rows(TextScreen& screen) {
    // Row 1 gets 'A', row 24 'X' and row 25 'Y', so a letter found later tells which row it came
    // from.
    for (int row = 1; row <= screen_rows; ++row)
        screen.set_cell(row, 1, static_cast<std::uint8_t>('A' + row - 1));
}

std::pair<int, int> cursor(const TextScreen& screen) {
    return {screen.row(), screen.column()};
}

TEST(TextScreen, AttributeFromTheColours) {
    struct Case {
        int foreground, background;
        std::uint8_t attribute;
    };
    // Foreground 16 and up sets the blink bit 0x80, its low four bits are the colour, and the
    // background gives its low three bits: 15 on 12 is 0x40 + 0x0F = 0x4F, and 31 on 15 is 0x80 +
    // 0x70 + 0x0F = 0xFF.
    const Case cases[] = {
        {7, 0, 0x07},   {26, 4, 0xCA},  // light green, blinking, on red
        {7, 9, 0x17},                   // background 9 shows blue
        {15, 12, 0x4F}, {16, 0, 0x80}, {31, 15, 0xFF},
    };
    TextScreen screen;
    for (const auto& [foreground, background, attribute] : cases) {
        screen.set_colours(foreground, background, 0);
        EXPECT_EQ(screen.attribute(), attribute) << foreground << "," << background;
    }
    screen.set_colours(26, 4, 3);
    screen.write_text("x");
    EXPECT_EQ(screen.cell(1, 1), (Cell{'x', 0xCA}));
}

TEST(TextScreen, FitTestMovesATextThatDoesNotFitToTheNextRow) {
    TextScreen screen;
    screen.move_to(3, 75);
    // Ten characters from column 75 would end in column 84, so the whole text goes to row 4 and
    // nothing is written to row 3.
    screen.write_text("0123456789");
    EXPECT_EQ(row_text(screen, 4, 1, 10), "0123456789");
    EXPECT_EQ(row_text(screen, 3), blanks(80));
    EXPECT_EQ(cursor(screen), std::make_pair(4, 11));

    // Exactly fitting: ends in column 80, the wrap stays pending.
    screen.move_to(6, 71);
    screen.write_text("0123456789");
    EXPECT_EQ(row_text(screen, 6, 71), "0123456789");
    EXPECT_EQ(cursor(screen), std::make_pair(6, 81));
    EXPECT_EQ(row_text(screen, 7), blanks(80));

    // The next character carries out the wrap: one row, not two.
    screen.write_text("ab");
    EXPECT_EQ(row_text(screen, 7, 1, 3), "ab ");
    EXPECT_EQ(cursor(screen), std::make_pair(7, 3));
}

TEST(TextScreen, LongTextWrapsInsideWordsWithoutAnEmptyLine) {
    TextScreen screen;
    std::string text;
    // 199 characters fill two rows of 80 and 39 cells of a third, which leaves 41 blanks.
    for (int i = 0; i < 199; ++i) text += static_cast<char>('a' + i % 26);
    screen.move_to(10, 1);
    screen.write_text(text);
    EXPECT_EQ(row_text(screen, 10), text.substr(0, 80));
    EXPECT_EQ(row_text(screen, 11), text.substr(80, 80));
    EXPECT_EQ(row_text(screen, 12), text.substr(160) + blanks(41));
    screen.newline();
    EXPECT_EQ(cursor(screen), std::make_pair(13, 1));

    // A whole row and a line end advance one row.
    screen.move_to(15, 1);
    screen.write_text(std::string(80, '='));
    // The line end takes the place of the pending wrap; carrying out both would leave row 16 empty
    // and end in row 17.
    screen.newline();
    EXPECT_EQ(cursor(screen), std::make_pair(16, 1));
    EXPECT_EQ(row_text(screen, 16), blanks(80));
}

TEST(TextScreen, RowsAWrapRanOntoAreMarkedAndKeepTheMarkAsTheyScroll) {
    TextScreen screen;
    const auto continued = [&screen](int row) {
        return screen.continued()[static_cast<std::size_t>(row - 1)];
    };
    screen.move_to(10, 1);
    screen.write_text(std::string(199, 'x'));
    EXPECT_FALSE(continued(10));
    EXPECT_TRUE(continued(11));
    EXPECT_TRUE(continued(12));
    // A whole row and a line end: the next row starts afresh.
    screen.move_to(15, 1);
    screen.write_text(std::string(80, '='));
    screen.newline();
    screen.write_text("next");
    EXPECT_FALSE(continued(16));
    // Written again from its first column, a row no longer goes on.
    screen.move_to(12, 1);
    screen.write_text("new");
    EXPECT_FALSE(continued(12));
    // A wrap on the bottom row scrolls: the marks move up with the rows.
    screen.move_to(24, 1);
    screen.write_text(std::string(100, 'y'));
    EXPECT_TRUE(continued(10));
    EXPECT_FALSE(continued(11));
    EXPECT_FALSE(continued(23));
    EXPECT_TRUE(continued(24));
    // Every clear and new width is a new screen, with no marks.
    const std::uint64_t before = screen.screens();
    screen.clear();
    screen.reset(40);
    EXPECT_EQ(screen.screens(), before + 2);
    EXPECT_FALSE(continued(10));
    EXPECT_FALSE(continued(24));
}

TEST(TextScreen, NewlineScrollsOnlyTheTextWindow) {
    // From row 24 and from row 25 alike, one scroll happens and the cursor ends in row 24.
    for (const int start_row : {24, 25}) {
        TextScreen screen;
        fill_rows(screen);
        // Set after the rows are marked, so the attributes tell new cells from old: the row that
        // scrolls in takes the current 0x17, and row 25 keeps 0x07.
        screen.set_colours(7, 1, 0);
        screen.move_to(start_row, 10);
        screen.newline();
        EXPECT_EQ(cursor(screen), std::make_pair(24, 1)) << start_row;
        EXPECT_EQ(screen.cell(1, 1).character, 'B');
        EXPECT_EQ(screen.cell(23, 1).character, 'X');
        EXPECT_EQ(row_text(screen, 24), blanks(80));
        EXPECT_EQ(screen.cell(24, 80).attribute, 0x17);
        EXPECT_EQ(screen.cell(25, 1), (Cell{'Y', 0x07}));
    }

    // Above the bottom nothing moves.
    TextScreen screen;
    fill_rows(screen);
    screen.move_to(23, 5);
    screen.newline();
    EXPECT_EQ(cursor(screen), std::make_pair(24, 1));
    EXPECT_EQ(screen.cell(1, 1).character, 'A');
}

TEST(TextScreen, ControlCodesActInsteadOfShowing) {
    TextScreen screen;
    // 0, 19 and 24 are glyphs; 7 shows nothing; 10 and 13 end the line.
    screen.write_text(std::string("\x00\x13\x18\x07z\ny\rw", 9));
    EXPECT_EQ(row_text(screen, 1, 1, 5), std::string("\x00\x13\x18z ", 5));
    EXPECT_EQ(screen.cell(2, 1).character, 'y');
    EXPECT_EQ(screen.cell(3, 1).character, 'w');

    // 9 writes blanks to the next tab stop.
    screen.move_to(5, 3);
    // Stops are at 9, 17, 25 and so on. From column 3 the x lands in 9; two more tabs go from 10
    // to 17 and on to 25, where the y lands.
    screen.write_text("\tx\t\ty");
    EXPECT_EQ(row_text(screen, 5, 9, 17), "x" + blanks(15) + "y");
    screen.move_to(6, 80);
    // In column 80 a single blank reaches the edge and the wrap stays pending. The next tab starts
    // from column 1 of row 7 and stops at 9.
    screen.write_text("\t");
    EXPECT_EQ(cursor(screen), std::make_pair(6, 81));
    screen.write_text("\t");
    EXPECT_EQ(cursor(screen), std::make_pair(7, 9));

    // 28-31 move the cursor (one code per call, clear of the fit test) and
    // stay inside the text window.
    const auto moves = [&screen](const std::string& codes) {
        for (const char code : codes) screen.write_text(std::string(1, code));
        return cursor(screen);
    };
    screen.move_to(10, 10);
    // Right twice, down, left, up twice: (10,12), (11,12), (11,11), (9,11).
    EXPECT_EQ(moves("\x1c\x1c\x1f\x1d\x1e\x1e"), std::make_pair(9, 11));
    screen.move_to(1, 1);
    EXPECT_EQ(moves("\x1d\x1e"), std::make_pair(1, 1));
    screen.move_to(24, 80);
    EXPECT_EQ(moves("\x1c\x1f"), std::make_pair(24, 80));
    // The zero is the first character written in this test. A scroll would have brought the 'y'
    // from row 2 here.
    EXPECT_EQ(screen.cell(1, 1).character, 0);  // no scroll

    // 11 goes home, 12 clears.
    screen.write_text("\x0bH");
    EXPECT_EQ(screen.cell(1, 1).character, 'H');
    screen.write_text("\x0c");
    EXPECT_EQ(row_text(screen, 1), blanks(80));
    EXPECT_EQ(cursor(screen), std::make_pair(1, 1));
}

TEST(TextScreen, SpacesAreCountedModuloTheWidthAndWrap) {
    struct Case {
        int count;
        int end_column;
    };
    // Zero and negative counts write nothing. 80 is 0 modulo the width and 85 is 5, so the cursor
    // goes from 18 to 18 and 23.
    const Case cases[] = {{44, 62}, {0, 18}, {-3, 18}, {80, 18}, {85, 23}};
    for (const auto& [count, end_column] : cases) {
        TextScreen screen;
        // The row is filled with x so that each blank written, and each cell left alone, can be
        // seen.
        screen.write_text(std::string(80, 'x'));
        screen.move_to(1, 18);
        screen.spaces(count);
        EXPECT_EQ(cursor(screen), std::make_pair(1, end_column)) << count;
        EXPECT_EQ(row_text(screen, 1), std::string(17, 'x') + blanks(end_column - 18) +
                                           std::string(80 - end_column + 1, 'x'))
            << count;
    }

    // Spaces take no fit test: they run on to the next row.
    TextScreen screen;
    screen.write_text(std::string(160, 'x'));
    screen.move_to(1, 78);
    // Three blanks fill columns 78 to 80 and two go to row 2, which ends with the cursor in column
    // 3.
    screen.spaces(5);
    EXPECT_EQ(row_text(screen, 1, 76), "xx   ");
    EXPECT_EQ(row_text(screen, 2, 1, 3), "  x");
    EXPECT_EQ(cursor(screen), std::make_pair(2, 3));
}

TEST(TextScreen, TabToTheLeftEndsTheLineFirst) {
    TextScreen screen;
    screen.write_text(std::string(160, 'x'));
    screen.move_to(1, 30);
    // Row 1 stays as it was, while the first 21 cells of row 2 are overwritten with blanks on the
    // way to column 22.
    screen.tab_to(22);
    EXPECT_EQ(cursor(screen), std::make_pair(2, 22));
    EXPECT_EQ(row_text(screen, 2), blanks(21) + std::string(59, 'x'));
    EXPECT_EQ(row_text(screen, 1), std::string(80, 'x'));

    screen.tab_to(22);  // already there
    EXPECT_EQ(cursor(screen), std::make_pair(2, 22));
    EXPECT_EQ(screen.cell(2, 22).character, 'x');

    struct Case {
        int column;
        int target;
    };
    // Targets below 1 become 1, and larger ones are taken modulo the width: 100 gives 20 and 81
    // gives 1, while 80 stays 80. Starting in column 1 keeps all of them in row 5.
    const Case cases[] = {{0, 1}, {-7, 1}, {100, 20}, {80, 80}, {81, 1}};
    for (const auto& [column, target] : cases) {
        TextScreen fresh;
        fresh.move_to(5, 1);
        fresh.tab_to(column);
        EXPECT_EQ(cursor(fresh), std::make_pair(5, target)) << column;
    }

    // From the pending wrap every target lies to the left.
    TextScreen pending;
    pending.move_to(5, 71);
    pending.write_text("0123456789");
    // The cursor stands at 81, so even column 80 is behind it and the tab ends in row 6.
    pending.tab_to(80);
    EXPECT_EQ(cursor(pending), std::make_pair(6, 80));
}

TEST(TextScreen, ClearingAndTheKeyLine) {
    TextScreen screen;
    fill_rows(screen);
    screen.set_colours(7, 9, 0);
    screen.move_to(12, 40);
    screen.clear();
    EXPECT_EQ(cursor(screen), std::make_pair(1, 1));
    // With the key line off, row 25 is cleared like the others.
    for (const int row : {1, 24, 25}) {
        EXPECT_EQ(screen.cell(row, 1), (Cell{' ', 0x17})) << row;
        EXPECT_EQ(screen.cell(row, 80), (Cell{' ', 0x17})) << row;
    }

    // While the key line shows, row 25 is not cleared.
    screen.set_key_line(true);
    EXPECT_TRUE(screen.key_line_on());
    // Switching the key line on gives row 25 the attribute 0x70, black on white, whatever the
    // current colours are.
    EXPECT_EQ(screen.cell(25, 1).attribute, 0x70);
    // A mark that shows whether the clear below spares row 25.
    screen.set_cell(25, 1, 'K');
    screen.set_colours(7, 2, 0);
    screen.clear();
    EXPECT_EQ(screen.cell(24, 1), (Cell{' ', 0x27}));
    EXPECT_EQ(screen.cell(25, 1).character, 'K');

    // Switching it off blanks row 25 in the current colours; a second time
    // nothing happens.
    screen.set_key_line(false);
    EXPECT_EQ(screen.cell(25, 1), (Cell{' ', 0x27}));
    screen.set_cell(25, 1, 'Z');
    screen.set_key_line(false);
    EXPECT_EQ(screen.cell(25, 1).character, 'Z');
}

TEST(TextScreen, ResetGivesABlankWhiteOnBlackScreen) {
    TextScreen screen;
    screen.set_colours(14, 1, 3);
    screen.write_text("hello");
    // The reset returns the colours to 7 on 0 and homes the cursor but leaves the border at 3.
    screen.reset(40);
    EXPECT_EQ(screen.width(), 40);
    EXPECT_EQ(screen.cells().size(), 25u * 40u);
    EXPECT_EQ(cursor(screen), std::make_pair(1, 1));
    EXPECT_EQ(screen.cell(1, 1), (Cell{' ', 0x07}));
    EXPECT_EQ(screen.attribute(), 0x07);
    EXPECT_EQ(screen.border(), 3);

    // The pending wrap follows the new width: a full row now ends at 41.
    screen.write_text(std::string(40, 'w'));
    EXPECT_EQ(cursor(screen), std::make_pair(1, 41));
    screen.write_text("v");
    EXPECT_EQ(screen.cell(2, 1).character, 'v');
}

TEST(TextScreen, OnlyRealChangesCountAsNewRevisions) {
    TextScreen screen;
    screen.move_to(3, 1);
    screen.write_text("Suono: si");
    auto revision = screen.revision();

    // Drawing the same line again, as the menu does on every pass.
    screen.move_to(3, 1);
    screen.write_text("Suono: si");
    screen.move_to(3, 1);
    // Zero blanks write nothing, and with the cursor hidden its moves do not count either.
    screen.spaces(0);
    EXPECT_EQ(screen.revision(), revision);

    screen.move_to(3, 1);
    screen.write_text("Suono: no");
    EXPECT_GT(screen.revision(), revision);
    revision = screen.revision();

    // A colour change alone shows in the cells written with it.
    screen.set_colours(4, 0, 0);
    EXPECT_EQ(screen.revision(), revision);
    screen.move_to(3, 1);
    // The same character again, but its attribute goes from 0x07 to 0x04, and that makes it a
    // change.
    screen.write_text("S");
    EXPECT_GT(screen.revision(), revision);

    // The cursor position counts only while the cursor is shown.
    revision = screen.revision();
    screen.move_to(10, 10);
    EXPECT_EQ(screen.revision(), revision);
    screen.show_cursor(true, false);
    revision = screen.revision();
    screen.move_to(10, 11);
    EXPECT_GT(screen.revision(), revision);
    revision = screen.revision();
    // Asking for the cursor state already in force is no change.
    screen.show_cursor(true, false);
    EXPECT_EQ(screen.revision(), revision);
}

// Keeps the reported writes in the order they arrive and counts the scrolls, so a test can compare
// both with what it expects.
class Recorder : public TextObserver {
  public:
    std::vector<std::tuple<int, int, std::uint8_t>> written;
    int scrolls = 0;
    void cell_written(int row, int column, std::uint8_t character) override {
        written.emplace_back(row, column, character);
    }
    void rows_scrolled() override { ++scrolls; }
};

TEST(TextScreen, ObserverHearsEveryWriteEvenUnchangedOnes) {
    TextScreen screen;
    // The reset comes before the observer is attached, so its blanking is not recorded.
    screen.reset(40);
    Recorder recorder;
    screen.set_observer(&recorder);

    // A blank over a blank still reaches the observer: it clears the pixels.
    screen.move_to(5, 39);
    // The two characters fill columns 39 and 40 exactly and leave the wrap pending, so the z that
    // follows is reported at row 6, column 1.
    screen.write_text(" \x18");
    screen.write_text("z");
    using Write = std::tuple<int, int, std::uint8_t>;
    EXPECT_EQ(recorder.written, (std::vector<Write>{{5, 39, ' '}, {5, 40, 24}, {6, 1, 'z'}}));

    recorder.written.clear();
    screen.move_to(24, 1);
    screen.newline();
    EXPECT_EQ(recorder.scrolls, 1);
    // A scroll is reported as one event; the blanked bottom row does not arrive as cell writes.
    EXPECT_TRUE(recorder.written.empty());

    screen.clear();
    // Clearing reports all 1000 cells, including the ones that were blank already.
    EXPECT_EQ(recorder.written.size(), 25u * 40u);
    // The recorder is declared after the screen and so destroyed before it; detaching keeps the
    // screen from holding a pointer to a dead object.
    screen.set_observer(nullptr);
}

}  // namespace
}  // namespace kav
