// The page's key events (KeyboardEvent.code, the character of
// KeyboardEvent.key, the modifiers) in, PC key presses out, by the rules the
// window follows.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "host/web/key_input.hpp"
#include "support/key_events.hpp"

namespace kav {
namespace web {
namespace {

constexpr std::uint8_t shifted = shift::left_shift | shift::right_shift;

struct Case {
    const char* name;
    const char* code;
    char32_t typed;
    unsigned modifiers;
    std::optional<KeyEvent> expected;  // nothing: the game gets no press
    KeyUse use;
};

void check(const Case& c) {
    SCOPED_TRACE(c.name);
    const KeyResult result = key_down(c.code, c.typed, c.modifiers);
    if (c.expected) {
        ASSERT_EQ(result.presses.size(), 1u);
        EXPECT_EQ(result.presses[0], *c.expected);
    } else {
        EXPECT_TRUE(result.presses.empty());
    }
    EXPECT_EQ(result.use, c.use);
}

TEST(WebKeys, TypingKeysGiveTheirCharacterWithTheScanCodeOfTheirPlace) {
    using namespace modifier;
    const Case cases[] = {
        {"a", "KeyA", 'a', 0, KeyEvent{'a', 30, 0}, KeyUse::game},
        {"Shift+A", "KeyA", 'A', shift, KeyEvent{'A', 30, shifted}, KeyUse::game},
        {"Caps Lock a", "KeyA", 'A', caps_lock, KeyEvent{'A', 30, shift::caps_lock}, KeyUse::game},
        {"1", "Digit1", '1', 0, KeyEvent{'1', 2, 0}, KeyUse::game},
        {"space", "Space", ' ', 0, KeyEvent{' ', 57, 0}, KeyUse::game},
        // A French layout types a at the US layout's Q.
        {"AZERTY a", "KeyQ", 'a', 0, KeyEvent{'a', 16, 0}, KeyUse::game},
        // Characters beyond ASCII in code page 437.
        {"e acute", "Digit2", U'\u00e9', 0, KeyEvent{130, 3, 0}, KeyUse::game},
        // AltGr types where the layout has it (a German layout's @ at Q).
        {"AltGr+Q", "KeyQ", '@', right_alt | alt_graph, KeyEvent{'@', 16, shift::alt},
         KeyUse::game},
        // A symbol of codes 1-31 would act as a control key: not typed.
        {"heart", "KeyH", U'\u2665', 0, std::nullopt, KeyUse::browser},
        {"keypad 7 with Num Lock", "Numpad7", '7', num_lock, KeyEvent{'7', 71, shift::num_lock},
         KeyUse::game},
        {"keypad plus", "NumpadAdd", '+', 0, KeyEvent{'+', 78, 0}, KeyUse::game},
    };
    for (const Case& c : cases) check(c);
}

TEST(WebKeys, KeysWithoutACharacterTakeTheirPressFromThePcKeyboard) {
    using namespace modifier;
    constexpr std::uint8_t ext = shift::extended;
    const Case cases[] = {
        {"Enter", "Enter", 0, 0, KeyEvent{13, 28, 0}, KeyUse::game},
        {"keypad Enter", "NumpadEnter", 0, 0, KeyEvent{13, 28, ext, true}, KeyUse::game},
        {"Ctrl+Enter", "Enter", 0, ctrl, KeyEvent{10, 28, shift::ctrl}, KeyUse::game},
        {"Esc", "Escape", 0, 0, KeyEvent{27, 1, 0}, KeyUse::game},
        {"Backspace", "Backspace", 0, 0, KeyEvent{8, 14, 0}, KeyUse::game},
        {"Shift+Tab", "Tab", 0, shift, KeyEvent{0, 15, shifted}, KeyUse::game},
        {"F1", "F1", 0, 0, KeyEvent{0, 59, 0}, KeyUse::game},
        {"Shift+F2", "F2", 0, shift, KeyEvent{0, 85, shifted}, KeyUse::game},
        {"Ctrl+F1", "F1", 0, ctrl, KeyEvent{0, 94, shift::ctrl}, KeyUse::game},
        {"Alt+F10", "F10", 0, left_alt, KeyEvent{0, 113, shift::alt}, KeyUse::game},
        // F11 and F12 reach the game, and the browser keeps them too.
        {"F11", "F11", 0, 0, KeyEvent{0, 133, 0}, KeyUse::browser},
        {"Left", "ArrowLeft", 0, 0, KeyEvent{0, 75, ext, true}, KeyUse::game},
        {"Ctrl+Left", "ArrowLeft", 0, ctrl, KeyEvent{0, 115, ext | shift::ctrl, true},
         KeyUse::game},
        {"Alt+Home", "Home", 0, left_alt, KeyEvent{0, 151, ext | shift::alt, true}, KeyUse::game},
        {"Insert", "Insert", 0, 0, KeyEvent{0, 82, ext, true}, KeyUse::game},
        {"keypad 7 without Num Lock", "Numpad7", 0, 0, KeyEvent{0, 71, 0}, KeyUse::game},
        {"Ctrl+keypad 4 with Num Lock", "Numpad4", '4', ctrl | num_lock,
         KeyEvent{0, 115, shift::ctrl | shift::num_lock}, KeyUse::game},
    };
    for (const Case& c : cases) check(c);
}

TEST(WebKeys, CtrlAndAltCombinationsAsOnThePc) {
    using namespace modifier;
    const Case cases[] = {
        {"Ctrl+C", "KeyC", 'c', ctrl, KeyEvent{3, 46, shift::ctrl}, KeyUse::game},
        {"Ctrl+Z", "KeyZ", 'z', ctrl, KeyEvent{26, 44, shift::ctrl}, KeyUse::game},
        // The layout names the letter: Ctrl with the AZERTY A is Ctrl+A.
        {"AZERTY Ctrl+A", "KeyQ", 'a', ctrl, KeyEvent{1, 16, shift::ctrl}, KeyUse::game},
        {"Ctrl+[", "BracketLeft", '[', ctrl, KeyEvent{27, 26, shift::ctrl}, KeyUse::game},
        {"Ctrl+2", "Digit2", '2', ctrl, KeyEvent{0, 3, shift::ctrl}, KeyUse::game},
        {"Ctrl+.", "Period", '.', ctrl, std::nullopt, KeyUse::browser},
        {"Alt+X", "KeyX", 'x', left_alt, KeyEvent{0, 45, shift::alt}, KeyUse::game},
        {"Alt+1", "Digit1", '1', left_alt, KeyEvent{0, 120, shift::alt}, KeyUse::game},
        // Right Alt on a layout without AltGr is Alt.
        {"right Alt+X", "KeyX", 'x', right_alt, KeyEvent{0, 45, shift::alt}, KeyUse::game},
        {"Ctrl+Alt+X", "KeyX", 'x', ctrl | left_alt, std::nullopt, KeyUse::browser},
        // The system's own key stays the system's and the browser's.
        {"Meta+C", "KeyC", 'c', meta, std::nullopt, KeyUse::browser},
    };
    for (const Case& c : cases) check(c);
}

TEST(WebKeys, TheBreakKeyAndThePagesOwnKeys) {
    using namespace modifier;
    const KeyEvent ctrl_break{0, scan::scroll_lock, shift::ctrl};
    const Case cases[] = {
        {"Ctrl+Pause", "Pause", 0, ctrl, ctrl_break, KeyUse::game},
        {"Ctrl+Pause reported as Cancel", "Cancel", 0, ctrl, ctrl_break, KeyUse::game},
        {"Ctrl+Scroll Lock", "ScrollLock", 0, ctrl, ctrl_break, KeyUse::game},
        {"Pause alone", "Pause", 0, 0, std::nullopt, KeyUse::browser},
        // Alt+Enter switches full screen and never reaches the game.
        {"Alt+Enter", "Enter", 0, left_alt, std::nullopt, KeyUse::full_screen},
        {"Alt+keypad Enter", "NumpadEnter", 0, right_alt, std::nullopt, KeyUse::full_screen},
        {"Shift alone", "ShiftLeft", 0, shift, std::nullopt, KeyUse::browser},
        {"Caps Lock", "CapsLock", 0, caps_lock, std::nullopt, KeyUse::browser},
        {"unknown key", "MediaPlayPause", 0, 0, std::nullopt, KeyUse::browser},
    };
    for (const Case& c : cases) check(c);
}

}  // namespace
}  // namespace web
}  // namespace kav
