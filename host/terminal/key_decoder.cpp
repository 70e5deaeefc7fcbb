#include "host/terminal/key_decoder.hpp"

#include <cstring>

#include "host/terminal/cp437.hpp"

namespace kav::terminal {

namespace {

constexpr std::uint8_t shifted = shift::left_shift;

// --- printable characters ----------------------------------------------

struct KeyRow {
    const char* plain;
    const char* shifted;
    std::uint8_t first_code;
};

// The US PC keyboard row by row; shifted characters share their key's code.
constexpr KeyRow key_rows[] = {
    {"1234567890-=", "!@#$%^&*()_+", 2},
    {"qwertyuiop[]", "QWERTYUIOP{}", 16},
    {"asdfghjkl;'`", "ASDFGHJKL:\"~", 30},
    {"\\zxcvbnm,./", "|ZXCVBNM<>?", 43},
};

bool is_letter(std::uint8_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::uint8_t letter_scan(std::uint8_t c) {
    return ascii_key(c).scan_code;
}

/// Alt with a printable character: character 0 and the key's code, the
/// digit row with the codes 120-131 that the PC gives it; Alt+Space keeps
/// its blank.
KeyEvent alt_key(std::uint8_t c) {
    const KeyEvent key = ascii_key(c);
    const auto flags = static_cast<std::uint8_t>(key.shift_flags | shift::alt);
    if (c == ' ') return {' ', key.scan_code, flags};
    if (key.scan_code >= 2 && key.scan_code <= 13)
        return {0, static_cast<std::uint8_t>(key.scan_code + 118), flags};
    return {0, key.scan_code, flags};
}

/// A control byte on its own. Terminals send 127 or 8 for Backspace.
std::optional<KeyEvent> control_key(std::uint8_t b) {
    switch (b) {
        case 0x00:
            return ctrl_break_key;  // Ctrl+Space
        case 0x08:
        case 0x7F:
            return KeyEvent{8, scan::backspace};
        case 0x09:
            return KeyEvent{9, scan::tab};
        case 0x0A:
            return KeyEvent{10, 36, shift::ctrl};  // Ctrl+J
        case 0x0D:
            return KeyEvent{13, scan::enter};
        case 0x1B:
            return KeyEvent{27, scan::escape};
        case 0x1C:
            return KeyEvent{28, 43, shift::ctrl};
        case 0x1D:
            return KeyEvent{29, 27, shift::ctrl};
        case 0x1E:
            return KeyEvent{30, 7, static_cast<std::uint8_t>(shift::ctrl | shifted)};
        case 0x1F:
            return KeyEvent{31, 12, static_cast<std::uint8_t>(shift::ctrl | shifted)};
        default:
            if (b >= 1 && b <= 26)
                return KeyEvent{b, letter_scan(static_cast<std::uint8_t>('a' + b - 1)),
                                shift::ctrl};
            return std::nullopt;
    }
}

/// Alt with the control keys that terminals send after an Esc: Backspace
/// and Enter. Any other control byte after an Esc is an Esc of its own
/// followed by that key, so that an Esc is never lost to what comes next.
std::optional<KeyEvent> alt_control_key(std::uint8_t b) {
    switch (b) {
        case 0x08:
        case 0x7F:
            return KeyEvent{0, scan::backspace, shift::alt};
        case 0x0D:
            return KeyEvent{0, scan::enter, shift::alt};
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

enum class Nav { up, down, left, right, home, end, page_up, page_down, insert, del, centre };

struct NavCodes {
    std::uint8_t plain, ctrl, alt;
};

constexpr NavCodes nav_codes[] = {
    {72, 141, 152},  // up
    {80, 145, 160},  // down
    {75, 115, 155},  // left
    {77, 116, 157},  // right
    {71, 119, 151},  // home
    {79, 117, 159},  // end
    {73, 132, 153},  // page up
    {81, 118, 161},  // page down
    {82, 146, 162},  // insert
    {83, 147, 163},  // delete
    {76, 143, 0},    // the centre key of the cursor pad (5 without Num Lock)
};

/// The separate cursor and editing keys of the PC keyboard, which come
/// with the extended-key prefix.
KeyEvent nav_key(Nav nav, std::uint8_t flags) {
    const NavCodes& codes = nav_codes[static_cast<int>(nav)];
    std::uint8_t code = codes.plain;
    if ((flags & shift::alt) != 0 && codes.alt != 0) {
        code = codes.alt;
    } else if ((flags & shift::ctrl) != 0) {
        code = codes.ctrl;
    }
    return {0, code, static_cast<std::uint8_t>(flags | shift::extended), true};
}

/// F1-F12 (`number` 1-12). Ctrl+F12 is the host's Ctrl+Break.
KeyEvent function_key(int number, std::uint8_t flags) {
    const bool alt = (flags & shift::alt) != 0;
    const bool ctrl = (flags & shift::ctrl) != 0;
    const bool shift_held = (flags & shift::left_shift) != 0;
    if (number == 12 && ctrl && !alt) return {0, scan::scroll_lock, flags};
    int code = 0;
    if (number <= 10) {
        const int base = alt ? 104 : ctrl ? 94 : shift_held ? 84 : 59;
        code = base + number - 1;
    } else {
        const int base = alt ? 139 : ctrl ? 137 : shift_held ? 135 : 133;
        code = base + number - 11;
    }
    return {0, static_cast<std::uint8_t>(code), flags};
}

/// The keys of the `CSI number ~` form (vt220 and xterm).
std::optional<KeyEvent> tilde_key(int number, std::uint8_t flags) {
    switch (number) {
        case 1:
        case 7:
            return nav_key(Nav::home, flags);
        case 2:
            return nav_key(Nav::insert, flags);
        case 3:
            return nav_key(Nav::del, flags);
        case 4:
        case 8:
            return nav_key(Nav::end, flags);
        case 5:
            return nav_key(Nav::page_up, flags);
        case 6:
            return nav_key(Nav::page_down, flags);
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
            return nav_key(Nav::up, flags);
        case 'B':
            return nav_key(Nav::down, flags);
        case 'C':
            return nav_key(Nav::right, flags);
        case 'D':
            return nav_key(Nav::left, flags);
        case 'H':
            return nav_key(Nav::home, flags);
        case 'F':
            return nav_key(Nav::end, flags);
        case 'E':
            return nav_key(Nav::centre, flags);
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
    static constexpr Nav arrows[] = {Nav::up, Nav::down, Nav::right, Nav::left};
    if (final < 'a' || final > 'd') return std::nullopt;
    return nav_key(arrows[final - 'a'], flags);
}

/// A key of the `CSI code ; modifiers u` form.
std::optional<KeyEvent> unicode_key(int code, std::uint8_t flags) {
    const bool alt = (flags & shift::alt) != 0;
    const bool ctrl = (flags & shift::ctrl) != 0;
    switch (code) {
        case 27:
            return alt ? KeyEvent{0, scan::escape, flags} : KeyEvent{27, scan::escape, flags};
        case 13:
            if (alt) return KeyEvent{0, scan::enter, flags};
            return KeyEvent{static_cast<std::uint8_t>(ctrl ? 10 : 13), scan::enter, flags};
        case 9:
            if (alt) return KeyEvent{0, 165, flags};
            if (ctrl) return KeyEvent{0, 148, flags};
            if (flags & shifted) return KeyEvent{0, scan::shift_tab, flags};
            return KeyEvent{9, scan::tab, flags};
        case 127:
        case 8:
            if (alt) return KeyEvent{0, scan::backspace, flags};
            return KeyEvent{static_cast<std::uint8_t>(ctrl ? 127 : 8), scan::backspace, flags};
        default:
            break;
    }
    if (code < 32 || code > 126) return std::nullopt;
    const auto c = static_cast<std::uint8_t>(code);
    if (alt) return alt_key(c);
    if (ctrl && is_letter(c)) {
        KeyEvent key = ascii_key(c);
        return KeyEvent{static_cast<std::uint8_t>((c & 0x1F)), key.scan_code,
                        static_cast<std::uint8_t>(flags | shift::ctrl)};
    }
    KeyEvent key = ascii_key(c);
    key.shift_flags |= flags;
    return key;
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
            return KeyEvent{0, scan::shift_tab, shifted};
        case 'u':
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
    // The numeric keypad in application mode, with Num Lock on.
    static constexpr const char* pad_finals = "pqrstuvwxynjkmoMX";
    static constexpr const char* pad_chars = "0123456789.*+-/\r=";
    static constexpr std::uint8_t pad_codes[] = {82, 79, 80, 81, 75, 76, 77, 71, 72,
                                                 73, 83, 55, 78, 74, 53, 28, 13};
    if (const char* at = std::strchr(pad_finals, final); at != nullptr && final != '\0') {
        const std::size_t i = static_cast<std::size_t>(at - pad_finals);
        const bool extended = final == 'o' || final == 'M';
        return KeyEvent{
            static_cast<std::uint8_t>(pad_chars[i]), pad_codes[i],
            static_cast<std::uint8_t>(shift::num_lock | (extended ? shift::extended : 0)),
            extended};
    }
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
        if (final) return {1, KeyEvent{27, scan::escape}};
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
    if (next == 0x1B || next >= 0x80) return {1, KeyEvent{27, scan::escape}};
    if (next >= 0x20 && next < 0x7F) return {2, alt_key(next)};
    if (const auto key = alt_control_key(next)) return {2, key};
    return {1, KeyEvent{27, scan::escape}};
}

Parsed parse_utf8(std::string_view s, bool final) {
    const auto lead = static_cast<unsigned char>(s[0]);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return {1, std::nullopt};  // not a lead byte
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= s.size()) return final ? Parsed{1, std::nullopt} : Parsed{};
        const auto c = static_cast<unsigned char>(s[i]);
        if ((c & 0xC0) != 0x80) return {1, std::nullopt};
        value = (value << 6) | (c & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return {length, std::nullopt};
    const auto code = unicode_to_cp437(value);
    // No code page 437 character: dropped. Nor are the symbols of codes 1-31
    // typed, or a pasted heart (code 3) would act as Ctrl+C.
    if (!code || *code < 32) return {length, std::nullopt};
    if (*code >= 32 && *code < 127) return {length, ascii_key(*code)};
    return {length, KeyEvent{*code, 0}};
}

Parsed parse_one(std::string_view s, bool final) {
    const auto b = static_cast<unsigned char>(s[0]);
    if (b == 0x1B) return parse_escape(s, final);
    if (b < 0x20 || b == 0x7F) return {1, control_key(b)};
    if (b < 0x80) return {1, ascii_key(b)};
    return parse_utf8(s, final);
}

}  // namespace

KeyEvent ascii_key(std::uint8_t c) {
    if (c == ' ') return {' ', 57};
    for (const KeyRow& row : key_rows) {
        for (std::size_t i = 0; row.plain[i] != '\0'; ++i) {
            const auto code = static_cast<std::uint8_t>(row.first_code + i);
            if (static_cast<unsigned char>(row.plain[i]) == c) return {c, code};
            if (static_cast<unsigned char>(row.shifted[i]) == c) return {c, code, shifted};
        }
    }
    return {c, 0};
}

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
