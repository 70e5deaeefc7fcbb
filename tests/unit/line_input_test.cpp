/*
 * Types scripted keys into the console's line editor and checks the line it returns, the screen
 * cells it leaves and the beeps it makes. Most tests queue all their keys first and then call
 * input_line, which takes them until Enter completes an acceptable answer. Keys that must arrive
 * during editing wait in batches, and the test clock's sleep hook presses one batch each time the
 * console has nothing to do. The same hook stops a line that would never end. Screen, soft keys,
 * beeps and unread keys carry over between calls within one test.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <variant>
#include <vector>

#include "console/console.hpp"
#include "support/machine.hpp"

namespace kav {
namespace {

// A scripted key: a text typed one character per key, or a key without a
// character given by its scan code.
struct Scan {
    std::uint8_t code;
};
using Key = std::variant<std::string, Scan, KeyEvent>;

// Keys that send a character are strings, and keys that send only a scan code are Scan values. The
// editor receives the two in different fields of the event.
const Key enter = std::string("\r");
const Key esc = std::string("\x1b");
const Key backspace = std::string("\b");
const Key tab = std::string("\t");
const Key left = Scan{scan::left};
const Key right = Scan{scan::right};
const Key home = Scan{scan::home};
const Key end = Scan{scan::end};
const Key del = Scan{scan::del};
const Key ins = Scan{scan::insert};
const Key ctrl_left = Scan{scan::ctrl_left};
const Key ctrl_right = Scan{scan::ctrl_right};
const Key ctrl_end = Scan{scan::ctrl_end};
// Takes a capital letter and gives its control code: 'R' is 82, so 82 - 65 + 1 = 18.
Key ctrl(char letter) {
    return std::string(1, static_cast<char>(letter - 'A' + 1));
}
Key fkey(int n) {
    return Scan{static_cast<std::uint8_t>(scan::f1 + n - 1)};
}

class LineInput : public ::testing::Test, protected test::Machine {
  protected:
    // Batches of keys, one pressed at each hand-back of the processor.
    std::deque<std::vector<Key>> later;
    // Both flags stay set once the cursor has been seen, and are updated only when the console
    // sleeps.
    bool cursor_seen = false;
    bool insert_cursor_seen = false;

    void SetUp() override {
        // A minute on the test clock, counted from the start of the test and not from each line.
        const Micros give_up = clock.now() + 60 * micros_per_second;
        clock.on_sleep = [this, give_up](Micros deadline) {
            // The cursor is sampled before new keys go in, so it shows the state the previous
            // batch left.
            cursor_seen = cursor_seen || console.text().cursor_visible();
            insert_cursor_seen = insert_cursor_seen || console.text().insert_cursor();
            if (!later.empty()) {
                // Only one batch per sleep: the console handles these keys and must sleep again
                // before the next batch arrives.
                press(later.front());
                later.pop_front();
                return;
            }
            // A line that never ends would wait forever: stop it instead (at
            // once when the console sleeps until a key that will not come).
            if (clock.now() >= give_up || deadline == no_deadline) console.request_stop();
        };
    }

    void press(const std::vector<Key>& keys) {
        for (const Key& key : keys) {
            if (const auto* text = std::get_if<std::string>(&key)) {
                // A string is one key press per character, so "abc" is three events, each without
                // a scan code.
                for (const char c : *text)
                    console.press_key(KeyEvent{static_cast<std::uint8_t>(c), 0, 0, false});
            } else if (const auto* code = std::get_if<Scan>(&key)) {
                console.press_key(KeyEvent{0, code->code, 0, false});
            } else {
                console.press_key(std::get<KeyEvent>(key));
            }
        }
    }

    // Keys behind the Enter that ends the line stay queued, and the next call reads them.
    // AnswerRules relies on this.
    Bytes answer(const std::vector<Key>& keys, const Bytes& prompt = "") {
        press(keys);
        return console.input_line(prompt);
    }

    // Rows and columns count from 1, while positions in the returned string count from 0: column 5
    // is at index 4.
    std::string row_text(int row) const {
        std::string text;
        for (int column = 1; column <= console.text().width(); ++column)
            text += static_cast<char>(console.text().cell(row, column).character);
        return text;
    }
    std::string row_start(int row, std::size_t length) const {
        return row_text(row).substr(0, length);
    }
};

TEST_F(LineInput, EditingKeys) {
    struct Case {
        const char* name;
        std::vector<Key> keys;
        Bytes expected;
    };
    // Typing overwrites unless insert mode is on. Tab stops lie 8 characters apart: after "ab" a
    // Tab adds 6 blanks, and after 8 letters it adds 8. In "abcdefghij" a Tab from position 1
    // blanks the 7 letters up to position 8 and leaves "ij". Word moves stop at the first letter
    // of a word, so Ctrl+Left in "one two" lands on the second 't'.
    const Case cases[] = {
        {"plain text", {"abc", enter}, "abc"},
        {"overwrite at the cursor", {"abc", left, left, "X", enter}, "aXc"},
        {"insert at the cursor", {"abc", left, left, ins, "XY", enter}, "aXYbc"},
        {"Ctrl+R switches insert", {"abc", home, ctrl('R'), "X", enter}, "Xabc"},
        {"a move ends insert mode", {"abc", ins, left, "X", enter}, "abX"},
        {"Ctrl+] and Ctrl+\\ move", {"abc", "\x1d\x1d", "\x1c", "X", enter}, "abX"},
        {"Left stops at the start", {"ab", left, left, left, "X", enter}, "Xb"},
        {"Right at the end types a blank", {"ab", right, "c", enter}, "ab c"},
        {"Home and End", {"abc", home, "X", end, "Y", enter}, "XbcY"},
        {"Ctrl+K and Ctrl+N", {"abc", ctrl('K'), "X", ctrl('N'), "Y", enter}, "XbcY"},
        {"word right", {"one two three", home, ctrl_right, "X", enter}, "one Xwo three"},
        {"word right skips punctuation", {"a-b", home, ctrl('F'), "X", enter}, "a-X"},
        {"word right past the last word",
         {"one two", home, ctrl_right, ctrl_right, "X", enter},
         "one twoX"},
        {"word left", {"one two", ctrl_left, "X", enter}, "one Xwo"},
        {"Ctrl+B to the start", {"  ab", ctrl('B'), ctrl('B'), "X", enter}, "X ab"},
        {"Ctrl+End erases to the end", {"abcdef", left, left, left, ctrl_end, enter}, "abc"},
        {"Ctrl+E erases to the end", {"abcdef", home, right, ctrl('E'), "Z", enter}, "aZ"},
        {"Esc erases the line", {"abc", esc, "d", enter}, "d"},
        {"Ctrl+U erases the line", {"abc", left, ctrl('U'), "d", enter}, "d"},
        {"Backspace", {"abc", backspace, enter}, "ab"},
        {"Backspace in the middle", {"abc", left, backspace, enter}, "ac"},
        {"Backspace at the start", {"abc", home, backspace, enter}, "bc"},
        {"Backspace on an empty line", {backspace, "a", enter}, "a"},
        {"Backspace keeps insert mode", {"abc", left, ins, backspace, "X", enter}, "aXc"},
        {"Delete", {"abc", home, del, enter}, "bc"},
        {"Delete at the end", {"abc", del, enter}, "abc"},
        {"Tab to the next stop", {"ab", tab, "c", enter}, "ab      c"},
        {"Tab from a stop", {"abcdefgh", tab, "x", enter}, "abcdefgh        x"},
        {"Tab overwrites", {"abcdefghij", home, right, tab, enter}, "a       ij"},
        {"Ctrl+J does nothing", {"a", "\n", "b", enter}, "ab"},
        {"typed control characters", {"\x01\x13\x1a", enter}, "\x01\x13\x1a"},
        {"Enter in the middle takes the whole line", {"abc", home, right, enter}, "abc"},
        {"keys that only beep",
         {"a", Scan{scan::up}, Scan{scan::page_down}, ctrl('G'), "b", enter},
         "ab"},
        {"function key without text", {"a", fkey(3), Scan{scan::f12}, "b", enter}, "ab"},
        {"empty line", {enter}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(answer(c.keys), c.expected) << c.name;
        // An ASSERT because all cases share one console: a key left over here would be typed into
        // the next case's line.
        ASSERT_EQ(console.read_key(), "") << c.name;  // the line took all its keys
    }
}

TEST_F(LineInput, BeepsOnlyForKeysWithoutMeaning) {
    answer({"a", Scan{scan::up}, ctrl('G'), ctrl('L'), Scan{scan::ctrl_home}, fkey(3), del, enter});
    // Six keys lie between "a" and Enter. Four of them beep and two are silent; only the total is
    // compared.
    EXPECT_EQ(output.bells.size(), 4u);
}

TEST_F(LineInput, AnswerRules) {
    struct Case {
        Bytes line;
        bool accepted;
        Bytes expected;
    };
    // Blanks around an answer are dropped, but those inside quotes are kept. A comma outside
    // quotes, or any text after the closing quote, makes the line unacceptable. A quote that is
    // not the first character after the blanks is ordinary text.
    const Case cases[] = {
        {"  5", true, "5"},
        {"5  ", true, "5"},
        {"a b", true, "a b"},
        {"AbC", true, "AbC"},
        {"\"7\"", true, "7"},
        {"  \"7\"  ", true, "7"},
        {"\" a, b \"", true, " a, b "},
        {"\"open", true, "open"},
        {"a\"b", true, "a\"b"},
        {"   ", true, ""},
        {"1,2", false, ""},
        {"1,", false, ""},
        {"\"7\"x", false, ""},
        {"\"7\",", false, ""},
    };
    for (const auto& c : cases) {
        // "next" tells the two outcomes apart. A refused line makes the console ask again, so this
        // same call returns "next". An accepted one leaves it in the queue.
        const Bytes got = answer({c.line, enter, "next", enter});
        if (c.accepted) {
            EXPECT_EQ(got, c.expected) << c.line;
            // Also empties the queue, so the following case starts with no keys waiting.
            EXPECT_EQ(answer({}), "next") << c.line;
        } else {
            EXPECT_EQ(got, "next") << c.line;
        }
    }
}

// Enter moves from row 3 to row 4, which stays empty. The message takes row 5, the repeated
// question row 6, and the second Enter leaves the cursor at the start of row 7.
TEST_F(LineInput, RedoFromStartLeavesAnEmptyRowAndAsksAgain) {
    console.locate(3, 1);
    const Bytes got = answer({"1,2", enter, "3", enter}, "Quanti giocatori (1-4)");
    EXPECT_EQ(got, "3");
    EXPECT_EQ(row_start(3, 28), "Quanti giocatori (1-4)? 1,2 ");
    EXPECT_EQ(row_start(4, 5), "     ");
    EXPECT_EQ(row_start(5, 16), "Redo from start ");
    EXPECT_EQ(row_start(6, 26), "Quanti giocatori (1-4)? 3 ");
    EXPECT_EQ(console.text().row(), 7);
    EXPECT_EQ(console.text().column(), 1);
}

TEST_F(LineInput, PromptFollowsTheQuestionOnTheSameRow) {
    console.locate(10, 5);
    console.print_text("Cavallo", LineEnd::stay);
    answer({"2", enter});
    // Printing began at column 5, hence index 4. The empty prompt still gives "? ", so the eleven
    // cells are 7 for the word, 2 for the mark and its blank, 1 for the answer and 1 blank.
    EXPECT_EQ(row_text(10).substr(4, 11), "Cavallo? 2 ");
}

TEST_F(LineInput, RedrawBlanksTheFreedCells) {
    console.locate(2, 1);
    // The line shrinks from "abcdef" to "cdef" and then to "cde". The three cells that held its
    // old tail must be overwritten with blanks, or they would still show letters.
    answer({"abcdef", home, del, del, end, backspace, enter});
    EXPECT_EQ(row_start(2, 10), "? cde     ");
}

TEST_F(LineInput, InsertedTextMovesTheRestRight) {
    console.locate(2, 1);
    answer({"abc", home, ins, "XY", enter});
    EXPECT_EQ(row_start(2, 8), "? XYabc ");
}

TEST_F(LineInput, ControlCharactersShowAsGlyphs) {
    console.set_soft_key(1, chr(26));
    console.locate(2, 1);
    EXPECT_EQ(answer({fkey(1), "\x01", enter}), "\x1a\x01");
    // The question mark and its blank fill columns 1 and 2, so the typed characters start at
    // column 3. The cells hold the raw codes, and the answer returns the same codes.
    EXPECT_EQ(console.text().cell(2, 3).character, 26);
    EXPECT_EQ(console.text().cell(2, 4).character, 1);
}

TEST_F(LineInput, SoftKeyTextIsTypedIntoTheLine) {
    console.set_soft_key(6, "GOTO 22222");
    EXPECT_EQ(answer({"x", fkey(6), enter}), "xGOTO 22222");
}

TEST_F(LineInput, LineIsLimitedTo255CharactersWithABeep) {
    const std::string full(255, 'x');
    // With 255 characters in the line, 'y', Right and Tab would each make it longer. All three are
    // refused, with one beep each.
    EXPECT_EQ(answer({full, "y", right, tab, enter}), full);
    EXPECT_EQ(output.bells.size(), 3u);
    // Overwriting a full line is still allowed.
    EXPECT_EQ(answer({full, home, "y", ins, "z", enter}), "y" + full.substr(1));
    // The count runs on from the first answer: 'y' replaces an 'x' silently, and only the inserted
    // 'z' adds a beep.
    EXPECT_EQ(output.bells.size(), 4u);
}

// Ten columns remain from column 71, which is room for "? " and 8 letters; the other 12 wrap. Row
// 24 is the last of the scrolling window, so the wrap moves the first part up to row 23, and Enter
// moves everything up once more, to rows 22 and 23.
TEST_F(LineInput, LongLineWrapsAndScrollsAtTheBottomOfTheWindow) {
    console.locate(24, 71);
    const std::string text = "abcdefghijklmnopqrst";  // "? " + 8 fit on row 24
    EXPECT_EQ(answer({text, enter}), text);
    EXPECT_EQ(row_text(22).substr(70), "? abcdefgh");
    EXPECT_EQ(row_start(23, 13), "ijklmnopqrst ");
    EXPECT_EQ(row_start(24, 5), "     ");
    EXPECT_EQ(console.text().row(), 24);
}

TEST_F(LineInput, EnterOnRow24ScrollsTheWindow) {
    console.locate(23, 1);
    console.print_text("above", LineEnd::stay);
    console.locate(24, 1);
    answer({"x", enter});
    // One scroll moves each row up by one: "above" goes from 23 to 22 and the answered line from
    // 24 to 23.
    EXPECT_EQ(row_start(22, 5), "above");
    EXPECT_EQ(row_start(23, 4), "? x ");
    EXPECT_EQ(row_start(24, 4), "    ");
    EXPECT_EQ(console.text().row(), 24);
    EXPECT_EQ(console.text().column(), 1);
}

TEST_F(LineInput, CursorShowsOnlyWhileEditing) {
    // Two batches are needed for the hook to see both cursors: at the first sleep the plain one
    // shows, and at the second, after Ins, the insert one.
    later = {{"a", ins}, {"b", enter}};
    EXPECT_EQ(console.input_line(""), "ab");
    EXPECT_TRUE(cursor_seen);
    EXPECT_TRUE(insert_cursor_seen);
    EXPECT_FALSE(console.text().cursor_visible());
}

TEST_F(LineInput, CtrlCEndsTheProgramWithBreakAfterTheLine) {
    console.locate(5, 1);
    // Home puts the cursor on the 'a' before Ctrl+C, to show that the message goes after the end
    // of the line and does not overwrite it.
    press({"abc", home, "\x03", "more", enter});
    try {
        console.input_line("");
        FAIL() << "input_line returned";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.status, 0);
        EXPECT_EQ(end.message, "*Break*");
    }
    EXPECT_EQ(row_start(5, 13), "? abc*Break* ");
    EXPECT_FALSE(console.text().cursor_visible());
    // The keys behind Ctrl+C are gone.
    clock.on_sleep = nullptr;
    // "more" and Enter were queued behind Ctrl+C, so an empty read proves that they were
    // discarded.
    EXPECT_EQ(console.read_key(), "");
}

TEST_F(LineInput, BreakPressDuringEditingWaitsUntilTheLineIsDone) {
    int runs = 0;
    console.trap_break_key(4, 70, [&] { ++runs; });
    // The break comes between two letters, while the editor is waiting. Unlike read_key,
    // input_line leaves it pending, and the next console operation runs the handler.
    later = {{"a"}, {KeyEvent{0, 70, shift::ctrl, false}}, {"b", enter}};
    EXPECT_EQ(console.input_line(""), "ab");
    EXPECT_EQ(runs, 0);
    console.random_unit();
    EXPECT_EQ(runs, 1);
}

TEST_F(LineInput, CtrlTSwitchesTheKeyLine) {
    console.set_soft_key(1, "LIST");
    console.set_soft_key(2, chr(175));
    answer({ctrl('T'), "x", enter});
    EXPECT_TRUE(console.text().key_line_on());
    // Each label takes 8 columns: the number 1, "LIST" and 3 blanks, then the number 2 and its
    // text.
    EXPECT_EQ(row_start(25, 10), "1LIST   2\xaf");
    console.set_soft_key(1, "RUN");
    // A changed text is redrawn at once while the key line is on, and the blank after "RUN" covers
    // the old 'T'.
    EXPECT_EQ(row_start(25, 5), "1RUN ");
    answer({ctrl('T'), enter});
    EXPECT_FALSE(console.text().key_line_on());
    EXPECT_EQ(row_start(25, 10), std::string(10, ' '));
}

TEST_F(LineInput, LineThatNeverEndsStopsWhenTheHostAsks) {
    press({"abc"});
    EXPECT_THROW(console.input_line(""), ProgramEnd);  // the fixture asks after a minute
    // The cursor must be switched off also when the line is left through an exception.
    EXPECT_FALSE(console.text().cursor_visible());
}

TEST_F(LineInput, DataReader) {
    // The first item ends in blanks on purpose: items come back exactly as given, without the
    // trimming a typed answer gets.
    console.set_data_list({"Furia         ", "Lampo", "A"});
    console.restore_data();
    EXPECT_EQ(console.read_data_item(), "Furia         ");
    EXPECT_EQ(console.read_data_item(), "Lampo");
    EXPECT_EQ(console.read_data_item(), "A");
    try {
        console.read_data_item();
        FAIL() << "read past the end";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.status, 1);
        EXPECT_EQ(end.message, "Illegal function call");
    }
    // Going back to the first item also works after a read past the end has thrown.
    console.restore_data();
    EXPECT_EQ(console.read_data_item(), "Furia         ");
}

}  // namespace
}  // namespace kav
