#include "host/terminal/keys/key_decoder.hpp"

#include <cstring>
#include <iterator>

#include "console/pc_keys.hpp"
#include "host/common/cp437.hpp"

namespace kav::terminal {

namespace {

using pc::Key;

constexpr std::uint8_t shifted = shift::left_shift;

// --- characters and control bytes ----------------------------------------

/// Alt with a printable ASCII character (Shift where the US layout needs it
/// for the character).
KeyEvent alt_key(std::uint8_t c) {
    const auto stroke = pc::stroke_for(c);
    if (!stroke) return {0, 0, shift::alt};
    return *pc::press(stroke->key,
                      static_cast<std::uint8_t>((stroke->shifted ? shifted : 0) | shift::alt));
}

/// A control byte on its own. Terminals send 127 or 8 for Backspace.
std::optional<KeyEvent> control_key(std::uint8_t b) {
    if (b == 0x00) return ctrl_break_key;  // Ctrl+Space
    if (b == 0x7F) return pc::control(8);
    if (b < 0x20) return pc::control(b);
    return std::nullopt;
}

/// Alt with the control keys that terminals send after an Esc: Backspace
/// and Enter. Any other control byte after an Esc is an Esc of its own
/// followed by that key, so that an Esc is never lost to what comes next.
std::optional<KeyEvent> alt_control_key(std::uint8_t b) {
    switch (b) {
        case 0x08:
        case 0x7F:
            return pc::press(Key::backspace, shift::alt);
        case 0x0D:
            return pc::press(Key::enter, shift::alt);
        default:
            return std::nullopt;
    }
}

// --- keys with modifiers -----------------------------------------------

/// The xterm modifier parameter (1 + bits: 1 Shift, 2 Alt, 4 Ctrl, 8 Meta)
/// as PC shift flags; Meta counts as Alt.
std::uint8_t modifier_flags(int parameter) {
    const int bits = parameter > 1 ? parameter - 1 : 0;
    std::uint8_t flags = 0;
    if (bits & 1) flags |= shifted;
    if (bits & (2 | 8)) flags |= shift::alt;
    if (bits & 4) flags |= shift::ctrl;
    return flags;
}

/// F1-F12 (`number` 1-12). Ctrl+F12 stands for Ctrl+Scroll Lock, the PC's
/// Ctrl+Break, which terminals do not send. F3 alone is F2 too
/// (`second_f2_key`).
std::optional<KeyEvent> function_key(int number, std::uint8_t flags) {
    const bool alt = (flags & shift::alt) != 0;
    const bool ctrl = (flags & shift::ctrl) != 0;
    if (number == 12 && ctrl && !alt) return pc::press(Key::scroll_lock, flags);
    if (flags == 0 && pc::function_key(number) == second_f2_key) number = 2;
    return pc::press(pc::function_key(number), flags);
}

/// The keys of the `CSI number ~` form (vt220 and xterm).
std::optional<KeyEvent> tilde_key(int number, std::uint8_t flags) {
    switch (number) {
        case 1:
        case 7:
            return pc::press(Key::home, flags);
        case 2:
            return pc::press(Key::insert, flags);
        case 3:
            return pc::press(Key::del, flags);
        case 4:
        case 8:
            return pc::press(Key::end, flags);
        case 5:
            return pc::press(Key::page_up, flags);
        case 6:
            return pc::press(Key::page_down, flags);
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            return function_key(number - 10, flags);
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            return function_key(number - 11, flags);
        case 23:
        case 24:
            return function_key(number - 12, flags);
        default:
            return std::nullopt;
    }
}

/// A final letter shared by the CSI and SS3 forms: cursor keys, Home, End
/// and F1-F4.
std::optional<KeyEvent> letter_final_key(char final, std::uint8_t flags) {
    switch (final) {
        case 'A':
            return pc::press(Key::up, flags);
        case 'B':
            return pc::press(Key::down, flags);
        case 'C':
            return pc::press(Key::right, flags);
        case 'D':
            return pc::press(Key::left, flags);
        case 'H':
            return pc::press(Key::home, flags);
        case 'F':
            return pc::press(Key::end, flags);
        case 'E':
            return pc::press(Key::keypad_5, flags);
        case 'P':
        case 'Q':
        case 'R':
        case 'S':
            return function_key(final - 'P' + 1, flags);
        default:
            return std::nullopt;
    }
}

/// rxvt's shifted (`CSI a`) and controlled (`SS3 a`) cursor keys.
std::optional<KeyEvent> rxvt_arrow(char final, std::uint8_t flags) {
    static constexpr Key arrows[] = {Key::up, Key::down, Key::right, Key::left};
    if (final < 'a' || final > 'd') return std::nullopt;
    return pc::press(arrows[final - 'a'], flags);
}

/// A key of the `CSI code ; modifiers u` form.
std::optional<KeyEvent> unicode_key(int code, std::uint8_t flags) {
    switch (code) {
        case 27:
            return pc::press(Key::escape, flags);
        case 13:
            return pc::press(Key::enter, flags);
        case 9:
            return pc::press(Key::tab, flags);
        case 127:
        case 8:
            return pc::press(Key::backspace, flags);
        default:
            break;
    }
    // Ctrl+Space, which the terminal's own keys send as the byte 0.
    if (code == ' ' && (flags & (shift::ctrl | shift::alt)) == shift::ctrl) return ctrl_break_key;
    if (code < 32 || code > 126) return std::nullopt;
    const auto stroke = pc::stroke_for(static_cast<std::uint8_t>(code));
    if (!stroke) return std::nullopt;
    return pc::press(stroke->key,
                     static_cast<std::uint8_t>(flags | (stroke->shifted ? shifted : 0)));
}

struct Parameters {
    int first = 1;
    int second = 1;
    int third = -1;  // -1: none
    int fields = 0;  // how many there are (an empty text has none)
    /// The kitty protocol's event type, the sub-parameter of the modifiers
    /// (1 press, 2 repeat, 3 release).
    int event = 1;
    bool private_marker = false;
};

Parameters parse_parameters(std::string_view text) {
    Parameters p;
    if (!text.empty() && (text[0] == '<' || text[0] == '=' || text[0] == '>' || text[0] == '?')) {
        p.private_marker = true;
        return p;
    }
    // Only the main value of the first three fields counts, and the first
    // sub-parameter (after a colon) of the second; the others are skipped.
    int field = 0;
    int sub = 0;
    int value = -1;
    int sub_value = -1;
    auto store = [&] {
        if (value >= 0 && field <= 2)
            (field == 0 ? p.first : field == 1 ? p.second : p.third) = value;
        if (sub_value >= 0 && field == 1) p.event = sub_value;
    };
    for (char c : text) {
        if (c == ';') {
            store();
            ++field;
            value = -1;
            sub_value = -1;
            sub = 0;
        } else if (c == ':') {
            ++sub;
        } else if (c >= '0' && c <= '9' && sub <= 1) {
            int& into = sub == 0 ? value : sub_value;
            into = (into < 0 ? 0 : into) * 10 + (c - '0');
            if (into > 100000) into = 100000;
        }
    }
    store();
    p.fields = text.empty() ? 0 : field + 1;
    return p;
}

/// The keypad's keys in the kitty keyboard protocol, by their own codes:
/// the digits and signs (57399-57415) as with Num Lock, the cursor keys that
/// the digits give without it (57417-57427) as without.
std::optional<KeyEvent> kitty_keypad_key(int code, std::uint8_t flags) {
    static constexpr Key typed[] = {
        Key::keypad_0,        Key::keypad_1,     Key::keypad_2,      Key::keypad_3,
        Key::keypad_4,        Key::keypad_5,     Key::keypad_6,      Key::keypad_7,
        Key::keypad_8,        Key::keypad_9,     Key::keypad_period, Key::keypad_divide,
        Key::keypad_multiply, Key::keypad_minus, Key::keypad_plus,   Key::keypad_enter,
        Key::equals,
    };
    static constexpr Key moves[] = {
        Key::keypad_4, Key::keypad_6,      Key::keypad_8, Key::keypad_2,
        Key::keypad_9, Key::keypad_3,      Key::keypad_7, Key::keypad_1,
        Key::keypad_0, Key::keypad_period, Key::keypad_5,
    };
    constexpr int first_typed = 57399;
    constexpr int first_move = 57417;
    if (code >= first_typed && code < first_typed + static_cast<int>(std::size(typed)))
        return pc::press(typed[code - first_typed],
                         static_cast<std::uint8_t>(flags | shift::num_lock));
    if (code >= first_move && code < first_move + static_cast<int>(std::size(moves)))
        return pc::press(moves[code - first_move], flags);
    return std::nullopt;
}

std::optional<KeyEvent> csi_key(std::string_view parameters, char final) {
    const Parameters p = parse_parameters(parameters);
    if (p.private_marker) return std::nullopt;  // reports and mouse events
    // A key let go (the kitty protocol, where release events are asked for)
    // is no press.
    if (p.event == 3) return std::nullopt;
    // xterm's modifyOtherKeys: CSI 27 ; modifiers ; code ~, the code as in
    // the kitty protocol's CSI code ; modifiers u.
    if (final == '~' && p.first == 27 && p.fields == 3 && p.third >= 0)
        return unicode_key(p.third, modifier_flags(p.second));
    if (final == 'u') {
        const std::uint8_t flags = modifier_flags(p.second);
        if (const auto key = kitty_keypad_key(p.first, flags)) return key;
        return unicode_key(p.first, flags);
    }
    // A key has at most a number and an xterm modifier (1 to 16); a report
    // with a final letter of a key has other numbers (a cursor position
    // report, ESC [ 12 ; 40 R, is no F3).
    if (p.fields > 2 || p.second > 16) return std::nullopt;
    const std::uint8_t flags = modifier_flags(p.second);
    switch (final) {
        case '~':
            return tilde_key(p.first, flags);
        case '^':  // rxvt: Ctrl
            return tilde_key(p.first, shift::ctrl);
        case '$':  // rxvt: Shift
            return tilde_key(p.first, shifted);
        case '@':  // rxvt: Ctrl+Shift
            return tilde_key(p.first, static_cast<std::uint8_t>(shift::ctrl | shifted));
        case 'Z':
            return pc::press(Key::tab, shifted);
        default:
            // The letter keys come as ESC [ letter, or ESC [ 1 ; modifier letter;
            // a modifier of 1 is never sent (ESC [ 1 ; 1 R reports the cursor
            // at the first cell).
            if (p.first != 1 || (p.fields == 2 && p.second == 1)) return std::nullopt;
            if (auto key = letter_final_key(final, flags)) return key;
            if (!parameters.empty()) return std::nullopt;
            return rxvt_arrow(final, shifted);
    }
}

std::optional<KeyEvent> ss3_key(std::string_view parameters, char final) {
    const Parameters p = parse_parameters(parameters);
    // Old xterms put the modifier alone: ESC O 5 A.
    const std::uint8_t flags = modifier_flags(
        parameters.find(';') == std::string_view::npos && !parameters.empty() ? p.first : p.second);
    if (auto key = letter_final_key(final, flags)) return key;
    if (auto key = rxvt_arrow(final, shift::ctrl)) return key;
    // The numeric keypad in application mode, with Num Lock on; X is the
    // keypad's = of some terminals, typed as the main block's.
    static constexpr const char* pad_finals = "pqrstuvwxynjkmoMX";
    static constexpr Key pad_keys[] = {
        Key::keypad_0,    Key::keypad_1,     Key::keypad_2,      Key::keypad_3,
        Key::keypad_4,    Key::keypad_5,     Key::keypad_6,      Key::keypad_7,
        Key::keypad_8,    Key::keypad_9,     Key::keypad_period, Key::keypad_multiply,
        Key::keypad_plus, Key::keypad_minus, Key::keypad_divide, Key::keypad_enter,
        Key::equals,
    };
    if (const char* at = std::strchr(pad_finals, final); at != nullptr && final != '\0')
        return pc::press(pad_keys[at - pad_finals], shift::num_lock);
    return std::nullopt;
}

// --- tokens to keys -----------------------------------------------------

/// The key a token stands for, if any.
std::optional<KeyEvent> token_key(const Token& token) {
    const char32_t c = token.character;
    switch (token.kind) {
        case TokenKind::character:
            if (c < 0x20 || c == 0x7F) return control_key(static_cast<std::uint8_t>(c));
            if (c < 0x80) return pc::typed(static_cast<std::uint8_t>(c));
            // A character without a code page 437 code is dropped.
            if (const auto code = host::typed_cp437(c)) return pc::typed(*code);
            return std::nullopt;
        case TokenKind::escape:
            return pc::control(27);
        case TokenKind::alt_character:
            if (c < 0x20 || c == 0x7F) return alt_control_key(static_cast<std::uint8_t>(c));
            return alt_key(static_cast<std::uint8_t>(c));
        case TokenKind::control_sequence:
            // Intermediate bytes mark replies (ESC [ ? 2026 ; 2 $ y).
            if (!token.intermediates.empty()) return std::nullopt;
            return csi_key(token.parameters, token.final);
        case TokenKind::ss3:
            if (!token.intermediates.empty()) return std::nullopt;
            return ss3_key(token.parameters, token.final);
        case TokenKind::linux_function_key:
            if (token.final >= 'A' && token.final <= 'E')
                return function_key(token.final - 'A' + 1, 0);
            return std::nullopt;
        case TokenKind::mouse:
        case TokenKind::string:
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

void KeyDecoder::take(const Token& token, std::vector<KeyEvent>& keys) {
    if (const auto key = token_key(token)) {
        keys.push_back(*key);
    } else if (token.kind != TokenKind::character && replies_) {
        replies_(token);
    }
}

void KeyDecoder::feed(std::string_view bytes, Micros now, std::vector<KeyEvent>& keys) {
    expire(now, keys);
    if (bytes.empty()) return;
    tokenizer_.feed(bytes, [&](const Token& token) { take(token, keys); });
    last_byte_at_ = now;
}

void KeyDecoder::expire(Micros now, std::vector<KeyEvent>& keys) {
    if (!tokenizer_.pending() || now - last_byte_at_ < escape_timeout) return;
    tokenizer_.finish([&](const Token& token) { take(token, keys); });
}

std::optional<Micros> KeyDecoder::deadline() const {
    if (!tokenizer_.pending()) return std::nullopt;
    return last_byte_at_ + escape_timeout;
}

}  // namespace kav::terminal
