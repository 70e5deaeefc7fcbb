// SDL key events in, PC key presses (character, scan code, shift flags) out.
#include <gtest/gtest.h>

#include <ostream>

#include "host/sdl/key_mapping.hpp"
#include "support/key_events.hpp"

namespace kav {
namespace window {
namespace {

// Feeds hand-built SDL keysyms to a KeyMapper and compares the KeyEvents that come back. A key
// whose press is settled by the key alone comes out of key_down; a printable key is held until
// text_input brings its character, and flush settles what is still held once the events are all
// in. The table tests build a new mapper for each row, while the test of text without a key runs
// one mapper through a fixed sequence. Expected events list the character, the scan code, the
// shift flags and a bool that is true for keys such as the arrows and the keypad Enter.
SDL_Keysym keysym(SDL_Scancode scancode, SDL_Keycode sym, std::uint16_t mod = KMOD_NONE) {
    return SDL_Keysym{scancode, sym, mod, 0};
}

// Either Shift key sets both bits: the last test expects 0x03 for KMOD_LSHIFT alone and for
// KMOD_RSHIFT alone, so a row with one Shift held still expects the pair.
constexpr std::uint8_t shift_bits = shift::left_shift | shift::right_shift;

TEST(WindowKeys, KeysWithoutTextMakeTheirPressAtOnce) {
    struct Case {
        const char* name;
        SDL_Keysym key;
        KeyEvent expected;
    };
    // The character follows the key's symbol and the scan code its position: AZERTY Ctrl+A gives 1
    // as Ctrl+A does, but scan code 16 instead of 30. Modifiers can change the scan code too: F1
    // is 59 and Shift+F1 is 84, Left is 75 and Ctrl+Left is 115. Keypad 7 without Num Lock shares
    // 71 with Home, and only the 0x80 flag and the bool tell them apart.
    const Case cases[] = {
        {"Enter", keysym(SDL_SCANCODE_RETURN, SDLK_RETURN), {13, 28, 0, false}},
        {"keypad Enter", keysym(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER), {13, 28, 0x80, true}},
        {"Ctrl+Enter", keysym(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LCTRL), {10, 28, 0x04, false}},
        {"Esc", keysym(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE), {27, 1, 0, false}},
        {"Backspace", keysym(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE), {8, 14, 0, false}},
        {"Tab", keysym(SDL_SCANCODE_TAB, SDLK_TAB), {9, 15, 0, false}},
        {"Shift+Tab", keysym(SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT), {0, 15, shift_bits, false}},
        {"F1", keysym(SDL_SCANCODE_F1, SDLK_F1), {0, 59, 0, false}},
        {"F10", keysym(SDL_SCANCODE_F10, SDLK_F10), {0, 68, 0, false}},
        {"F11", keysym(SDL_SCANCODE_F11, SDLK_F11), {0, 133, 0, false}},
        {"F12", keysym(SDL_SCANCODE_F12, SDLK_F12), {0, 134, 0, false}},
        {"Shift+F1", keysym(SDL_SCANCODE_F1, SDLK_F1, KMOD_RSHIFT), {0, 84, shift_bits, false}},
        {"Ctrl+F10", keysym(SDL_SCANCODE_F10, SDLK_F10, KMOD_RCTRL), {0, 103, 0x04, false}},
        {"Alt+F2", keysym(SDL_SCANCODE_F2, SDLK_F2, KMOD_LALT), {0, 105, 0x08, false}},
        {"Alt+F12", keysym(SDL_SCANCODE_F12, SDLK_F12, KMOD_LALT), {0, 140, 0x08, false}},
        {"Ctrl+A", keysym(SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL), {1, 30, 0x04, false}},
        {"Ctrl+C", keysym(SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL), {3, 46, 0x04, false}},
        {"Ctrl+Shift+Z",
         keysym(SDL_SCANCODE_Z, SDLK_z, KMOD_LCTRL | KMOD_LSHIFT),
         {26, 44, 0x07, false}},
        {"Ctrl+]",
         keysym(SDL_SCANCODE_RIGHTBRACKET, SDLK_RIGHTBRACKET, KMOD_LCTRL),
         {29, 27, 0x04, false}},
        {"Ctrl+\\",
         keysym(SDL_SCANCODE_BACKSLASH, SDLK_BACKSLASH, KMOD_LCTRL),
         {28, 43, 0x04, false}},
        // A layout names the letter: Ctrl with the key that says A on a French keyboard.
        {"AZERTY Ctrl+A", keysym(SDL_SCANCODE_Q, SDLK_a, KMOD_LCTRL), {1, 16, 0x04, false}},
        {"Alt+A", keysym(SDL_SCANCODE_A, SDLK_a, KMOD_LALT), {0, 30, 0x08, false}},
        {"Alt+1", keysym(SDL_SCANCODE_1, SDLK_1, KMOD_LALT), {0, 120, 0x08, false}},
        {"Alt+0", keysym(SDL_SCANCODE_0, SDLK_0, KMOD_LALT), {0, 129, 0x08, false}},
        {"Left", keysym(SDL_SCANCODE_LEFT, SDLK_LEFT), {0, 75, 0x80, true}},
        {"Right", keysym(SDL_SCANCODE_RIGHT, SDLK_RIGHT), {0, 77, 0x80, true}},
        {"Up", keysym(SDL_SCANCODE_UP, SDLK_UP), {0, 72, 0x80, true}},
        {"Down", keysym(SDL_SCANCODE_DOWN, SDLK_DOWN), {0, 80, 0x80, true}},
        {"Home", keysym(SDL_SCANCODE_HOME, SDLK_HOME), {0, 71, 0x80, true}},
        {"End", keysym(SDL_SCANCODE_END, SDLK_END), {0, 79, 0x80, true}},
        {"Page Up", keysym(SDL_SCANCODE_PAGEUP, SDLK_PAGEUP), {0, 73, 0x80, true}},
        {"Page Down", keysym(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN), {0, 81, 0x80, true}},
        {"Insert", keysym(SDL_SCANCODE_INSERT, SDLK_INSERT), {0, 82, 0x80, true}},
        {"Delete", keysym(SDL_SCANCODE_DELETE, SDLK_DELETE), {0, 83, 0x80, true}},
        {"Ctrl+Left", keysym(SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LCTRL), {0, 115, 0x84, true}},
        {"Ctrl+Right", keysym(SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_LCTRL), {0, 116, 0x84, true}},
        {"Ctrl+End", keysym(SDL_SCANCODE_END, SDLK_END, KMOD_LCTRL), {0, 117, 0x84, true}},
        {"Ctrl+Home", keysym(SDL_SCANCODE_HOME, SDLK_HOME, KMOD_LCTRL), {0, 119, 0x84, true}},
        {"Ctrl+Page Up",
         keysym(SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, KMOD_LCTRL),
         {0, 132, 0x84, true}},
        {"Ctrl+Page Down",
         keysym(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, KMOD_LCTRL),
         {0, 118, 0x84, true}},
        {"Ctrl+Delete", keysym(SDL_SCANCODE_DELETE, SDLK_DELETE, KMOD_LCTRL), {0, 147, 0x84, true}},
        {"keypad 7 without Num Lock", keysym(SDL_SCANCODE_KP_7, SDLK_KP_7), {0, 71, 0, false}},
        {"keypad . without Num Lock",
         keysym(SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD),
         {0, 83, 0, false}},
        // The break key, both ways, without the extended flag of Pause's code.
        {"Ctrl+Scroll Lock",
         keysym(SDL_SCANCODE_SCROLLLOCK, SDLK_SCROLLLOCK, KMOD_LCTRL),
         {0, 70, 0x04, false}},
        {"Ctrl+Pause", keysym(SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_RCTRL), {0, 70, 0x04, false}},
        {"Ctrl+Pause with Num Lock",
         keysym(SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_LCTRL | KMOD_NUM),
         {0, 70, 0x24, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A mapper remembers the last key, so each row needs a new one; otherwise a key held by
        // one row could change the result of the next.
        KeyMapper mapper;
        const auto presses = mapper.key_down(c.key);
        // An ASSERT, because presses[0] on an empty vector would be undefined. It leaves the whole
        // test, so the rows after a failing one are not run.
        ASSERT_EQ(presses.size(), 1u);
        EXPECT_EQ(presses[0], c.expected);
        // Whatever text SDL reports for such a key is not typed as well.
        EXPECT_TRUE(mapper.text_input("a").empty());
        // The press was already handed out by key_down, so flush must not give it a second time.
        EXPECT_TRUE(mapper.flush().empty());
    }
}

TEST(WindowKeys, PrintableKeysTakeTheirCharacterFromTheTextInTheUsersLayout) {
    struct Case {
        const char* name;
        SDL_Keysym key;
        const char* text;
        KeyEvent expected;
    };
    // The scan code and flags come from the key and the character from the text, turned from UTF-8
    // into code page 437: è arrives as the bytes C3 A8 and becomes 0x8A, with scan code 26 from
    // the bracket position. The two Right Alt rows differ only in whether the text matches the
    // key's symbol: "@" from Q is typed as it is, while "x" from X gives character 0.
    const Case cases[] = {
        {"a", keysym(SDL_SCANCODE_A, SDLK_a), "a", {'a', 30, 0, false}},
        {"Shift+a", keysym(SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT), "A", {'A', 30, shift_bits, false}},
        {"Caps Lock a", keysym(SDL_SCANCODE_A, SDLK_a, KMOD_CAPS), "A", {'A', 30, 0x40, false}},
        {"digit 5", keysym(SDL_SCANCODE_5, SDLK_5), "5", {'5', 6, 0, false}},
        {"space", keysym(SDL_SCANCODE_SPACE, SDLK_SPACE), " ", {' ', 57, 0, false}},
        {"S", keysym(SDL_SCANCODE_S, SDLK_s, KMOD_RSHIFT), "S", {'S', 31, shift_bits, false}},
        // An Italian keyboard's è key and a German one's z on the y position.
        {"Italian è", keysym(SDL_SCANCODE_LEFTBRACKET, 0xE8), "\xC3\xA8", {0x8A, 26, 0, false}},
        {"German z", keysym(SDL_SCANCODE_Y, SDLK_z), "z", {'z', 21, 0, false}},
        {"keypad 7 with Num Lock",
         keysym(SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM),
         "7",
         {'7', 71, 0x20, false}},
        {"keypad +", keysym(SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS), "+", {'+', 78, 0, false}},
        // AltGr (reported as Right Alt) typing a character of its own.
        {"AltGr+q", keysym(SDL_SCANCODE_Q, SDLK_q, KMOD_RALT), "@", {'@', 16, 0x08, false}},
        // Right Alt that types the key's own letter is an Alt combination.
        {"Right Alt+x", keysym(SDL_SCANCODE_X, SDLK_x, KMOD_RALT), "x", {0, 45, 0x08, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyMapper mapper;
        // No press yet: the character is unknown until the text arrives, so the key is only
        // remembered.
        EXPECT_TRUE(mapper.key_down(c.key).empty());
        const auto presses = mapper.text_input(c.text);
        ASSERT_EQ(presses.size(), 1u);
        EXPECT_EQ(presses[0], c.expected);
        // The text has used up the held key. Were it still waiting, flush could turn a Right Alt
        // row into a second press.
        EXPECT_TRUE(mapper.flush().empty());
    }
}

// One mapper serves the whole test, so each step starts from the state the step before it left;
// the order of the steps is part of what is checked.
TEST(WindowKeys, TextWithoutItsOwnKeyAndCharactersTheCodePageLacks) {
    KeyMapper mapper;
    // Composed text arrives without a key: characters without a scan code.
    const std::vector<KeyEvent> composed = mapper.text_input(
        "\xC3\xB1"
        "b");  // "ñb"
    // One text event can hold several characters, and each makes its own press. The literal is
    // split in two because "\xB1b" would be read as a single, longer hex escape.
    ASSERT_EQ(composed.size(), 2u);
    EXPECT_EQ(composed[0], (KeyEvent{0xA4, 0, 0, false}));
    EXPECT_EQ(composed[1], (KeyEvent{'b', 0, 0, false}));

    // The euro sign is not in code page 437: the key types nothing.
    EXPECT_TRUE(mapper.key_down(keysym(SDL_SCANCODE_E, SDLK_e, KMOD_RALT)).empty());
    // This text must also release the held Right Alt+E. If E stayed held, it could come out later
    // as an Alt combination, the way Right Alt+M does at the end of this test.
    EXPECT_TRUE(mapper.text_input("\xE2\x82\xAC").empty());

    // A key whose text never comes makes no press, and the next key is not
    // confused with it.
    EXPECT_TRUE(mapper.key_down(keysym(SDL_SCANCODE_A, SDLK_a)).empty());
    // A plain key has no press to fall back on, unlike one held with Right Alt, so flush just
    // forgets it.
    EXPECT_TRUE(mapper.flush().empty());
    EXPECT_TRUE(mapper.key_down(keysym(SDL_SCANCODE_B, SDLK_b)).empty());
    const auto b = mapper.text_input("b");
    ASSERT_EQ(b.size(), 1u);
    // Scan code 48 belongs to B; a leftover A would show up here as 30.
    EXPECT_EQ(b[0], (KeyEvent{'b', 48, 0, false}));

    // Alt+a's text is dropped, but only its own: the key after it types.
    EXPECT_EQ(mapper.key_down(keysym(SDL_SCANCODE_A, SDLK_a, KMOD_LALT)).size(), 1u);
    // The press came from key_down, so this "a" is swallowed; passed on, it would type a second
    // character for one key.
    EXPECT_TRUE(mapper.text_input("a").empty());
    EXPECT_TRUE(mapper.key_down(keysym(SDL_SCANCODE_C, SDLK_c)).empty());
    EXPECT_EQ(mapper.text_input("c").size(), 1u);

    // Right Alt with a key that types nothing: the Alt combination, once the
    // events are all in.
    EXPECT_TRUE(mapper.key_down(keysym(SDL_SCANCODE_M, SDLK_m, KMOD_RALT)).empty());
    // With Right Alt the mapper cannot tell at key_down whether a character will follow, so the
    // Alt press waits for flush: character 0, M's scan code 50 and the Alt flag 0x08.
    const auto alt_m = mapper.flush();
    ASSERT_EQ(alt_m.size(), 1u);
    EXPECT_EQ(alt_m[0], (KeyEvent{0, 50, 0x08, false}));
}

TEST(WindowKeys, HostKeysAndLoneModifiersNeverReachTheGame) {
    const SDL_Keysym quiet[] = {
        keysym(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT),  // full screen
        keysym(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_RALT),
        keysym(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT),
        keysym(SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL),
        keysym(SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, KMOD_CAPS),
        keysym(SDL_SCANCODE_SCROLLLOCK, SDLK_SCROLLLOCK),  // Scroll Lock alone only locks
        keysym(SDL_SCANCODE_PAUSE, SDLK_PAUSE),
        keysym(SDL_SCANCODE_5, SDLK_5, KMOD_LCTRL),  // Ctrl with a digit means nothing
    };
    for (const SDL_Keysym& key : quiet) {
        SCOPED_TRACE(SDL_GetScancodeName(key.scancode));
        KeyMapper mapper;
        EXPECT_TRUE(mapper.key_down(key).empty());
        // The same text is offered after every key, the lone modifiers included, and none of them
        // may turn it into a press.
        EXPECT_TRUE(mapper.text_input("\r").empty());
        EXPECT_TRUE(mapper.flush().empty());
    }
    // Enter counts as the full screen key only together with Alt. F11 does not count, and the
    // first test expects it to reach the game as scan code 133.
    EXPECT_TRUE(is_full_screen_key(keysym(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT)));
    EXPECT_FALSE(is_full_screen_key(keysym(SDL_SCANCODE_RETURN, SDLK_RETURN)));
    EXPECT_FALSE(is_full_screen_key(keysym(SDL_SCANCODE_F11, SDLK_F11)));
}

TEST(WindowKeys, ShiftFlagsFollowTheRealModifierAndLockState) {
    struct Case {
        std::uint16_t mod;
        std::uint8_t flags;
    };
    // Flags of keys held together are combined: Ctrl 0x04, Num Lock 0x20 and Caps Lock 0x40 make
    // 0x64. The GUI key has no flag and adds nothing.
    const Case cases[] = {
        {KMOD_NONE, 0x00},   {KMOD_LSHIFT, 0x03},
        {KMOD_RSHIFT, 0x03}, {KMOD_RCTRL, 0x04},
        {KMOD_LALT, 0x08},   {KMOD_SCROLL, 0x10},
        {KMOD_NUM, 0x20},    {KMOD_CAPS, 0x40},
        {KMOD_LGUI, 0x00},   {KMOD_LCTRL | KMOD_NUM | KMOD_CAPS, 0x64},
    };
    for (const Case& c : cases) EXPECT_EQ(shift_flags_of(c.mod), c.flags) << c.mod;
}

}  // namespace
}  // namespace window
}  // namespace kav
