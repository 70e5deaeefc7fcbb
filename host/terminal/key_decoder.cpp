#include "host/terminal/key_decoder.hpp"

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
/// Ctrl+Break, which terminals do not send.
std::optional<KeyEvent> function_key(int number, std::uint8_t flags) {
    const bool alt = (flags & shift::alt) != 0;
    const bool ctrl = (flags & shift::ctrl) != 0;
    if (number == 12 && ctrl && !alt) return pc::press(Key::scroll_lock, flags);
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
    bool private_marker = false;
};

Parameters parse_parameters(std::string_view text) {
    Parameters p;
    if (!text.empty() && (text[0] == '<' || text[0] == '=' || text[0] == '>' || text[0] == '?')) {
        p.private_marker = true;
        return p;
    }
    // Only the main value of the first two fields counts; sub-parameters
    // (after a colon) are skipped.
    int field = 0;
    bool sub = false;
    int value = -1;
    auto store = [&] {
        if (value >= 0 && field <= 1) (field == 0 ? p.first : p.second) = value;
    };
    for (char c : text) {
        if (c == ';') {
            store();
            ++field;
            value = -1;
            sub = false;
        } else if (c == ':') {
            sub = true;
        } else if (c >= '0' && c <= '9' && !sub) {
            value = (value < 0 ? 0 : value) * 10 + (c - '0');
            if (value > 100000) value = 100000;
        }
    }
    store();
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
        case 'u':
            if (const auto key = kitty_keypad_key(p.first, flags)) return key;
            return unicode_key(p.first, flags);
        default:
            if (auto key = letter_final_key(final, flags)) return key;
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

// --- one key from the front of the input ---------------------------------

struct Parsed {
    std::size_t length = 0;  // bytes taken; 0: unfinished, wait for more
    std::optional<KeyEvent> key;
};

constexpr std::size_t longest_sequence = 32;

/// The control sequence after ESC [ or ESC O, starting at `start`: its
/// parameter bytes and final byte. rxvt ends some with '$'.
struct SequenceEnd {
    enum { complete, unfinished, broken } state;
    std::size_t final_at;
};

SequenceEnd find_final(std::string_view s, std::size_t start) {
    for (std::size_t i = start; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (i - start > longest_sequence) return {SequenceEnd::broken, i};
        if (c >= 0x30 && c <= 0x3F) continue;  // parameters
        if (c == '$' && i > start) return {SequenceEnd::complete, i};
        if (c >= 0x20 && c <= 0x2F) continue;  // intermediates
        if (c >= 0x40 && c <= 0x7E) return {SequenceEnd::complete, i};
        return {SequenceEnd::broken, i};
    }
    return {SequenceEnd::unfinished, s.size()};
}

Parsed parse_escape(std::string_view s, bool final) {
    if (s.size() < 2) {
        if (final) return {1, pc::control(27)};
        return {};
    }
    const auto next = static_cast<unsigned char>(s[1]);
    if (next == '[' || next == 'O') {
        if (next == '[' && s.size() >= 3 && s[2] == '[') {
            // The Linux console's F1-F5: ESC [ [ A to ESC [ [ E.
            if (s.size() < 4) {
                if (final) return {2, alt_key('[')};
                return {};
            }
            if (s[3] >= 'A' && s[3] <= 'E') return {4, function_key(s[3] - 'A' + 1, 0)};
            return {4, std::nullopt};
        }
        const SequenceEnd end = find_final(s, 2);
        if (end.state == SequenceEnd::unfinished) {
            // Alt with [ or O sends the same two bytes as a sequence's start.
            if (final) return {2, alt_key(next)};
            return {};
        }
        if (end.state == SequenceEnd::broken) return {end.final_at, std::nullopt};
        const std::string_view parameters = s.substr(2, end.final_at - 2);
        const char last = s[end.final_at];
        return {end.final_at + 1,
                next == '[' ? csi_key(parameters, last) : ss3_key(parameters, last)};
    }
    if (next == 0x1B || next >= 0x80) return {1, pc::control(27)};
    if (next >= 0x20 && next < 0x7F) return {2, alt_key(next)};
    if (const auto key = alt_control_key(next)) return {2, key};
    return {1, pc::control(27)};
}

Parsed parse_utf8(std::string_view s, bool final) {
    const host::Utf8Char decoded = host::decode_utf8(s);
    if (decoded.length == 0) return final ? Parsed{1, std::nullopt} : Parsed{};
    if (!decoded.character) return {decoded.length, std::nullopt};
    // A character without a code page 437 code is dropped.
    const auto code = host::typed_cp437(*decoded.character);
    if (!code) return {decoded.length, std::nullopt};
    return {decoded.length, pc::typed(*code)};
}

Parsed parse_one(std::string_view s, bool final) {
    const auto b = static_cast<unsigned char>(s[0]);
    if (b == 0x1B) return parse_escape(s, final);
    if (b < 0x20 || b == 0x7F) return {1, control_key(b)};
    if (b < 0x80) return {1, pc::typed(b)};
    return parse_utf8(s, final);
}

}  // namespace

void KeyDecoder::decode(bool final, std::vector<KeyEvent>& keys) {
    std::size_t at = 0;
    while (at < pending_.size()) {
        const Parsed parsed = parse_one(std::string_view(pending_).substr(at), final);
        if (parsed.length == 0) break;
        if (parsed.key) keys.push_back(*parsed.key);
        at += parsed.length;
    }
    pending_.erase(0, at);
}

void KeyDecoder::feed(std::string_view bytes, Micros now, std::vector<KeyEvent>& keys) {
    expire(now, keys);
    const bool was_empty = pending_.empty();
    pending_.append(bytes);
    const std::size_t before = pending_.size();
    decode(false, keys);
    // What is left arrived now at the latest.
    if (was_empty || pending_.size() < before) pending_since_ = now;
}

void KeyDecoder::expire(Micros now, std::vector<KeyEvent>& keys) {
    if (pending_.empty() || now - pending_since_ < escape_timeout) return;
    decode(true, keys);
}

std::optional<Micros> KeyDecoder::deadline() const {
    if (pending_.empty()) return std::nullopt;
    return pending_since_ + escape_timeout;
}

}  // namespace kav::terminal
