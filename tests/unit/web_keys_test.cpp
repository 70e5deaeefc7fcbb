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
        {"Esc", "Escape", 0, 0, KeyEvent{27, 1, 0}, KeyUse::game},
        {"Backspace", "Backspace", 0, 0, KeyEvent{8, 14, 0}, KeyUse::game},
        {"F1", "F1", 0, 0, KeyEvent{0, 59, 0}, KeyUse::game},
        {"F2", "F2", 0, 0, KeyEvent{0, 60, 0}, KeyUse::game},
        {"F6", "F6", 0, 0, KeyEvent{0, 64, 0}, KeyUse::game},
        {"Delete", "Delete", 0, 0, KeyEvent{0, 83, ext, true}, KeyUse::game},
        {"Ctrl+End", "End", 0, ctrl, KeyEvent{0, 117, ext | shift::ctrl, true}, KeyUse::game},
        {"Left", "ArrowLeft", 0, 0, KeyEvent{0, 75, ext, true}, KeyUse::game},
        {"Ctrl+Left", "ArrowLeft", 0, ctrl, KeyEvent{0, 115, ext | shift::ctrl, true},
         KeyUse::game},
        {"Insert", "Insert", 0, 0, KeyEvent{0, 82, ext, true}, KeyUse::game},
        {"keypad 7 without Num Lock", "Numpad7", 0, 0, KeyEvent{0, 71, 0}, KeyUse::game},
    };
    for (const Case& c : cases) check(c);
}

TEST(WebKeys, CtrlAndAltCombinationsAsOnThePc) {
    using namespace modifier;
    const Case cases[] = {
        {"Ctrl+C", "KeyC", 'c', ctrl, KeyEvent{3, 46, shift::ctrl}, KeyUse::game},
        {"Ctrl+Z", "KeyZ", 'z', ctrl, KeyEvent{26, 44, shift::ctrl}, KeyUse::game},
        // The layout names the letter: Ctrl with the Dvorak C (at the US I)
        // is Ctrl+C, with the scan code of its place.
        {"Dvorak Ctrl+C", "KeyI", 'c', ctrl, KeyEvent{3, 23, shift::ctrl}, KeyUse::game},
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

// The browser's own keys: the game never sees them, so they neither type in
// an answer nor lose their meaning (reload, find, print, zoom, back, focus,
// full screen, developer tools, the browser's menus).
TEST(WebKeys, TheBrowsersKeysStayTheBrowsers) {
    using namespace modifier;
    const Case cases[] = {
        {"F5", "F5", 0, 0, std::nullopt, KeyUse::browser},
        {"F11", "F11", 0, 0, std::nullopt, KeyUse::browser},
        {"F12", "F12", 0, 0, std::nullopt, KeyUse::browser},
        {"Shift+F2", "F2", 0, shift, std::nullopt, KeyUse::browser},
        {"Ctrl+F1", "F1", 0, ctrl, std::nullopt, KeyUse::browser},
        {"Ctrl+R", "KeyR", 'r', ctrl, std::nullopt, KeyUse::browser},
        {"Ctrl+Shift+R", "KeyR", 'R', ctrl | shift, std::nullopt, KeyUse::browser},
        {"Ctrl+L", "KeyL", 'l', ctrl, std::nullopt, KeyUse::browser},
        {"Ctrl+F", "KeyF", 'f', ctrl, std::nullopt, KeyUse::browser},
        {"Ctrl+P", "KeyP", 'p', ctrl, std::nullopt, KeyUse::browser},
        {"Ctrl+plus", "Equal", '=', ctrl, std::nullopt, KeyUse::browser},
        {"Ctrl+keypad plus", "NumpadAdd", '+', ctrl, std::nullopt, KeyUse::browser},
        {"Ctrl+0", "Digit0", '0', ctrl, std::nullopt, KeyUse::browser},
        {"Ctrl+Shift+I", "KeyI", 'I', ctrl | shift, std::nullopt, KeyUse::browser},
        {"Ctrl+Shift+C", "KeyC", 'C', ctrl | shift, std::nullopt, KeyUse::browser},
        {"Ctrl+Enter", "Enter", 0, ctrl, std::nullopt, KeyUse::browser},
        {"Ctrl+Home", "Home", 0, ctrl, std::nullopt, KeyUse::browser},
        {"Alt+Left", "ArrowLeft", 0, left_alt, std::nullopt, KeyUse::browser},
        {"Alt+Home", "Home", 0, left_alt, std::nullopt, KeyUse::browser},
        {"Alt+F", "KeyF", 'f', left_alt, std::nullopt, KeyUse::browser},
        // Right Alt on a layout without AltGr is Alt.
        {"right Alt+X", "KeyX", 'x', right_alt, std::nullopt, KeyUse::browser},
        {"Tab", "Tab", 0, 0, std::nullopt, KeyUse::browser},
        {"Shift+Tab", "Tab", 0, shift, std::nullopt, KeyUse::browser},
        {"Page Down", "PageDown", 0, 0, std::nullopt, KeyUse::browser},
        {"Up", "ArrowUp", 0, 0, std::nullopt, KeyUse::browser},
        {"keypad 8 without Num Lock", "Numpad8", 0, 0, std::nullopt, KeyUse::browser},
    };
    for (const Case& c : cases) check(c);
}

// What a phone's keyboard types comes without a key position; the page's
// own on-screen keys for characters send none either.
TEST(WebKeys, ACharacterWithoutAKeyIsTyped) {
    using namespace modifier;
    const Case cases[] = {
        {"a", "", 'a', 0, KeyEvent{'a', 30, 0}, KeyUse::game},
        {"A", "", 'A', shift, KeyEvent{'A', 30, shifted}, KeyUse::game},
        {"7", "", '7', 0, KeyEvent{'7', 8, 0}, KeyUse::game},
        {"e acute", "", U'\u00e9', 0, KeyEvent{130, 0, 0}, KeyUse::game},
        {"nothing", "", 0, 0, std::nullopt, KeyUse::browser},
        {"Ctrl+a", "", 'a', ctrl, std::nullopt, KeyUse::browser},
    };
    for (const Case& c : cases) check(c);
}

}  // namespace
}  // namespace web
}  // namespace kav
