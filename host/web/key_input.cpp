#include "host/web/key_input.hpp"

#include <array>
#include <utility>

#include "host/common/cp437.hpp"
#include "host/common/key_rules.hpp"

namespace kav::web {

namespace {

using pc::Key;

/// KeyboardEvent.code of each PC key position.
constexpr std::array<std::pair<std::string_view, Key>, 103> positions{{
    {"Escape", Key::escape},
    {"Digit1", Key::digit_1},
    {"Digit2", Key::digit_2},
    {"Digit3", Key::digit_3},
    {"Digit4", Key::digit_4},
    {"Digit5", Key::digit_5},
    {"Digit6", Key::digit_6},
    {"Digit7", Key::digit_7},
    {"Digit8", Key::digit_8},
    {"Digit9", Key::digit_9},
    {"Digit0", Key::digit_0},
    {"Minus", Key::minus},
    {"Equal", Key::equals},
    {"Backspace", Key::backspace},
    {"Tab", Key::tab},
    {"KeyQ", Key::q},
    {"KeyW", Key::w},
    {"KeyE", Key::e},
    {"KeyR", Key::r},
    {"KeyT", Key::t},
    {"KeyY", Key::y},
    {"KeyU", Key::u},
    {"KeyI", Key::i},
    {"KeyO", Key::o},
    {"KeyP", Key::p},
    {"BracketLeft", Key::left_bracket},
    {"BracketRight", Key::right_bracket},
    {"Enter", Key::enter},
    {"KeyA", Key::a},
    {"KeyS", Key::s},
    {"KeyD", Key::d},
    {"KeyF", Key::f},
    {"KeyG", Key::g},
    {"KeyH", Key::h},
    {"KeyJ", Key::j},
    {"KeyK", Key::k},
    {"KeyL", Key::l},
    {"Semicolon", Key::semicolon},
    {"Quote", Key::apostrophe},
    {"Backquote", Key::grave},
    {"Backslash", Key::backslash},
    {"KeyZ", Key::z},
    {"KeyX", Key::x},
    {"KeyC", Key::c},
    {"KeyV", Key::v},
    {"KeyB", Key::b},
    {"KeyN", Key::n},
    {"KeyM", Key::m},
    {"Comma", Key::comma},
    {"Period", Key::period},
    {"Slash", Key::slash},
    {"Space", Key::space},
    {"IntlBackslash", Key::extra_backslash},
    {"F1", Key::f1},
    {"F2", Key::f2},
    {"F3", Key::f3},
    {"F4", Key::f4},
    {"F5", Key::f5},
    {"F6", Key::f6},
    {"F7", Key::f7},
    {"F8", Key::f8},
    {"F9", Key::f9},
    {"F10", Key::f10},
    {"F11", Key::f11},
    {"F12", Key::f12},
    {"CapsLock", Key::caps_lock},
    {"NumLock", Key::num_lock},
    {"ScrollLock", Key::scroll_lock},
    {"PrintScreen", Key::print_screen},
    {"Pause", Key::pause},
    {"Insert", Key::insert},
    {"Delete", Key::del},
    {"Home", Key::home},
    {"End", Key::end},
    {"PageUp", Key::page_up},
    {"PageDown", Key::page_down},
    {"ArrowUp", Key::up},
    {"ArrowDown", Key::down},
    {"ArrowLeft", Key::left},
    {"ArrowRight", Key::right},
    {"Numpad0", Key::keypad_0},
    {"Numpad1", Key::keypad_1},
    {"Numpad2", Key::keypad_2},
    {"Numpad3", Key::keypad_3},
    {"Numpad4", Key::keypad_4},
    {"Numpad5", Key::keypad_5},
    {"Numpad6", Key::keypad_6},
    {"Numpad7", Key::keypad_7},
    {"Numpad8", Key::keypad_8},
    {"Numpad9", Key::keypad_9},
    {"NumpadDecimal", Key::keypad_period},
    {"NumpadDivide", Key::keypad_divide},
    {"NumpadMultiply", Key::keypad_multiply},
    {"NumpadSubtract", Key::keypad_minus},
    {"NumpadAdd", Key::keypad_plus},
    {"NumpadEnter", Key::keypad_enter},
    // Other names browsers give the same positions.
    {"IntlYen", Key::backslash},
    {"IntlRo", Key::extra_backslash},
    {"NumpadComma", Key::keypad_period},
    {"Cancel", Key::pause},  // Ctrl+Pause on some systems
    {"Help", Key::insert},   // Insert on some keyboards
    {"NumpadEqual", Key::equals},
    {"Lang1", Key::space},
}};

char32_t lower_ascii(char32_t c) {
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

/// Whether a key that makes no character of its own, pressed with
/// `modifiers`, is one the game reads: Enter, Esc, Backspace, F1, F2 and F6
/// (the keys with texts), the line editor's keys and the break key. The rest
/// (Tab, the other function keys, Up, Down, Page Up and Down, the Alt and
/// most Ctrl combinations) the game only beeps at or ignores, and the browser
/// has its own meaning for them: focus, reload, find, back, full screen,
/// developer tools.
bool game_reads(Key key, unsigned modifiers) {
    const bool ctrl = (modifiers & modifier::ctrl) != 0;
    const bool alt = (modifiers & (modifier::left_alt | modifier::right_alt)) != 0;
    const bool shift_held = (modifiers & modifier::shift) != 0;
    if (alt) return false;
    switch (key) {
        case Key::enter:
        case Key::keypad_enter:
        case Key::escape:
        case Key::backspace:
            return !ctrl;
        case Key::f1:
        case Key::f2:
        case Key::f6:
            return !ctrl && !shift_held;
        case Key::left:
        case Key::right:
        case Key::end:
            return !(ctrl && shift_held);
        case Key::home:
        case Key::insert:
        case Key::del:
            return !ctrl;
        case Key::pause:
        case Key::scroll_lock:
            return ctrl;  // the break key
        default:
            break;
    }
    // The keypad without Num Lock is the cursor block: its Up, Down, Page Up
    // and Page Down are the browser's too.
    if (pc::kind(key) == pc::Kind::keypad)
        return !ctrl && key != Key::keypad_8 && key != Key::keypad_2 && key != Key::keypad_9 &&
               key != Key::keypad_3 && key != Key::keypad_5;
    return false;
}

}  // namespace

std::optional<pc::Key> pc_key(std::string_view code) {
    for (const auto& [name, key] : positions)
        if (name == code) return key;
    return std::nullopt;
}

std::uint8_t shift_flags_of(unsigned modifiers) {
    std::uint8_t flags = 0;
    if (modifiers & modifier::shift) flags |= shift::left_shift | shift::right_shift;
    if (modifiers & modifier::ctrl) flags |= shift::ctrl;
    if (modifiers & (modifier::left_alt | modifier::right_alt)) flags |= shift::alt;
    if (modifiers & modifier::scroll_lock) flags |= shift::scroll_lock;
    if (modifiers & modifier::num_lock) flags |= shift::num_lock;
    if (modifiers & modifier::caps_lock) flags |= shift::caps_lock;
    return flags;
}

KeyResult key_down(std::string_view code, char32_t typed, unsigned modifiers) {
    KeyResult result;
    const bool ctrl = (modifiers & modifier::ctrl) != 0;
    const bool left_alt = (modifiers & modifier::left_alt) != 0;
    const bool right_alt = (modifiers & modifier::right_alt) != 0;
    const bool alt = left_alt || right_alt;
    const bool alt_graph = (modifiers & modifier::alt_graph) != 0;
    // Meta (the system's own key) combinations are the system's and the
    // browser's.
    if ((modifiers & modifier::meta) != 0) return result;
    const std::uint8_t held = shift_flags_of(modifiers);
    const auto give = [&](std::optional<KeyEvent> press) {
        if (press) {
            result.presses.push_back(*press);
            result.use = KeyUse::game;
        }
        return result;
    };
    const auto typed_character = [&](std::uint8_t scan_code) -> std::optional<KeyEvent> {
        const auto character = typed != 0 ? host::typed_cp437(typed) : std::nullopt;
        if (!character) return std::nullopt;
        return KeyEvent{*character, scan_code, held, false};
    };

    const std::optional<Key> key = pc_key(code);
    if (!key) {
        // A character without a key: what a system's on-screen keyboard
        // types, or the page's own keys. Its scan code is that of the key
        // that types it on the US layout, where there is one.
        if (!code.empty() || ctrl || alt) return result;
        const auto stroke = typed > 0 && typed < 128
                                ? pc::stroke_for(static_cast<std::uint8_t>(typed))
                                : std::nullopt;
        return give(typed_character(stroke ? pc::scan_code(stroke->key) : 0));
    }
    if (*key == Key::caps_lock || *key == Key::num_lock) return result;
    if (alt && !ctrl && (*key == Key::enter || *key == Key::keypad_enter)) {
        result.use = KeyUse::full_screen;
        return result;
    }
    if (const auto press = host::own_press(*key, held, ctrl, left_alt, right_alt))
        return game_reads(*key, modifiers) ? give(*press) : result;

    // From here on the keys that type characters. Without the character
    // the layout gives the key, its place on the US layout stands in.
    const std::optional<KeyEvent> us = pc::press(*key, 0);
    const char32_t plain = typed != 0 ? lower_ascii(typed) : (us ? us->character : 0);
    if (ctrl && !alt && !alt_graph) {
        // Of the Ctrl combinations the game reads Ctrl+C (it ends the program
        // in an answer) and Ctrl+Z (F1's character in the menu); the line
        // editor's other ones have keys of their own (Insert for Ctrl+R,
        // Ctrl+Right for Ctrl+F), and the browser has its meaning for them.
        // The layout says which letter the key is, its position gives the
        // scan code: Ctrl with the key that says C is Ctrl+C on any layout.
        if ((modifiers & modifier::shift) != 0 || (plain != 'c' && plain != 'z')) return result;
        auto press = pc::press(pc::stroke_for(static_cast<std::uint8_t>(plain))->key, held);
        if (press) press->scan_code = pc::scan_code(*key);
        return give(press);
    }
    // Alt with a character key (back, the browser's menus) is the browser's.
    // AltGr (right Alt, or Ctrl+Alt as some systems report it) types where
    // the layout gives the key another character with it.
    if (!alt && !alt_graph) return give(typed_character(pc::scan_code(*key)));
    if ((right_alt || alt_graph) && typed != 0 && !(us && plain == us->character))
        return give(typed_character(pc::scan_code(*key)));
    return result;
}

}  // namespace kav::web
