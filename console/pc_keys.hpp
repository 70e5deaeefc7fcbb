#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "console/keys.hpp"

namespace kav::pc {

// The PC keyboard with the US layout: which press (character, scan code,
// shift flags) each key gives with the modifiers held. Every host turns its
// own key events into these keys and takes the press from here, so that the
// console sees one keyboard whatever it is played on; tests script their
// keys with the same functions.
//
// Scan codes are the console's: what a read reports after character 0 (the
// make code of the key for most keys, 133 and 134 for F11 and F12, and the
// codes of the PC's combinations, such as 115 for Ctrl+Left).

/// The keys of a PC keyboard by where they are, named as on the US layout.
enum class Key : std::uint8_t {
    // The main block, row by row.
    escape,
    digit_1,
    digit_2,
    digit_3,
    digit_4,
    digit_5,
    digit_6,
    digit_7,
    digit_8,
    digit_9,
    digit_0,
    minus,
    equals,
    backspace,
    tab,
    q,
    w,
    e,
    r,
    t,
    y,
    u,
    i,
    o,
    p,
    left_bracket,
    right_bracket,
    enter,
    a,
    s,
    d,
    f,
    g,
    h,
    j,
    k,
    l,
    semicolon,
    apostrophe,
    grave,
    backslash,
    z,
    x,
    c,
    v,
    b,
    n,
    m,
    comma,
    period,
    slash,
    space,
    /// The key beside the left Shift on 102-key keyboards.
    extra_backslash,
    // Function keys.
    f1,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10,
    f11,
    f12,
    // Locks and the keys that type nothing.
    caps_lock,
    num_lock,
    scroll_lock,
    print_screen,
    pause,
    // The cursor block, sent with the extended-key prefix.
    insert,
    del,
    home,
    end,
    page_up,
    page_down,
    up,
    down,
    left,
    right,
    // The numeric keypad.
    keypad_0,
    keypad_1,
    keypad_2,
    keypad_3,
    keypad_4,
    keypad_5,
    keypad_6,
    keypad_7,
    keypad_8,
    keypad_9,
    keypad_period,
    keypad_divide,
    keypad_multiply,
    keypad_minus,
    keypad_plus,
    keypad_enter,
};

inline constexpr int key_count = static_cast<int>(Key::keypad_enter) + 1;

/// The kinds of keys, by what they give.
enum class Kind : std::uint8_t {
    typing,     ///< the main block's keys that type characters
    control,    ///< Esc, Backspace, Tab, Enter (and the keypad's Enter)
    function,   ///< F1-F12
    lock,       ///< the lock keys, Print Screen and Pause
    cursor,     ///< the cursor block
    keypad,     ///< the keypad's digits and point: digits, or cursor keys
    operation,  ///< the keypad's / * - +
};

namespace detail {

/// What the keyboard knows of a key: its scan code alone, the characters it
/// types (0: none) and, for the cursor keys, the codes with Ctrl and Alt.
struct KeyInfo {
    std::uint8_t scan = 0;
    char plain = 0;
    char shifted = 0;
    bool extended = false;
    std::uint8_t ctrl_code = 0;  // cursor keys: with Ctrl
    std::uint8_t alt_code = 0;   // cursor keys: with Alt (0: none)
    Kind kind = Kind::typing;
};

constexpr std::array<KeyInfo, key_count> make_key_table() {
    std::array<KeyInfo, key_count> t{};
    const auto set = [&t](Key key, KeyInfo info) { t[static_cast<std::size_t>(key)] = info; };
    // The typing keys of the main block: scan codes in rows, as on the PC.
    struct Row {
        Key first;
        std::uint8_t first_scan;
        const char* plain;
        const char* shifted;
    };
    const Row rows[] = {
        {Key::digit_1, 2, "1234567890-=", "!@#$%^&*()_+"},
        {Key::q, 16, "qwertyuiop[]", "QWERTYUIOP{}"},
        {Key::a, 30, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
        {Key::backslash, 43, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
    };
    for (const Row& row : rows) {
        for (int n = 0; row.plain[n] != '\0'; ++n)
            set(static_cast<Key>(static_cast<int>(row.first) + n),
                {static_cast<std::uint8_t>(row.first_scan + n), row.plain[n], row.shifted[n]});
    }
    set(Key::space, {57, ' ', ' '});
    set(Key::extra_backslash, {86, '\\', '|'});
    set(Key::escape, {1, 0, 0, false, 0, 0, Kind::control});
    set(Key::backspace, {14, 0, 0, false, 0, 0, Kind::control});
    set(Key::tab, {15, 0, 0, false, 0, 0, Kind::control});
    set(Key::enter, {28, 0, 0, false, 0, 0, Kind::control});
    set(Key::keypad_enter, {28, 0, 0, true, 0, 0, Kind::control});
    for (int n = 0; n < 12; ++n)
        set(static_cast<Key>(static_cast<int>(Key::f1) + n),
            {static_cast<std::uint8_t>(n < 10 ? 59 + n : 133 + n - 10), 0, 0, false, 0, 0,
             Kind::function});
    set(Key::caps_lock, {58, 0, 0, false, 0, 0, Kind::lock});
    set(Key::num_lock, {69, 0, 0, false, 0, 0, Kind::lock});
    set(Key::scroll_lock, {70, 0, 0, false, 0, 0, Kind::lock});
    set(Key::print_screen, {55, 0, 0, false, 0, 0, Kind::lock});
    set(Key::pause, {69, 0, 0, false, 0, 0, Kind::lock});
    // The cursor block: plain, Ctrl and Alt codes.
    struct Cursor {
        Key block;
        Key keypad;
        std::uint8_t plain, ctrl, alt;
        char digit;
    };
    const Cursor cursor[] = {
        {Key::insert, Key::keypad_0, 82, 146, 162, '0'},
        {Key::end, Key::keypad_1, 79, 117, 159, '1'},
        {Key::down, Key::keypad_2, 80, 145, 160, '2'},
        {Key::page_down, Key::keypad_3, 81, 118, 161, '3'},
        {Key::left, Key::keypad_4, 75, 115, 155, '4'},
        {Key::right, Key::keypad_6, 77, 116, 157, '6'},
        {Key::home, Key::keypad_7, 71, 119, 151, '7'},
        {Key::up, Key::keypad_8, 72, 141, 152, '8'},
        {Key::page_up, Key::keypad_9, 73, 132, 153, '9'},
        {Key::del, Key::keypad_period, 83, 147, 163, '.'},
    };
    for (const Cursor& c : cursor) {
        set(c.block, {c.plain, 0, 0, true, c.ctrl, c.alt, Kind::cursor});
        set(c.keypad, {c.plain, c.digit, c.digit, false, c.ctrl, c.alt, Kind::keypad});
    }
    // The centre of the keypad has no key of the cursor block, nor an Alt code.
    set(Key::keypad_5, {76, '5', '5', false, 143, 0, Kind::keypad});
    // The keypad's operators type their character whatever the locks.
    set(Key::keypad_divide, {53, '/', '/', true, 0, 0, Kind::operation});
    set(Key::keypad_multiply, {55, '*', '*', false, 0, 0, Kind::operation});
    set(Key::keypad_minus, {74, '-', '-', false, 0, 0, Kind::operation});
    set(Key::keypad_plus, {78, '+', '+', false, 0, 0, Kind::operation});
    return t;
}

inline constexpr std::array<KeyInfo, key_count> key_table = make_key_table();

constexpr const KeyInfo& info(Key key) {
    return key_table[static_cast<std::size_t>(key)];
}

constexpr bool is_letter(char c) {
    return c >= 'a' && c <= 'z';
}

}  // namespace detail

/// The scan code of `key` pressed alone.
constexpr std::uint8_t scan_code(Key key) {
    return detail::info(key).scan;
}

/// What kind of key `key` is.
constexpr Kind kind(Key key) {
    return detail::info(key).kind;
}

/// True for the keys that come with the extended-key prefix: the cursor
/// block, the keypad's Enter and divide.
constexpr bool is_extended(Key key) {
    return detail::info(key).extended;
}

/// F1 to F12 for `number` 1 to 12.
constexpr Key function_key(int number) {
    return static_cast<Key>(static_cast<int>(Key::f1) + number - 1);
}

/// The press of `key` with the shift-flags byte `flags`: Shift (either bit),
/// Ctrl and Alt choose the code as on a PC (Alt before Ctrl before Shift),
/// Caps Lock the case of a letter, Num Lock whether the keypad types digits
/// (without Ctrl and Alt) or acts as the cursor keys. The press carries
/// `flags`, with the extended bit added for an extended key. Empty when the
/// combination gives the program nothing: a lock key, Scroll Lock or Pause
/// without Ctrl, Print Screen, Ctrl with most typing keys, Ctrl+Alt with any,
/// Alt with the keypad's centre.
///
/// Ctrl+Scroll Lock and Ctrl+Pause give the PC's break press (character 0,
/// scan code 70), which the console may trap.
constexpr std::optional<KeyEvent> press(Key key, std::uint8_t flags = 0) {
    const detail::KeyInfo& k = detail::info(key);
    const bool shifted = (flags & (shift::left_shift | shift::right_shift)) != 0;
    const bool ctrl = (flags & shift::ctrl) != 0;
    const bool alt = (flags & shift::alt) != 0;
    const auto out = [&](std::uint8_t character, std::uint8_t code) -> std::optional<KeyEvent> {
        const auto extended_flag = static_cast<std::uint8_t>(k.extended ? shift::extended : 0);
        return KeyEvent{character, code, static_cast<std::uint8_t>(flags | extended_flag),
                        k.extended};
    };
    switch (k.kind) {
        case Kind::function: {
            // F1-F10 and F11-F12 each have a run of codes per modifier.
            const int n = static_cast<int>(key) - static_cast<int>(Key::f1);
            const int base = n < 10 ? (alt       ? 104
                                       : ctrl    ? 94
                                       : shifted ? 84
                                                 : 59)
                                    : (alt       ? 139
                                       : ctrl    ? 137
                                       : shifted ? 135
                                                 : 133) -
                                          10;
            return out(0, static_cast<std::uint8_t>(base + n));
        }
        case Kind::lock:
            if ((key == Key::scroll_lock || key == Key::pause) && ctrl)
                return out(0, scan::scroll_lock);
            return std::nullopt;
        case Kind::keypad:
            if ((flags & shift::num_lock) != 0 && !ctrl && !alt)
                return out(static_cast<std::uint8_t>(k.plain), k.scan);
            [[fallthrough]];
        case Kind::cursor:
            if (alt) return k.alt_code != 0 ? out(0, k.alt_code) : std::nullopt;
            return out(0, ctrl ? k.ctrl_code : k.scan);
        case Kind::control:
            switch (k.scan) {
                case scan::escape:
                    return out(alt ? 0 : 27, k.scan);
                case scan::backspace:
                    return out(alt ? 0 : ctrl ? 127 : 8, k.scan);
                case scan::tab:
                    if (alt) return out(0, 165);
                    if (ctrl) return out(0, 148);
                    return shifted ? out(0, scan::shift_tab) : out(9, k.scan);
                default:  // Enter
                    return out(alt ? 0 : ctrl ? 10 : 13, k.scan);
            }
        case Kind::operation:
            if (ctrl) return std::nullopt;
            return out(alt ? 0 : static_cast<std::uint8_t>(k.plain), k.scan);
        case Kind::typing:
            break;
    }
    const bool letter = detail::is_letter(k.plain);
    if (ctrl && alt) return std::nullopt;
    if (alt) {
        if (key == Key::space) return out(' ', k.scan);
        // The digit row has codes of its own with Alt: 120 to 131.
        if (k.scan >= 2 && k.scan <= 13) return out(0, static_cast<std::uint8_t>(k.scan + 118));
        return out(0, k.scan);
    }
    if (ctrl) {
        if (letter) return out(static_cast<std::uint8_t>(k.plain - 'a' + 1), k.scan);
        switch (k.plain) {
            case '[':
                return out(27, k.scan);
            case '\\':
                return out(28, k.scan);
            case ']':
                return out(29, k.scan);
            case '6':
                return out(30, k.scan);
            case '-':
                return out(31, k.scan);
            case '2':
                return out(0, 3);
            case ' ':
                return out(' ', k.scan);
            default:
                return std::nullopt;
        }
    }
    const bool upper = letter && shifted != ((flags & shift::caps_lock) != 0);
    const char character = letter ? (upper ? k.shifted : k.plain) : (shifted ? k.shifted : k.plain);
    return out(static_cast<std::uint8_t>(character), k.scan);
}

/// The key that types the printable ASCII character `character` on the US
/// layout, and whether it needs Shift.
struct Stroke {
    Key key;
    bool shifted;
};
constexpr std::optional<Stroke> stroke_for(std::uint8_t character) {
    if (character == ' ') return Stroke{Key::space, false};
    for (int n = static_cast<int>(Key::digit_1); n <= static_cast<int>(Key::slash); ++n) {
        const detail::KeyInfo& k = detail::key_table[static_cast<std::size_t>(n)];
        if (k.kind != Kind::typing) continue;
        if (static_cast<std::uint8_t>(k.plain) == character)
            return Stroke{static_cast<Key>(n), false};
        if (static_cast<std::uint8_t>(k.shifted) == character)
            return Stroke{static_cast<Key>(n), true};
    }
    return std::nullopt;
}

/// The press that types the code page 437 character `character`: a printable
/// ASCII character with its key on the US layout (and Shift where it needs
/// it), any other with scan code 0, as a character typed without a key of
/// its own (composed by an input method, or Alt with the keypad's digits).
constexpr KeyEvent typed(std::uint8_t character) {
    if (const auto stroke = stroke_for(character))
        return *press(stroke->key, stroke->shifted ? shift::left_shift : 0);
    return {character, 0};
}

/// The key press that gives the control character `code` (1-31, 127):
/// Backspace, Tab, Enter and Esc for 8, 9, 13 and 27, Ctrl+Backspace for
/// 127, Ctrl with a letter for the others from 1 to 26, and Ctrl with \ ] ^ _
/// for 28 to 31 (^ and _ with Shift).
constexpr KeyEvent control(std::uint8_t code) {
    constexpr auto ctrl_shift = static_cast<std::uint8_t>(shift::ctrl | shift::left_shift);
    switch (code) {
        case 8:
            return *press(Key::backspace);
        case 9:
            return *press(Key::tab);
        case 13:
            return *press(Key::enter);
        case 27:
            return *press(Key::escape);
        case 28:
            return *press(Key::backslash, shift::ctrl);
        case 29:
            return *press(Key::right_bracket, shift::ctrl);
        case 30:
            return *press(Key::digit_6, ctrl_shift);
        case 31:
            return *press(Key::minus, ctrl_shift);
        case 127:
            return *press(Key::backspace, shift::ctrl);
        default:
            if (code >= 1 && code <= 26)
                return *press(stroke_for(static_cast<std::uint8_t>('a' + code - 1))->key,
                              shift::ctrl);
            return *press(Key::digit_2, shift::ctrl);  // code 0: Ctrl+2
    }
}

/// The PC's break press: Ctrl+Scroll Lock.
inline constexpr KeyEvent ctrl_break = *press(Key::scroll_lock, shift::ctrl);

}  // namespace kav::pc
