#include "host/sdl/key_mapping.hpp"

#include <array>

#include "host/terminal/cp437.hpp"

namespace kav::window {

namespace {

/// PC scan codes by SDL scancode, for SDL scancodes 0 to 100.
constexpr std::array<std::uint8_t, 101> scan_codes = [] {
    std::array<std::uint8_t, 101> table{};
    for (int i = 0; i < 26; ++i) table[SDL_SCANCODE_A + i] = scan::letters[i];
    for (int i = 0; i < 10; ++i) table[SDL_SCANCODE_1 + i] = static_cast<std::uint8_t>(2 + i);
    table[SDL_SCANCODE_RETURN] = 28;
    table[SDL_SCANCODE_ESCAPE] = 1;
    table[SDL_SCANCODE_BACKSPACE] = 14;
    table[SDL_SCANCODE_TAB] = 15;
    table[SDL_SCANCODE_SPACE] = 57;
    table[SDL_SCANCODE_MINUS] = 12;
    table[SDL_SCANCODE_EQUALS] = 13;
    table[SDL_SCANCODE_LEFTBRACKET] = 26;
    table[SDL_SCANCODE_RIGHTBRACKET] = 27;
    table[SDL_SCANCODE_BACKSLASH] = 43;
    table[SDL_SCANCODE_NONUSHASH] = 43;
    table[SDL_SCANCODE_SEMICOLON] = 39;
    table[SDL_SCANCODE_APOSTROPHE] = 40;
    table[SDL_SCANCODE_GRAVE] = 41;
    table[SDL_SCANCODE_COMMA] = 51;
    table[SDL_SCANCODE_PERIOD] = 52;
    table[SDL_SCANCODE_SLASH] = 53;
    table[SDL_SCANCODE_CAPSLOCK] = 58;
    for (int i = 0; i < 10; ++i) table[SDL_SCANCODE_F1 + i] = static_cast<std::uint8_t>(59 + i);
    table[SDL_SCANCODE_F11] = 87;
    table[SDL_SCANCODE_F12] = 88;
    table[SDL_SCANCODE_PRINTSCREEN] = 55;
    table[SDL_SCANCODE_SCROLLLOCK] = 70;
    table[SDL_SCANCODE_PAUSE] = 69;
    table[SDL_SCANCODE_INSERT] = 82;
    table[SDL_SCANCODE_HOME] = 71;
    table[SDL_SCANCODE_PAGEUP] = 73;
    table[SDL_SCANCODE_DELETE] = 83;
    table[SDL_SCANCODE_END] = 79;
    table[SDL_SCANCODE_PAGEDOWN] = 81;
    table[SDL_SCANCODE_RIGHT] = 77;
    table[SDL_SCANCODE_LEFT] = 75;
    table[SDL_SCANCODE_DOWN] = 80;
    table[SDL_SCANCODE_UP] = 72;
    table[SDL_SCANCODE_NUMLOCKCLEAR] = 69;
    table[SDL_SCANCODE_KP_DIVIDE] = 53;
    table[SDL_SCANCODE_KP_MULTIPLY] = 55;
    table[SDL_SCANCODE_KP_MINUS] = 74;
    table[SDL_SCANCODE_KP_PLUS] = 78;
    table[SDL_SCANCODE_KP_ENTER] = 28;
    constexpr std::array<std::uint8_t, 10> keypad{79, 80, 81, 75, 76, 77, 71, 72, 73, 82};
    for (int i = 0; i < 10; ++i) table[SDL_SCANCODE_KP_1 + i] = keypad[i];
    table[SDL_SCANCODE_KP_PERIOD] = 83;
    table[SDL_SCANCODE_NONUSBACKSLASH] = 86;
    return table;
}();

/// A key of the cursor block with its plain, Ctrl and Alt scan codes.
struct Navigation {
    std::uint8_t plain;
    std::uint8_t ctrl;
    std::uint8_t alt;
};

std::optional<Navigation> navigation_of(SDL_Scancode scancode, bool keypad_as_cursor) {
    switch (scancode) {
        case SDL_SCANCODE_HOME:
            return Navigation{71, 119, 151};
        case SDL_SCANCODE_UP:
            return Navigation{72, 141, 152};
        case SDL_SCANCODE_PAGEUP:
            return Navigation{73, 132, 153};
        case SDL_SCANCODE_LEFT:
            return Navigation{75, 115, 155};
        case SDL_SCANCODE_RIGHT:
            return Navigation{77, 116, 157};
        case SDL_SCANCODE_END:
            return Navigation{79, 117, 159};
        case SDL_SCANCODE_DOWN:
            return Navigation{80, 145, 160};
        case SDL_SCANCODE_PAGEDOWN:
            return Navigation{81, 118, 161};
        case SDL_SCANCODE_INSERT:
            return Navigation{82, 146, 162};
        case SDL_SCANCODE_DELETE:
            return Navigation{83, 147, 163};
        default:
            break;
    }
    if (!keypad_as_cursor) return std::nullopt;
    switch (scancode) {
        case SDL_SCANCODE_KP_7:
            return navigation_of(SDL_SCANCODE_HOME, false);
        case SDL_SCANCODE_KP_8:
            return navigation_of(SDL_SCANCODE_UP, false);
        case SDL_SCANCODE_KP_9:
            return navigation_of(SDL_SCANCODE_PAGEUP, false);
        case SDL_SCANCODE_KP_4:
            return navigation_of(SDL_SCANCODE_LEFT, false);
        case SDL_SCANCODE_KP_5:
            return Navigation{76, 143, 0};
        case SDL_SCANCODE_KP_6:
            return navigation_of(SDL_SCANCODE_RIGHT, false);
        case SDL_SCANCODE_KP_1:
            return navigation_of(SDL_SCANCODE_END, false);
        case SDL_SCANCODE_KP_2:
            return navigation_of(SDL_SCANCODE_DOWN, false);
        case SDL_SCANCODE_KP_3:
            return navigation_of(SDL_SCANCODE_PAGEDOWN, false);
        case SDL_SCANCODE_KP_0:
            return navigation_of(SDL_SCANCODE_INSERT, false);
        case SDL_SCANCODE_KP_PERIOD:
            return navigation_of(SDL_SCANCODE_DELETE, false);
        default:
            return std::nullopt;
    }
}

bool is_keypad_digit_or_point(SDL_Scancode scancode) {
    return (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_0) ||
           scancode == SDL_SCANCODE_KP_PERIOD;
}

/// Keys that the PC keyboard sends with the extended-key prefix.
bool is_extended(SDL_Scancode scancode) {
    switch (scancode) {
        case SDL_SCANCODE_INSERT:
        case SDL_SCANCODE_DELETE:
        case SDL_SCANCODE_HOME:
        case SDL_SCANCODE_END:
        case SDL_SCANCODE_PAGEUP:
        case SDL_SCANCODE_PAGEDOWN:
        case SDL_SCANCODE_LEFT:
        case SDL_SCANCODE_RIGHT:
        case SDL_SCANCODE_UP:
        case SDL_SCANCODE_DOWN:
        case SDL_SCANCODE_KP_DIVIDE:
        case SDL_SCANCODE_KP_ENTER:
        case SDL_SCANCODE_RCTRL:
        case SDL_SCANCODE_RALT:
            return true;
        default:
            return false;
    }
}

bool is_modifier(SDL_Scancode scancode) {
    switch (scancode) {
        case SDL_SCANCODE_LSHIFT:
        case SDL_SCANCODE_RSHIFT:
        case SDL_SCANCODE_LCTRL:
        case SDL_SCANCODE_RCTRL:
        case SDL_SCANCODE_LALT:
        case SDL_SCANCODE_RALT:
        case SDL_SCANCODE_LGUI:
        case SDL_SCANCODE_RGUI:
        case SDL_SCANCODE_MODE:
        case SDL_SCANCODE_CAPSLOCK:
        case SDL_SCANCODE_NUMLOCKCLEAR:
        case SDL_SCANCODE_SCROLLLOCK:
            return true;
        default:
            return false;
    }
}

/// Decodes the next code point of `text` from `at`, advancing it; a broken
/// sequence gives U+FFFD, which code page 437 lacks.
char32_t next_code_point(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at++);
    int extra = 0;
    char32_t value = 0;
    if (lead < 0x80) return lead;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        value = lead & 0x07;
    } else {
        return 0xFFFD;
    }
    for (int i = 0; i < extra; ++i) {
        if (at >= text.size() || (byte(at) & 0xC0) != 0x80) return 0xFFFD;
        value = (value << 6) | (byte(at++) & 0x3F);
    }
    return value;
}

char32_t lower_ascii(char32_t c) {
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

}  // namespace

std::optional<std::uint8_t> cp437_from_unicode(char32_t code_point) {
    // Codes 1-31 are left out: their symbols typed or pasted would otherwise
    // act as control keys (the heart of code 3 as Ctrl+C).
    const auto code = terminal::unicode_to_cp437(code_point);
    if (!code || *code < 32) return std::nullopt;
    return code;
}

std::uint8_t shift_flags_of(std::uint16_t sdl_modifiers) {
    std::uint8_t flags = 0;
    if (sdl_modifiers & KMOD_SHIFT) flags |= shift::left_shift | shift::right_shift;
    if (sdl_modifiers & KMOD_CTRL) flags |= shift::ctrl;
    if (sdl_modifiers & KMOD_ALT) flags |= shift::alt;
    if (sdl_modifiers & KMOD_SCROLL) flags |= shift::scroll_lock;
    if (sdl_modifiers & KMOD_NUM) flags |= shift::num_lock;
    if (sdl_modifiers & KMOD_CAPS) flags |= shift::caps_lock;
    return flags;
}

std::uint8_t pc_scan_code(SDL_Scancode scancode) {
    const auto index = static_cast<std::size_t>(scancode);
    return index < scan_codes.size() ? scan_codes[index] : 0;
}

bool is_full_screen_key(const SDL_Keysym& keysym) {
    return (keysym.mod & KMOD_ALT) != 0 && (keysym.mod & KMOD_CTRL) == 0 &&
           (keysym.scancode == SDL_SCANCODE_RETURN || keysym.scancode == SDL_SCANCODE_KP_ENTER);
}

std::vector<KeyEvent> KeyMapper::key_down(const SDL_Keysym& keysym) {
    std::vector<KeyEvent> presses = flush();
    const SDL_Scancode code = keysym.scancode;
    if (is_modifier(code) && code != SDL_SCANCODE_SCROLLLOCK) return presses;

    const bool extended = is_extended(code);
    std::uint8_t flags = shift_flags_of(keysym.mod);
    if (extended) flags |= shift::extended;
    const bool shifted = (keysym.mod & KMOD_SHIFT) != 0;
    const bool ctrl = (keysym.mod & KMOD_CTRL) != 0;
    const bool left_alt = (keysym.mod & KMOD_LALT) != 0;
    const bool right_alt = (keysym.mod & KMOD_RALT) != 0;
    const bool alt = left_alt || right_alt;
    const std::uint8_t scan = pc_scan_code(code);

    // The key makes its own press; whatever text SDL reports for it is dropped.
    const auto press = [&](std::uint8_t character, std::uint8_t scan_code) {
        presses.push_back(KeyEvent{character, scan_code, flags, extended});
        pending_ = Pending{scan, flags, true, std::nullopt, 0};
        return presses;
    };
    const auto nothing = [&] {
        pending_ = Pending{scan, flags, true, std::nullopt, 0};
        return presses;
    };

    // Ctrl+Pause (Break) and Ctrl+Scroll Lock are the PC's break key.
    if (code == SDL_SCANCODE_PAUSE || code == SDL_SCANCODE_SCROLLLOCK) {
        if (!ctrl) return nothing();
        flags &= static_cast<std::uint8_t>(~shift::extended);
        presses.push_back(KeyEvent{0, scan::scroll_lock, flags, false});
        pending_ = Pending{scan, flags, true, std::nullopt, 0};
        return presses;
    }
    if (is_full_screen_key(keysym)) return nothing();

    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12) {
        const int n = code - SDL_SCANCODE_F1;  // 0-11
        if (n < 10) {
            const int base = alt ? 104 : ctrl ? 94 : shifted ? 84 : 59;
            return press(0, static_cast<std::uint8_t>(base + n));
        }
        const int base = alt ? 139 : ctrl ? 137 : shifted ? 135 : 133;
        return press(0, static_cast<std::uint8_t>(base + n - 10));
    }

    const bool num_lock = (keysym.mod & KMOD_NUM) != 0;
    // The keypad's digits are cursor keys without Num Lock, and also with
    // Ctrl or Alt held, as on the PC.
    const bool keypad_as_cursor = is_keypad_digit_or_point(code) && (!num_lock || ctrl || left_alt);
    if (const auto nav = navigation_of(code, keypad_as_cursor)) {
        if (left_alt) return nav->alt != 0 ? press(0, nav->alt) : nothing();
        return press(0, ctrl ? nav->ctrl : nav->plain);
    }

    switch (code) {
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            if (alt) return press(0, scan::enter);
            return press(ctrl ? 10 : 13, scan::enter);
        case SDL_SCANCODE_ESCAPE:
            return alt ? press(0, scan::escape) : press(27, scan::escape);
        case SDL_SCANCODE_BACKSPACE:
            if (alt) return press(0, scan::backspace);
            return press(ctrl ? 127 : 8, scan::backspace);
        case SDL_SCANCODE_TAB:
            if (alt) return press(0, 165);
            if (ctrl) return press(0, 148);
            return shifted ? press(0, scan::shift_tab) : press(9, scan::tab);
        default:
            break;
    }

    // From here on the keys that type characters.
    const bool has_character = keysym.sym > 0 && (keysym.sym & SDLK_SCANCODE_MASK) == 0;
    const char32_t plain = has_character ? lower_ascii(static_cast<char32_t>(keysym.sym)) : 0;
    const bool letter = plain >= 'a' && plain <= 'z';

    if (ctrl && !alt) {
        if (letter) return press(static_cast<std::uint8_t>(plain - 'a' + 1), scan);
        switch (plain) {
            case '[':
                return press(27, scan);
            case '\\':
                return press(28, scan);
            case ']':
                return press(29, scan);
            case '6':
                return press(30, scan);
            case '-':
                return press(31, scan);
            case '2':
                return press(0, 3);
            case ' ':
                return press(' ', scan);
            default:
                return nothing();
        }
    }
    if (ctrl) return nothing();  // Ctrl+Alt with a character key: none on the PC

    const auto alt_press = [&]() -> std::optional<KeyEvent> {
        std::uint8_t alt_scan = scan;
        std::uint8_t character = 0;
        if (letter)
            alt_scan = scan::letters[plain - 'a'];
        else if (plain >= '1' && plain <= '9')
            alt_scan = static_cast<std::uint8_t>(120 + plain - '1');
        else if (plain == '0')
            alt_scan = 129;
        else if (plain == '-')
            alt_scan = 130;
        else if (plain == '=')
            alt_scan = 131;
        else if (plain == ' ')
            character = ' ';
        if (alt_scan == 0) return std::nullopt;
        return KeyEvent{character, alt_scan, flags, extended};
    };
    if (left_alt) {
        const auto combination = alt_press();
        return combination ? press(combination->character, combination->scan_code) : nothing();
    }

    // A key that types: its press is made when its text arrives. Right Alt
    // is AltGr on many layouts; when the key types nothing else with it than
    // without it, it is an Alt combination.
    pending_ = Pending{scan, flags, false, right_alt ? alt_press() : std::nullopt, plain};
    return presses;
}

std::vector<KeyEvent> KeyMapper::text_input(std::string_view utf8) {
    std::vector<char32_t> code_points;
    for (std::size_t at = 0; at < utf8.size();) code_points.push_back(next_code_point(utf8, at));

    std::vector<KeyEvent> presses;
    const std::optional<Pending> key = pending_;
    pending_.reset();
    if (key && key->drop_text) return presses;
    if (key && key->alt_press && code_points.size() == 1 &&
        lower_ascii(code_points[0]) == key->plain_character) {
        presses.push_back(*key->alt_press);
        return presses;
    }
    // The key's scan code goes with its character when it typed exactly one.
    const bool own_key = key && code_points.size() == 1;
    for (const char32_t code_point : code_points) {
        const auto character = cp437_from_unicode(code_point);
        if (!character) continue;
        presses.push_back(KeyEvent{*character, own_key ? key->scan_code : std::uint8_t{0},
                                   key ? key->shift_flags : std::uint8_t{0}, false});
    }
    return presses;
}

std::vector<KeyEvent> KeyMapper::flush() {
    std::vector<KeyEvent> presses;
    if (pending_ && !pending_->drop_text && pending_->alt_press)
        presses.push_back(*pending_->alt_press);
    pending_.reset();
    return presses;
}

}  // namespace kav::window
