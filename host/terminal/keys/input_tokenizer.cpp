#include "host/terminal/keys/input_tokenizer.hpp"

#include "host/common/cp437.hpp"

namespace kav::terminal {

namespace {

constexpr unsigned char esc = 0x1B;

bool is_parameter(unsigned char b) {
    return b >= 0x30 && b <= 0x3F;
}
bool is_intermediate(unsigned char b) {
    return b >= 0x20 && b <= 0x2F;
}
bool is_final(unsigned char b) {
    return b >= 0x40 && b <= 0x7E;
}
bool is_continuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}
bool opens_string(unsigned char b) {
    return b == ']' || b == 'P' || b == '_' || b == '^' || b == 'X';
}

/// The 7-bit form (the byte after ESC) of an 8-bit control that opens a
/// sequence, or 0: CSI, SS3, OSC, DCS, APC, PM, SOS.
char seven_bit_form(unsigned char c1) {
    switch (c1) {
        case 0x9B:
            return '[';
        case 0x8F:
            return 'O';
        case 0x9D:
            return ']';
        case 0x90:
            return 'P';
        case 0x9F:
            return '_';
        case 0x9E:
            return '^';
        case 0x98:
            return 'X';
        default:
            return 0;
    }
}

constexpr unsigned char string_terminator = 0x9C;

/// How many continuation bytes follow a UTF-8 lead byte (0: none is one).
int continuation_bytes(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 1;
    if (lead >= 0xE0 && lead <= 0xEF) return 2;
    if (lead >= 0xF0 && lead <= 0xF4) return 3;
    return 0;
}

}  // namespace

void InputTokenizer::feed(std::string_view bytes, const Sink& out) {
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        while (!take(b, out)) {
        }
    }
}

void InputTokenizer::keep(unsigned char b) {
    if (sequence_.size() < longest_sequence) {
        sequence_.push_back(static_cast<char>(b));
    } else {
        too_long_ = true;
    }
}

bool InputTokenizer::advance(unsigned char b, State next) {
    keep(b);
    state_ = next;
    return true;
}

void InputTokenizer::start(State state, std::string_view bytes) {
    state_ = state;
    introducer_length_ = bytes.size() == 1 && bytes[0] != '\x1b' ? 1 : 2;
    string_utf8_left_ = 0;
    // clear and append rather than assign: gcc 12 sees a false overlap in
    // an inlined assign of a short literal (-Wrestrict at -O2 and above).
    sequence_.clear();
    sequence_.append(bytes);
    too_long_ = false;
}

void InputTokenizer::drop() {
    state_ = State::ground;
    sequence_.clear();
    too_long_ = false;
}

void InputTokenizer::emit_character(TokenKind kind, std::string_view bytes, char32_t character,
                                    const Sink& out) {
    Token token;
    token.kind = kind;
    token.bytes = bytes;
    token.character = character;
    out(token);
}

void InputTokenizer::emit(TokenKind kind, const Sink& out) {
    if (too_long_) {
        drop();
        return;
    }
    const std::string_view all(sequence_);
    Token token;
    token.kind = kind;
    token.bytes = all;
    switch (kind) {
        case TokenKind::control_sequence:
        case TokenKind::ss3: {
            // After the introducer (ESC [, U+009B or the byte 9B).
            const std::size_t from = introducer_length_;
            std::size_t at = from;
            while (at < all.size() - 1 && is_parameter(static_cast<unsigned char>(all[at]))) ++at;
            token.parameters = all.substr(from, at - from);
            token.intermediates = all.substr(at, all.size() - 1 - at);
            token.final = all.back();
            break;
        }
        case TokenKind::linux_function_key:
            token.final = all.back();
            break;
        case TokenKind::string:
            token.introducer =
                all[0] == '\x1b'
                    ? all[1]
                    : seven_bit_form(static_cast<unsigned char>(all[introducer_length_ - 1]));
            token.body = all.substr(introducer_length_, body_end_ - introducer_length_);
            break;
        default:
            break;
    }
    out(token);
    drop();
}

bool InputTokenizer::take(unsigned char b, const Sink& out) {
    switch (state_) {
        case State::ground:
            if (b == esc) {
                start(State::escape, "\x1b");
                return true;
            }
            if (b < 0x80 || (!utf8_ && b >= 0xA0)) {
                // ASCII, or a Latin-1 character where the terminal is not in UTF-8.
                const char c = static_cast<char>(b);
                emit_character(TokenKind::character, std::string_view(&c, 1), b, out);
                return true;
            }
            if (b < 0xA0) {
                // An 8-bit control: no UTF-8 character begins with it.
                const char c = static_cast<char>(b);
                return take_c1(b, std::string_view(&c, 1));
            }
            start(State::utf8, {});
            return take_utf8(b, out);
        case State::utf8:
            return take_utf8(b, out);
        case State::escape:
            if (b == '[') return advance(b, State::control_sequence);
            if (b == 'O') return advance(b, State::ss3);
            if (opens_string(b)) return advance(b, State::string);
            if (b == esc) {
                // Esc twice: the first is a key of its own.
                emit_character(TokenKind::escape, "\x1b", esc, out);
                return true;
            }
            if ((b >= 0x20 && b < 0x7F) || b == 0x08 || b == 0x0D || b == 0x7F) {
                keep(b);
                const std::string bytes = sequence_;
                drop();
                emit_character(TokenKind::alt_character, bytes, b, out);
                return true;
            }
            // Any other byte after an Esc is a key of its own, so that an Esc
            // is never lost to what comes next.
            drop();
            emit_character(TokenKind::escape, "\x1b", esc, out);
            return false;
        case State::control_sequence:
        case State::rxvt_dollar:
            return take_control_sequence(b, out);
        case State::linux_key:
            if (b >= 0x20 && b < 0x7F) {
                keep(b);
                emit(TokenKind::linux_function_key, out);
                return true;
            }
            drop();
            return false;
        case State::mouse:
            return take_mouse(b, out);
        case State::ss3:
            return take_sequence_byte(b, TokenKind::ss3, out);
        case State::string:
        case State::string_escape:
            return take_string(b, out);
    }
    return true;
}

bool InputTokenizer::take_c1(unsigned char c1, std::string_view bytes) {
    drop();
    switch (seven_bit_form(c1)) {
        case '[':
            start(State::control_sequence, bytes);
            return true;
        case 'O':
            start(State::ss3, bytes);
            return true;
        case 0:
            // Any other control (a stray ST among them) stands for nothing.
            return true;
        default:
            start(State::string, bytes);
            return true;
    }
}

bool InputTokenizer::take_utf8(unsigned char b, const Sink& out) {
    if (!sequence_.empty() && !is_continuation(b)) {
        // The character stops short: its bytes are dropped, and this one
        // begins afresh.
        drop();
        return false;
    }
    keep(b);
    const host::Utf8Char decoded = host::decode_utf8(sequence_);
    if (decoded.length == 0) return true;
    if (!decoded.character) {
        drop();
        return true;
    }
    // The 8-bit controls as UTF-8 characters.
    if (*decoded.character >= 0x80 && *decoded.character < 0xA0) {
        const std::string bytes = sequence_;
        return take_c1(static_cast<unsigned char>(*decoded.character), bytes);
    }
    const std::string bytes = sequence_;
    drop();
    emit_character(TokenKind::character, bytes, *decoded.character, out);
    return true;
}

bool InputTokenizer::take_control_sequence(unsigned char b, const Sink& out) {
    const std::string_view so_far = std::string_view(sequence_).substr(introducer_length_);
    if (state_ == State::rxvt_dollar) {
        state_ = State::control_sequence;
        if (!is_final(b) && !is_intermediate(b)) {
            // Nothing of a reply follows the '$': rxvt's key, complete.
            emit(TokenKind::control_sequence, out);
            return false;
        }
    } else if (so_far.empty() && !too_long_) {
        if (b == '[' && sequence_[0] == '\x1b') return advance(b, State::linux_key);
        if (b == 'M') {
            keep(b);
            state_ = State::mouse;
            mouse_left_ = 3;
            mouse_lead_ = false;
            return true;
        }
    }
    // rxvt ends its Shift keys with '$' after plain decimal parameters,
    // where a reply has '$' as an intermediate before its final byte.
    if (b == '$' && !too_long_ &&
        so_far.find_first_not_of("0123456789;") == std::string_view::npos) {
        return advance(b, State::rxvt_dollar);
    }
    return take_sequence_byte(b, TokenKind::control_sequence, out);
}

bool InputTokenizer::take_sequence_byte(unsigned char b, TokenKind kind, const Sink& out) {
    if (is_parameter(b) || is_intermediate(b)) {
        keep(b);
        return true;
    }
    if (is_final(b)) {
        keep(b);
        emit(kind, out);
        return true;
    }
    drop();
    return false;
}

bool InputTokenizer::take_mouse(unsigned char b, const Sink& out) {
    // Three coordinates, each a byte, or a UTF-8 character of two bytes
    // where the terminal reports large ones that way.
    if (mouse_lead_) {
        mouse_lead_ = false;
        if (is_continuation(b)) {
            keep(b);
            if (--mouse_left_ == 0) emit(TokenKind::mouse, out);
            return true;
        }
        if (--mouse_left_ == 0) {
            emit(TokenKind::mouse, out);
            return false;
        }
    }
    keep(b);
    if (b >= 0xC2 && b <= 0xDF) {
        mouse_lead_ = true;
        return true;
    }
    if (--mouse_left_ == 0) emit(TokenKind::mouse, out);
    return true;
}

bool InputTokenizer::take_string(unsigned char b, const Sink& out) {
    if (state_ == State::string_escape) {
        state_ = State::string;
        if (b == '\\') {
            keep(b);
            emit(TokenKind::string, out);
            return true;
        }
        if (b == '[' || b == 'O' || opens_string(b) || sequence_.size() == introducer_length_ + 1) {
            // Another sequence begins (or an Esc after the introducer alone):
            // the string is cut off, and the Esc begins afresh.
            start(State::escape, "\x1b");
            return false;
        }
        // An Esc alone ends the string; what follows it is read afresh.
        emit(TokenKind::string, out);
        return false;
    }
    if (string_utf8_left_ > 0) {
        if (is_continuation(b)) {
            keep(b);
            --string_utf8_left_;
            // A character of two bytes may be an 8-bit control (C2 9C).
            const std::size_t size = sequence_.size();
            if (string_utf8_left_ == 0 && !too_long_ &&
                static_cast<unsigned char>(sequence_[size - 2]) == 0xC2 && b < 0xA0) {
                body_end_ = size - 2;
                return take_string_c1(b, std::string_view(sequence_).substr(size - 2), out);
            }
            return true;
        }
        // The character stops short: it stays in the string as it came.
        string_utf8_left_ = 0;
    }
    switch (b) {
        case 0x07:
            body_end_ = sequence_.size();
            keep(b);
            emit(TokenKind::string, out);
            return true;
        case esc:
            body_end_ = sequence_.size();
            return advance(b, State::string_escape);
        case 0x18:  // CAN
        case 0x1A:  // SUB
            drop();
            return false;
        default:
            break;
    }
    if (b >= 0x80 && b < 0xA0) {
        // An 8-bit control: no part of a character here.
        body_end_ = sequence_.size();
        const char c = static_cast<char>(b);
        return take_string_c1(b, std::string_view(&c, 1), out);
    }
    if (utf8_) string_utf8_left_ = continuation_bytes(b);
    keep(b);
    return true;
}

bool InputTokenizer::take_string_c1(unsigned char c1, std::string_view bytes, const Sink& out) {
    if (c1 == string_terminator) {
        if (bytes.size() == 1) keep(c1);
        emit(TokenKind::string, out);
        return true;
    }
    if (seven_bit_form(c1) != 0) {
        // Another sequence begins: the string is cut off.
        const std::string introducer(bytes);
        return take_c1(c1, introducer);
    }
    if (bytes.size() == 1) keep(c1);
    return true;
}

void InputTokenizer::finish(const Sink& out) {
    switch (state_) {
        case State::ground:
            return;
        case State::escape:
            drop();
            emit_character(TokenKind::escape, "\x1b", esc, out);
            return;
        case State::rxvt_dollar:
            emit(TokenKind::control_sequence, out);
            return;
        case State::linux_key: {
            // Alt+[ and then [.
            drop();
            emit_character(TokenKind::alt_character, "\x1b[", '[', out);
            emit_character(TokenKind::character, "[", '[', out);
            return;
        }
        case State::mouse:
            // The last coordinate began a character that has no second byte.
            if (mouse_left_ == 1 && mouse_lead_) {
                emit(TokenKind::mouse, out);
            } else {
                drop();
            }
            return;
        case State::control_sequence:
        case State::ss3:
        case State::string:
            if (only_introducer() && !too_long_) {
                const std::string bytes = sequence_;
                drop();
                emit_character(TokenKind::alt_character, bytes,
                               static_cast<unsigned char>(bytes[1]), out);
                return;
            }
            drop();
            return;
        case State::string_escape:
            // ESC, an introducer and an Esc: Alt with that key, then Esc.
            if (sequence_.size() == 3 && sequence_[0] == '\x1b' && !too_long_) {
                const std::string bytes = sequence_.substr(0, 2);
                drop();
                emit_character(TokenKind::alt_character, bytes,
                               static_cast<unsigned char>(bytes[1]), out);
                emit_character(TokenKind::escape, "\x1b", esc, out);
                return;
            }
            // A string that an Esc alone ended.
            emit(TokenKind::string, out);
            return;
        case State::utf8:
            drop();
            return;
    }
}

}  // namespace kav::terminal
