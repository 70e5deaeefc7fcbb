#include "host/sdl/key_mapping.hpp"

#include <array>

#include "host/common/cp437.hpp"
#include "host/common/key_rules.hpp"

namespace kav::window {

namespace {

using pc::Key;

/// The PC key at each of SDL's physical key positions that the PC keyboard
/// has, for SDL scancodes 0 to 100.
constexpr std::array<std::optional<Key>, 101> pc_keys = [] {
    std::array<std::optional<Key>, 101> table{};
    const auto run = [&table](int first_scancode, Key first_key, int count) {
        for (int i = 0; i < count; ++i)
            table[first_scancode + i] = static_cast<Key>(static_cast<int>(first_key) + i);
    };
    // SDL counts the letters in the alphabet's order, the PC in its rows.
    constexpr Key letters[] = {Key::a, Key::b, Key::c, Key::d, Key::e, Key::f, Key::g,
                               Key::h, Key::i, Key::j, Key::k, Key::l, Key::m, Key::n,
                               Key::o, Key::p, Key::q, Key::r, Key::s, Key::t, Key::u,
                               Key::v, Key::w, Key::x, Key::y, Key::z};
    for (int i = 0; i < 26; ++i) table[SDL_SCANCODE_A + i] = letters[i];
    run(SDL_SCANCODE_1, Key::digit_1, 10);
    table[SDL_SCANCODE_RETURN] = Key::enter;
    table[SDL_SCANCODE_ESCAPE] = Key::escape;
    table[SDL_SCANCODE_BACKSPACE] = Key::backspace;
    table[SDL_SCANCODE_TAB] = Key::tab;
    table[SDL_SCANCODE_SPACE] = Key::space;
    table[SDL_SCANCODE_MINUS] = Key::minus;
    table[SDL_SCANCODE_EQUALS] = Key::equals;
    table[SDL_SCANCODE_LEFTBRACKET] = Key::left_bracket;
    table[SDL_SCANCODE_RIGHTBRACKET] = Key::right_bracket;
    table[SDL_SCANCODE_BACKSLASH] = Key::backslash;
    table[SDL_SCANCODE_NONUSHASH] = Key::backslash;
    table[SDL_SCANCODE_SEMICOLON] = Key::semicolon;
    table[SDL_SCANCODE_APOSTROPHE] = Key::apostrophe;
    table[SDL_SCANCODE_GRAVE] = Key::grave;
    table[SDL_SCANCODE_COMMA] = Key::comma;
    table[SDL_SCANCODE_PERIOD] = Key::period;
    table[SDL_SCANCODE_SLASH] = Key::slash;
    table[SDL_SCANCODE_CAPSLOCK] = Key::caps_lock;
    run(SDL_SCANCODE_F1, Key::f1, 12);
    table[SDL_SCANCODE_PRINTSCREEN] = Key::print_screen;
    table[SDL_SCANCODE_SCROLLLOCK] = Key::scroll_lock;
    table[SDL_SCANCODE_PAUSE] = Key::pause;
    table[SDL_SCANCODE_INSERT] = Key::insert;
    table[SDL_SCANCODE_HOME] = Key::home;
    table[SDL_SCANCODE_PAGEUP] = Key::page_up;
    table[SDL_SCANCODE_DELETE] = Key::del;
    table[SDL_SCANCODE_END] = Key::end;
    table[SDL_SCANCODE_PAGEDOWN] = Key::page_down;
    table[SDL_SCANCODE_RIGHT] = Key::right;
    table[SDL_SCANCODE_LEFT] = Key::left;
    table[SDL_SCANCODE_DOWN] = Key::down;
    table[SDL_SCANCODE_UP] = Key::up;
    table[SDL_SCANCODE_NUMLOCKCLEAR] = Key::num_lock;
    table[SDL_SCANCODE_KP_DIVIDE] = Key::keypad_divide;
    table[SDL_SCANCODE_KP_MULTIPLY] = Key::keypad_multiply;
    table[SDL_SCANCODE_KP_MINUS] = Key::keypad_minus;
    table[SDL_SCANCODE_KP_PLUS] = Key::keypad_plus;
    table[SDL_SCANCODE_KP_ENTER] = Key::keypad_enter;
    run(SDL_SCANCODE_KP_1, Key::keypad_1, 9);
    table[SDL_SCANCODE_KP_0] = Key::keypad_0;
    table[SDL_SCANCODE_KP_PERIOD] = Key::keypad_period;
    table[SDL_SCANCODE_NONUSBACKSLASH] = Key::extra_backslash;
    return table;
}();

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

char32_t lower_ascii(char32_t c) {
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

/// Alt with a key that types. The layout's letters and digits (with - and =)
/// name their key, so that Alt+A is the same press wherever the layout puts
/// the A; any other key is taken by its position.
std::optional<KeyEvent> alt_press(char32_t plain, std::optional<Key> position, std::uint8_t held) {
    const bool named = (plain >= 'a' && plain <= 'z') || (plain >= '0' && plain <= '9') ||
                       plain == '-' || plain == '=';
    if (named) return pc::press(pc::stroke_for(static_cast<std::uint8_t>(plain))->key, held);
    if (!position) return std::nullopt;
    return pc::press(*position, held);
}

}  // namespace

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

std::optional<pc::Key> pc_key(SDL_Scancode scancode) {
    const auto index = static_cast<std::size_t>(scancode);
    return index < pc_keys.size() ? pc_keys[index] : std::nullopt;
}

bool is_full_screen_key(const SDL_Keysym& keysym) {
    return (keysym.mod & KMOD_ALT) != 0 && (keysym.mod & KMOD_CTRL) == 0 &&
           (keysym.scancode == SDL_SCANCODE_RETURN || keysym.scancode == SDL_SCANCODE_KP_ENTER);
}

std::vector<KeyEvent> KeyMapper::key_down(const SDL_Keysym& keysym) {
    std::vector<KeyEvent> presses = flush();
    const SDL_Scancode code = keysym.scancode;
    if (is_modifier(code) && code != SDL_SCANCODE_SCROLLLOCK) return presses;

    const std::optional<Key> key = pc_key(code);
    const std::uint8_t held = shift_flags_of(keysym.mod);
    const bool extended = key && pc::is_extended(*key);
    const auto flags = static_cast<std::uint8_t>(held | (extended ? shift::extended : 0));
    const std::uint8_t scan = key ? pc::scan_code(*key) : 0;
    const bool ctrl = (keysym.mod & KMOD_CTRL) != 0;
    const bool left_alt = (keysym.mod & KMOD_LALT) != 0;
    const bool right_alt = (keysym.mod & KMOD_RALT) != 0;

    // The key makes its own press, or none; whatever text SDL reports for it
    // is dropped.
    const auto own = [&](std::optional<KeyEvent> press) {
        if (press) presses.push_back(*press);
        pending_ = Pending{scan, flags, true, std::nullopt, 0};
        return presses;
    };
    if (is_full_screen_key(keysym)) return own(std::nullopt);
    if (key) {
        if (const auto press = host::own_press(*key, held, ctrl, left_alt, right_alt))
            return own(*press);
    }

    // From here on the keys that type characters.
    const bool has_character = keysym.sym > 0 && (keysym.sym & SDLK_SCANCODE_MASK) == 0;
    const char32_t plain = has_character ? lower_ascii(static_cast<char32_t>(keysym.sym)) : 0;
    const bool alt = left_alt || right_alt;

    if (ctrl && !alt) {
        // The layout says which character the key is, its position gives the
        // scan code: Ctrl with the key that says A is Ctrl+A on any layout.
        const auto stroke =
            plain < 128 ? pc::stroke_for(static_cast<std::uint8_t>(plain)) : std::nullopt;
        if (!stroke || stroke->shifted) return own(std::nullopt);
        auto press = pc::press(stroke->key, held);
        if (press && press->character != 0) press->scan_code = scan;
        return own(press);
    }
    if (ctrl) return own(std::nullopt);  // Ctrl+Alt with a character key: none on the PC

    if (left_alt) return own(alt_press(plain, key, held));

    // A key that types: its press is made when its text arrives. Right Alt
    // is AltGr on many layouts; when the key types nothing else with it than
    // without it, it is an Alt combination.
    pending_ =
        Pending{scan, flags, false, right_alt ? alt_press(plain, key, held) : std::nullopt, plain};
    return presses;
}

std::vector<KeyEvent> KeyMapper::text_input(std::string_view utf8) {
    std::vector<char32_t> code_points;
    for (std::string_view rest = utf8; !rest.empty();) {
        const host::Utf8Char decoded = host::decode_utf8(rest);
        // A sequence cut short by the end of the text is broken as well.
        rest.remove_prefix(decoded.length == 0 ? rest.size() : decoded.length);
        code_points.push_back(decoded.character.value_or(U'\uFFFD'));
    }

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
        const auto character = host::typed_cp437(code_point);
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
