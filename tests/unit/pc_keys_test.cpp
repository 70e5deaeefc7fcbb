// The PC keyboard with the US layout: which press each key gives with the
// modifiers and locks, the one table that every host and test takes its
// keys from.
#include "console/pc_keys.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "console/keyboard.hpp"

namespace kav {

// Stands in kav, outside the unnamed namespace, so that argument-dependent lookup finds it for a
// KeyEvent streamed from the nested pc namespace. The int casts make byte-sized fields print as
// numbers instead of raw characters, and std::dec is needed because std::hex sticks to the stream:
// the next event in the same message would otherwise be printed in hex.
std::ostream& operator<<(std::ostream& out, const KeyEvent& key) {
    return out << "{char " << int(key.character) << ", scan " << int(key.scan_code) << ", flags 0x"
               << std::hex << int(key.shift_flags) << std::dec << (key.extended ? ", ext}" : "}");
}

namespace pc {
namespace {

// Short names for the flag bits, joined with | in the tables below. They have to stay constexpr: |
// yields an int, and the braces of a Case accept an int for its uint8_t flags only when it is a
// constant that fits.
constexpr std::uint8_t sh = shift::left_shift;
constexpr std::uint8_t ctrl = shift::ctrl;
constexpr std::uint8_t alt = shift::alt;
constexpr std::uint8_t num = shift::num_lock;
constexpr std::uint8_t caps = shift::caps_lock;
// Extended keys carry this bit in their flags and also set the fourth member of KeyEvent, so their
// rows name both.
constexpr std::uint8_t ext = shift::extended;

// Compares the four fields one by one. The last two matter: Ctrl+Home and keypad 7 with Num Lock
// and Ctrl both give character 0 and scan code 119, and differ only in flags and prefix.
bool same(const KeyEvent& a, const KeyEvent& b) {
    return a.character == b.character && a.scan_code == b.scan_code &&
           a.shift_flags == b.shift_flags && a.extended == b.extended;
}

// Drives press() through a table of key and flags. The flags come back in the event even where
// they cancel out: Caps Lock with Shift gives a small a but keeps both bits. A combination without
// a press has to return an empty optional, not an event of zeros, since character 0 with a scan
// code is a real press.
TEST(PcKeys, EachKeyWithItsModifiersGivesThePcsPress) {
    struct Case {
        const char* name;
        Key key;
        std::uint8_t flags;
        std::optional<KeyEvent> press;  // empty: the combination gives nothing
    };
    // Many codes can be worked out. Ctrl keeps the low five bits of a character: 'a' is 97, so 1,
    // and '[' is 91, so 27; Ctrl+6 and Ctrl+- take them from the shifted '^' and '_', so 30 and
    // 31. The Alt digit row counts from 120 at the 1 key, which puts 0, the tenth, at 129. F1
    // starts at 59 plain, 84 with Shift, 94 with Ctrl and 104 with Alt, so Ctrl+F5 is 94 + 4 = 98,
    // while F11 and F12 have codes of their own from 133 on.
    const Case cases[] = {
        // Typing keys: the character, its case, and the scan code of the key.
        {"a", Key::a, 0, KeyEvent{'a', 30}},
        {"Shift+a", Key::a, sh, KeyEvent{'A', 30, sh}},
        {"either Shift", Key::a, shift::right_shift, KeyEvent{'A', 30, shift::right_shift}},
        {"Caps Lock a", Key::a, caps, KeyEvent{'A', 30, caps}},
        {"Caps Lock Shift+a", Key::a, caps | sh, KeyEvent{'a', 30, caps | sh}},
        {"Caps Lock 1", Key::digit_1, caps, KeyEvent{'1', 2, caps}},
        {"Shift+1", Key::digit_1, sh, KeyEvent{'!', 2, sh}},
        {"0", Key::digit_0, 0, KeyEvent{'0', 11}},
        {"=", Key::equals, 0, KeyEvent{'=', 13}},
        {"Shift+`", Key::grave, sh, KeyEvent{'~', 41, sh}},
        {"\\", Key::backslash, 0, KeyEvent{'\\', 43}},
        {"z", Key::z, 0, KeyEvent{'z', 44}},
        {"Shift+/", Key::slash, sh, KeyEvent{'?', 53, sh}},
        {"space", Key::space, 0, KeyEvent{' ', 57}},
        {"the 102nd key", Key::extra_backslash, 0, KeyEvent{'\\', 86}},
        // Ctrl: the control characters, and nothing for most other keys.
        {"Ctrl+a", Key::a, ctrl, KeyEvent{1, 30, ctrl}},
        {"Ctrl+Shift+z", Key::z, ctrl | sh, KeyEvent{26, 44, ctrl | sh}},
        {"Ctrl+[", Key::left_bracket, ctrl, KeyEvent{27, 26, ctrl}},
        {"Ctrl+\\", Key::backslash, ctrl, KeyEvent{28, 43, ctrl}},
        {"Ctrl+]", Key::right_bracket, ctrl, KeyEvent{29, 27, ctrl}},
        {"Ctrl+6", Key::digit_6, ctrl, KeyEvent{30, 7, ctrl}},
        {"Ctrl+-", Key::minus, ctrl, KeyEvent{31, 12, ctrl}},
        {"Ctrl+2", Key::digit_2, ctrl, KeyEvent{0, 3, ctrl}},
        {"Ctrl+space", Key::space, ctrl, KeyEvent{' ', 57, ctrl}},
        {"Ctrl+5", Key::digit_5, ctrl, std::nullopt},
        {"Ctrl+;", Key::semicolon, ctrl, std::nullopt},
        {"Ctrl+Alt+a", Key::a, ctrl | alt, std::nullopt},
        // Alt: character 0 and the key's code, the digit row 120-131.
        {"Alt+a", Key::a, alt, KeyEvent{0, 30, alt}},
        {"Alt+1", Key::digit_1, alt, KeyEvent{0, 120, alt}},
        {"Alt+0", Key::digit_0, alt, KeyEvent{0, 129, alt}},
        {"Alt+-", Key::minus, alt, KeyEvent{0, 130, alt}},
        {"Alt+=", Key::equals, alt, KeyEvent{0, 131, alt}},
        {"Alt+[", Key::left_bracket, alt, KeyEvent{0, 26, alt}},
        {"Alt+space keeps its blank", Key::space, alt, KeyEvent{' ', 57, alt}},
        // Esc, Backspace, Tab, Enter.
        {"Esc", Key::escape, 0, KeyEvent{27, 1}},
        {"Alt+Esc", Key::escape, alt, KeyEvent{0, 1, alt}},
        {"Backspace", Key::backspace, 0, KeyEvent{8, 14}},
        {"Ctrl+Backspace", Key::backspace, ctrl, KeyEvent{127, 14, ctrl}},
        {"Alt+Backspace", Key::backspace, alt, KeyEvent{0, 14, alt}},
        {"Tab", Key::tab, 0, KeyEvent{9, 15}},
        {"Shift+Tab", Key::tab, sh, KeyEvent{0, 15, sh}},
        {"Ctrl+Tab", Key::tab, ctrl, KeyEvent{0, 148, ctrl}},
        {"Alt+Tab", Key::tab, alt, KeyEvent{0, 165, alt}},
        {"Enter", Key::enter, 0, KeyEvent{13, 28}},
        {"Ctrl+Enter", Key::enter, ctrl, KeyEvent{10, 28, ctrl}},
        {"Alt+Enter", Key::enter, alt, KeyEvent{0, 28, alt}},
        {"keypad Enter", Key::keypad_enter, 0, KeyEvent{13, 28, ext, true}},
        // Function keys: a run of codes for each modifier.
        {"F1", Key::f1, 0, KeyEvent{0, 59}},
        {"F10", Key::f10, 0, KeyEvent{0, 68}},
        {"Shift+F1", Key::f1, sh, KeyEvent{0, 84, sh}},
        {"Ctrl+F5", Key::f5, ctrl, KeyEvent{0, 98, ctrl}},
        {"Alt+F2", Key::f2, alt, KeyEvent{0, 105, alt}},
        {"Ctrl+Alt+F1: Alt first", Key::f1, ctrl | alt, KeyEvent{0, 104, ctrl | alt}},
        {"F11", Key::f11, 0, KeyEvent{0, 133}},
        {"F12", Key::f12, 0, KeyEvent{0, 134}},
        {"Shift+F12", Key::f12, sh, KeyEvent{0, 136, sh}},
        {"Ctrl+F11", Key::f11, ctrl, KeyEvent{0, 137, ctrl}},
        {"Alt+F12", Key::f12, alt, KeyEvent{0, 140, alt}},
        // The cursor block, with the extended-key prefix.
        {"Left", Key::left, 0, KeyEvent{0, 75, ext, true}},
        {"Shift+Left", Key::left, sh, KeyEvent{0, 75, sh | ext, true}},
        {"Ctrl+Left", Key::left, ctrl, KeyEvent{0, 115, ctrl | ext, true}},
        {"Alt+Left", Key::left, alt, KeyEvent{0, 155, alt | ext, true}},
        {"Ctrl+Right", Key::right, ctrl, KeyEvent{0, 116, ctrl | ext, true}},
        {"Up, Ctrl, Alt", Key::up, 0, KeyEvent{0, 72, ext, true}},
        {"Ctrl+Up", Key::up, ctrl, KeyEvent{0, 141, ctrl | ext, true}},
        {"Alt+Down", Key::down, alt, KeyEvent{0, 160, alt | ext, true}},
        {"Ctrl+Home", Key::home, ctrl, KeyEvent{0, 119, ctrl | ext, true}},
        {"Ctrl+End", Key::end, ctrl, KeyEvent{0, 117, ctrl | ext, true}},
        {"Ctrl+Page Up", Key::page_up, ctrl, KeyEvent{0, 132, ctrl | ext, true}},
        {"Ctrl+Page Down", Key::page_down, ctrl, KeyEvent{0, 118, ctrl | ext, true}},
        {"Insert", Key::insert, 0, KeyEvent{0, 82, ext, true}},
        {"Ctrl+Insert", Key::insert, ctrl, KeyEvent{0, 146, ctrl | ext, true}},
        {"Alt+Delete", Key::del, alt, KeyEvent{0, 163, alt | ext, true}},
        // The keypad: digits with Num Lock, else (or with Ctrl or Alt) the
        // cursor keys, without the prefix.
        {"keypad 7", Key::keypad_7, 0, KeyEvent{0, 71}},
        {"keypad 7 with Num Lock", Key::keypad_7, num, KeyEvent{'7', 71, num}},
        {"keypad 7 with Num Lock and Ctrl", Key::keypad_7, num | ctrl,
         KeyEvent{0, 119, num | ctrl}},
        {"keypad 5", Key::keypad_5, 0, KeyEvent{0, 76}},
        {"Ctrl+keypad 5", Key::keypad_5, ctrl, KeyEvent{0, 143, ctrl}},
        {"Alt+keypad 5", Key::keypad_5, alt, std::nullopt},
        {"keypad . with Num Lock", Key::keypad_period, num, KeyEvent{'.', 83, num}},
        {"keypad .", Key::keypad_period, 0, KeyEvent{0, 83}},
        {"keypad +", Key::keypad_plus, 0, KeyEvent{'+', 78}},
        {"keypad /", Key::keypad_divide, num, KeyEvent{'/', 53, num | ext, true}},
        {"Alt+keypad *", Key::keypad_multiply, alt, KeyEvent{0, 55, alt}},
        {"Ctrl+keypad -", Key::keypad_minus, ctrl, std::nullopt},
        // Locks only lock; Ctrl with Scroll Lock or Pause is the break key.
        {"Caps Lock", Key::caps_lock, 0, std::nullopt},
        {"Num Lock", Key::num_lock, ctrl, std::nullopt},
        {"Scroll Lock", Key::scroll_lock, 0, std::nullopt},
        {"Print Screen", Key::print_screen, 0, std::nullopt},
        {"Pause", Key::pause, 0, std::nullopt},
        {"Ctrl+Scroll Lock", Key::scroll_lock, ctrl, KeyEvent{0, 70, ctrl}},
        {"Ctrl+Pause with Num Lock", Key::pause, ctrl | num, KeyEvent{0, 70, ctrl | num}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = press(c.key, c.flags);
        // Has to be an ASSERT and come first: the comparison below dereferences c.press whenever
        // got holds a value, which is valid only once both are known to agree. A mismatch ends the
        // test at this row, and the message shows a default event when press() gave nothing.
        ASSERT_EQ(got.has_value(), c.press.has_value()) << (got ? *got : KeyEvent{});
        if (got) {
            EXPECT_TRUE(same(*got, *c.press)) << *got << " want " << *c.press;
        }
    }
}

TEST(PcKeys, CharactersAndControlCodesFindTheirKeys) {
    // The code is an int so that failure messages show a number; each call casts it back to the
    // byte that typed() and control() are given.
    struct Case {
        int code;
        KeyEvent typed;
    };
    // Every printable ASCII character comes from its key, with Shift where
    // the US layout needs it; other codes have no key of their own.
    const Case typing[] = {
        {'a', {'a', 30}},     {'Q', {'Q', 16, sh}}, {'1', {'1', 2}},      {'@', {'@', 3, sh}},
        {'_', {'_', 12, sh}}, {'"', {'"', 40, sh}}, {'|', {'|', 43, sh}}, {'~', {'~', 41, sh}},
        {' ', {' ', 57}},     {0x8A, {0x8A, 0}},    {0xAF, {0xAF, 0}},    {0x7F, {0x7F, 0}},
    };
    // The last three rows show the fallback: a code without a key of its own still gives an event
    // with that character, but with scan code 0 and no flags.
    for (const Case& c : typing) {
        EXPECT_TRUE(same(typed(static_cast<std::uint8_t>(c.code)), c.typed))
            << c.code << ": " << typed(static_cast<std::uint8_t>(c.code));
    }
    // Covers the 95 printable codes from 32 to 126. It stops before 127, which has no typing key
    // and appears among the control codes below.
    for (int code = 32; code < 127; ++code) {
        const auto stroke = stroke_for(static_cast<std::uint8_t>(code));
        ASSERT_TRUE(stroke.has_value()) << code;
        // Goes back from the code to a press and compares the character, so a wrong Shift state
        // would show up here: '1' and '!' share a key.
        EXPECT_EQ(typed(static_cast<std::uint8_t>(code)).character, code);
    }

    // Where a code has a key of its own, that key is expected without Ctrl: 8, 9, 13 and 27 come
    // from Backspace, Tab, Enter and Esc. Code 10 comes from Ctrl+J, although Ctrl+Enter gives it
    // too. Codes 30 and 31 carry Shift because '^' and '_' are shifted characters in this layout,
    // while press() also gives them for Ctrl alone.
    const Case controls[] = {
        {1, {1, 30, ctrl}},
        {3, {3, 46, ctrl}},
        {8, {8, 14}},
        {9, {9, 15}},
        {10, {10, 36, ctrl}},
        {13, {13, 28}},
        {26, {26, 44, ctrl}},
        {27, {27, 1}},
        {28, {28, 43, ctrl}},
        {29, {29, 27, ctrl}},
        {30, {30, 7, ctrl | sh}},
        {31, {31, 12, ctrl | sh}},
        {127, {127, 14, ctrl}},
    };
    for (const Case& c : controls) {
        EXPECT_TRUE(same(control(static_cast<std::uint8_t>(c.code)), c.typed))
            << c.code << ": " << control(static_cast<std::uint8_t>(c.code));
    }
    // The same event that press() gives for Ctrl+Scroll Lock, and for Ctrl+Pause when no lock is
    // on.
    EXPECT_TRUE(same(ctrl_break, {0, 70, ctrl}));
}

TEST(PcKeys, TheConsoleReadsThePressesAsOnAPc) {
    Keyboard keyboard;
    keyboard.trap(shift::ctrl, scan::scroll_lock);
    // Pause with Ctrl yields scan code 70, the code of Scroll Lock, so it sets off the trap
    // declared for that key. The dereference relies on the combination giving a press, as the
    // table above checks.
    keyboard.press(*press(Key::pause, ctrl));
    // Taking the break also clears it; otherwise the second take_break() would still report this
    // one.
    EXPECT_TRUE(keyboard.take_break());
    keyboard.press(*press(Key::scroll_lock, ctrl | caps));  // a lock on: not the trapped press
    EXPECT_FALSE(keyboard.take_break());

    // Five presses are queued before the first read, so the reads below also check that keys come
    // out in the order they went in.
    keyboard.press(*press(Key::f2));
    keyboard.press(*press(Key::left));
    keyboard.press(*press(Key::a, alt));
    keyboard.press(*press(Key::keypad_7));
    keyboard.press(typed('x'));
    // A key without a character reads as a zero byte and its scan code: '<' is 60 for F2, 'K' 75
    // and 'G' 71. The explicit length 2 is needed because a string built from the bare literal
    // would end at the zero.
    EXPECT_EQ(keyboard.read(), Bytes("\0<", 2));     // F2 without a text
    EXPECT_EQ(keyboard.read(), Bytes("\0K", 2));     // Left
    EXPECT_EQ(keyboard.read(), Bytes("\0\x1e", 2));  // Alt+A
    EXPECT_EQ(keyboard.read(), Bytes("\0G", 2));     // keypad 7 as Home
    EXPECT_EQ(keyboard.read(), "x");
    // The queue is empty now, so neither of the two break presses left a key behind.
    EXPECT_EQ(keyboard.read(), "");
}

}  // namespace
}  // namespace pc
}  // namespace kav
