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

/// The keys the browser keeps even when the game is given them: F11 (full
/// screen) and F12 (the developer tools) are not among the game's keys.
bool browser_keeps(Key key) {
    return key == Key::f11 || key == Key::f12;
}

/// Alt with a key that types. The layout's letters and digits (with - and =)
/// name their key, so that Alt+A is the same press wherever the layout puts
/// the A; any other key is taken by its position.
std::optional<KeyEvent> alt_press(char32_t plain, Key position, std::uint8_t held) {
    const bool named = (plain >= 'a' && plain <= 'z') || (plain >= '0' && plain <= '9') ||
                       plain == '-' || plain == '=';
    if (named) return pc::press(pc::stroke_for(static_cast<std::uint8_t>(plain))->key, held);
    return pc::press(position, held);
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
    const std::optional<Key> key = pc_key(code);
    if (!key || *key == Key::caps_lock || *key == Key::num_lock) return result;
    const bool ctrl = (modifiers & modifier::ctrl) != 0;
    const bool left_alt = (modifiers & modifier::left_alt) != 0;
    const bool right_alt = (modifiers & modifier::right_alt) != 0;
    const bool alt = left_alt || right_alt;
    // Meta (the system's own key) combinations are the system's and the
    // browser's.
    if ((modifiers & modifier::meta) != 0) return result;
    if (alt && !ctrl && (*key == Key::enter || *key == Key::keypad_enter)) {
        result.use = KeyUse::full_screen;
        return result;
    }
    const std::uint8_t held = shift_flags_of(modifiers);
    const auto give = [&](std::optional<KeyEvent> press) {
        if (press) {
            result.presses.push_back(*press);
            result.use = browser_keeps(*key) ? KeyUse::browser : KeyUse::game;
        }
        return result;
    };
    if (const auto press = host::own_press(*key, held, ctrl, left_alt, right_alt))
        return give(*press);

    // From here on the keys that type characters. Without the character
    // the layout gives the key, its place on the US layout stands in.
    const std::optional<KeyEvent> us = pc::press(*key, 0);
    const char32_t plain = typed != 0 ? lower_ascii(typed) : (us ? us->character : 0);
    const bool alt_graph = (modifiers & modifier::alt_graph) != 0;
    if (ctrl && !alt && !alt_graph) {
        // The layout says which character the key is, its position gives the
        // scan code: Ctrl with the key that says A is Ctrl+A on any layout.
        const auto stroke =
            plain < 128 ? pc::stroke_for(static_cast<std::uint8_t>(plain)) : std::nullopt;
        if (!stroke || stroke->shifted) return result;
        auto press = pc::press(stroke->key, held);
        if (press && press->character != 0) press->scan_code = pc::scan_code(*key);
        return give(press);
    }
    if (ctrl && alt && !alt_graph) return result;  // Ctrl+Alt with a character key: none
    if (left_alt && !alt_graph) return give(alt_press(plain, *key, held));
    // AltGr (right Alt, or Ctrl+Alt as some systems report it) that types
    // nothing else than the key without it: an Alt combination.
    if ((right_alt || alt_graph) && (typed == 0 || (us && plain == us->character)))
        return give(alt_press(plain, *key, held));
    // A key that types: its character, with the key's scan code.
    const auto character = typed != 0 ? host::typed_cp437(typed) : std::nullopt;
    if (!character) return result;
    return give(KeyEvent{*character, pc::scan_code(*key), held, false});
}

}  // namespace kav::web
