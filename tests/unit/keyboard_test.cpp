/*
 * Presses key events into a queue and checks what comes back as byte strings: one byte for a
 * character, a zero byte and the scan code for a key without one, and an empty string when nothing
 * waits. Soft keys replace a function key by their text, handed out one character per read. A
 * trapped key combination bypasses the queue and leaves a pending break instead. The first tests
 * use a bare Keyboard, while the BreakService ones go through the console, which runs the break
 * handler during its own operations.
 */
#include "console/keyboard.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "console/console.hpp"
#include "support/machine.hpp"

namespace kav {
namespace {

// The fields are character, scan code, shift flags and extended prefix. These helpers leave the
// last two clear.
KeyEvent char_key(char c) {
    return KeyEvent{static_cast<std::uint8_t>(c), 0, 0, false};
}
KeyEvent scan_key(std::uint8_t code) {
    return KeyEvent{0, code, 0, false};
}
// Holds for F1 to F10, whose scan codes are consecutive: F1 is 59, so F3 gives 61. F11 and F12 are
// pressed by their own constants.
KeyEvent fkey(int n) {
    return scan_key(static_cast<std::uint8_t>(scan::f1 + n - 1));
}
// Built from a list of characters because a string literal starting with a zero byte would convert
// to an empty string.
Bytes two(std::uint8_t code) {
    return Bytes{'\0', static_cast<char>(code)};
}

// Stops at the first empty read, so every press must be made before the call.
std::vector<Bytes> read_all(Keyboard& keyboard) {
    std::vector<Bytes> reads;
    for (Bytes key = keyboard.read(); !key.empty(); key = keyboard.read()) reads.push_back(key);
    return reads;
}

TEST(Keyboard, EmptyQueueReadsEmptyEveryTime) {
    Keyboard keyboard;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(keyboard.read(), "");
    EXPECT_FALSE(keyboard.key_waiting());
}

TEST(Keyboard, ReadsCharactersAndScanCodesInOrderAndDropsUnknownKeys) {
    Keyboard keyboard;
    keyboard.press(char_key('a'));
    keyboard.press(fkey(3));                              // no soft-key text: 0, 61
    keyboard.press(scan_key(0));                          // neither character nor scan code
    keyboard.press(scan_key(scan::scroll_lock));          // a lock key on its own
    keyboard.press(KeyEvent{3, 46, shift::ctrl, false});  // Ctrl+C
    keyboard.press(scan_key(scan::up));
    keyboard.press(scan_key(200));  // outside the PC's extended set
    EXPECT_TRUE(keyboard.key_waiting());
    // Seven presses give four reads. Ctrl+C reads as its character 3, and its scan code 46 does
    // not show.
    EXPECT_EQ(read_all(keyboard), (std::vector<Bytes>{"a", two(61), "\x03", two(scan::up)}));
    EXPECT_FALSE(keyboard.key_waiting());
}

TEST(Keyboard, SoftKeyExpandsOneCharacterPerReadBeforeLaterKeys) {
    Keyboard keyboard;
    keyboard.set_soft_key(2, chr(175));
    keyboard.set_soft_key(6, "GOTO 22222");
    keyboard.press(fkey(6));
    keyboard.press(char_key('x'));
    EXPECT_EQ(keyboard.read(), "G");
    // F2 queues behind 'x', so its text comes after the rest of F6's text and after 'x' rather
    // than in the middle of the expansion.
    keyboard.press(fkey(2));  // arrives while the expansion runs
    std::vector<Bytes> expected{"O", "T", "O", " ", "2", "2", "2", "2", "2", "x", chr(175)};
    EXPECT_EQ(read_all(keyboard), expected);
}

TEST(Keyboard, SoftKeyTextIsCutAndAnEmptyTextRemovesIt) {
    Keyboard keyboard;
    keyboard.set_soft_key(1, "ABCDEFGHIJKLMNOPQRST");
    // Setting counts soft keys from 1, but this getter counts from 0. Of the 20 letters given, 15
    // are kept.
    EXPECT_EQ(keyboard.soft_key(0), "ABCDEFGHIJKLMNO");
    keyboard.press(fkey(1));
    EXPECT_EQ(read_all(keyboard).size(), 15u);

    keyboard.set_soft_key(1, "");
    keyboard.press(fkey(1));
    // With its text removed, F1 reads as an ordinary scan code again.
    EXPECT_EQ(keyboard.read(), two(59));
}

TEST(Keyboard, F11AndF12AreSoftKeys30And31) {
    Keyboard keyboard;
    keyboard.set_soft_key(30, "k");
    keyboard.set_soft_key(31, "l");
    keyboard.press(scan_key(scan::f12));
    keyboard.press(scan_key(scan::f11));
    // F12 is pressed first and read first, so the order is that of the presses, not of the
    // soft-key numbers.
    EXPECT_EQ(read_all(keyboard), (std::vector<Bytes>{"l", "k"}));
}

TEST(Keyboard, DiscardAllEndsTheExpansionToo) {
    Keyboard keyboard;
    keyboard.set_soft_key(6, "GOTO");
    keyboard.press(fkey(6));
    keyboard.press(char_key('x'));
    EXPECT_EQ(keyboard.read(), "G");
    // At this point "OTO" is left of the expansion and 'x' is in the queue. Both must go.
    keyboard.discard_all();
    EXPECT_EQ(keyboard.read(), "");
}

TEST(Keyboard, QueueIsBounded) {
    Keyboard keyboard;
    for (std::size_t i = 0; i < Keyboard::capacity + 100; ++i) keyboard.press(char_key('k'));
    keyboard.press(char_key('z'));  // beyond the capacity: lost
    const auto reads = read_all(keyboard);
    EXPECT_EQ(reads.size(), Keyboard::capacity);
    // A full queue refuses new keys and keeps the old ones. Had it dropped the oldest, the last
    // read would be "z".
    EXPECT_EQ(reads.back(), "k");
}

TEST(Keyboard, KeysFromAnotherThreadArriveWholeAndInOrder) {
    Keyboard keyboard;
    constexpr int count = 3000;
    std::thread input([&] {
        for (int i = 0; i < count; ++i) keyboard.press(char_key(static_cast<char>('a' + i % 26)));
    });
    std::vector<Bytes> reads;
    // Reads while the other thread is still pressing, so an empty read means only that nothing has
    // arrived yet.
    while (reads.size() < count) {
        Bytes key = keyboard.read();
        if (!key.empty()) reads.push_back(key);
    }
    input.join();
    for (int i = 0; i < count; ++i) ASSERT_EQ(reads[i], chr('a' + i % 26)) << i;
}

struct BreakCase {
    const char* name;
    KeyEvent key;
    bool trapped;
};

// Scroll Lock's own state is the one flag left out of the comparison. Any other flag beyond the
// trapped ones, or a missing Ctrl, makes the press an ordinary key.
TEST(Keyboard, BreakRecognitionComparesShiftFlagsExactly) {
    const BreakCase cases[] = {
        {"Ctrl+Scroll Lock", {0, 70, shift::ctrl, false}, true},
        {"with Scroll Lock on", {0, 70, shift::ctrl | shift::scroll_lock, false}, true},
        {"Caps Lock on", {0, 70, shift::ctrl | shift::caps_lock, false}, false},
        {"Num Lock on", {0, 70, shift::ctrl | shift::num_lock, false}, false},
        {"Shift held", {0, 70, shift::ctrl | shift::left_shift | shift::right_shift, false}, false},
        {"Alt held", {0, 70, shift::ctrl | shift::alt, false}, false},
        {"no Ctrl", {0, 70, 0, false}, false},
        {"extended prefix", {0, 70, shift::ctrl, true}, false},
        {"extended flag bit", {0, 70, shift::ctrl | shift::extended, false}, false},
        {"another key", {0, 71, shift::ctrl, false}, false},
    };
    for (const auto& c : cases) {
        // A fresh keyboard for each case, so a break left pending by one cannot pass for the next
        // one's.
        Keyboard keyboard;
        keyboard.trap(shift::ctrl, scan::scroll_lock);
        keyboard.press(c.key);
        EXPECT_EQ(keyboard.break_pending(), c.trapped) << c.name;
    }
}

TEST(Keyboard, TrappedPressNeverEntersTheQueueAndUntrappedOneDoes) {
    Keyboard keyboard;
    const KeyEvent ctrl_home{0, scan::home, shift::ctrl, false};
    keyboard.press(ctrl_home);  // not trapped yet: an ordinary key
    keyboard.trap(shift::ctrl, scan::home);
    keyboard.press(ctrl_home);
    // Taking the break clears it, so the second call finds none. The press made before the trap
    // was set stays in the queue as a key.
    EXPECT_TRUE(keyboard.take_break());
    EXPECT_FALSE(keyboard.take_break());
    EXPECT_EQ(read_all(keyboard), (std::vector<Bytes>{two(scan::home)}));
}

// --- servicing, through the console ------------------------------------

class BreakService : public ::testing::Test, protected test::Machine {
  protected:
    int runs = 0;
    // Handler calls running at this moment; deepest keeps the highest value, and above 1 it would
    // mean the handler was entered again from within itself.
    int depth = 0;
    int deepest = 0;

    // Matches trap_break_key(4, 70, ...): 4 is the Ctrl flag and 70 the scan code of Scroll Lock.
    void press_break() { console.press_key(KeyEvent{0, 70, shift::ctrl, false}); }
};

// A pending break is a flag, not a count, so two presses before servicing merge into one run.
TEST_F(BreakService, TwoPressesBeforeServicingRunTheHandlerOnce) {
    console.trap_break_key(4, 70, [&] { ++runs; });
    press_break();
    press_break();
    EXPECT_EQ(console.read_key(), "");  // the break is not a key for the wait
    EXPECT_EQ(runs, 1);
    // Called for its side effect: like other console operations it services a pending break. The
    // number it returns is not needed.
    console.random_unit();
    EXPECT_EQ(runs, 1);
}

TEST_F(BreakService, PressDuringTheHandlerRunsItOnceMoreAfterItReturns) {
    console.trap_break_key(4, 70, [&] {
        ++runs;
        deepest = std::max(deepest, ++depth);
        if (runs == 1) press_break();
        // The break pressed just above is pending here, yet this call must not service it, because
        // the handler is still running.
        console.random_unit();  // a console operation inside the handler
        --depth;
    });
    press_break();
    console.random_unit();
    EXPECT_EQ(runs, 1);
    console.random_unit();
    EXPECT_EQ(runs, 2);
    console.random_unit();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(deepest, 1);
}

TEST_F(BreakService, HandlerRunsBetweenKeyReadsAndKeysStayQueued) {
    console.trap_break_key(4, 70, [&] { ++runs; });
    console.press_key(KeyEvent{'a', 30, 0, false});
    press_break();
    console.press_key(KeyEvent{'b', 48, 0, false});
    // The break was pressed after 'a', but it is serviced by the time this read returns, without
    // waiting for its place among the keys.
    EXPECT_EQ(console.read_key(), "a");
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(console.read_key(), "b");
}

TEST_F(BreakService, SoftKeyNumbersOutsideTheTableAreIllegal) {
    // The numbers just outside the two valid ranges, 1 to 10 and 30 to 31.
    for (int number : {0, 11, 29, 32}) {
        try {
            console.set_soft_key(number, "x");
            ADD_FAILURE() << number;
        } catch (const ProgramEnd& end) {
            EXPECT_EQ(end.status, 1);
            EXPECT_EQ(end.message, "Illegal function call");
        }
    }
    // A refused number leaves the console usable: soft key 31 still works, through F12.
    console.set_soft_key(31, "x");
    console.press_key(KeyEvent{0, scan::f12, 0, false});
    EXPECT_EQ(console.read_key(), "x");
}

}  // namespace
}  // namespace kav
