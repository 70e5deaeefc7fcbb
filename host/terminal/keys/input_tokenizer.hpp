#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace kav::terminal {

/// The kinds of whole pieces a terminal's input is made of.
enum class TokenKind {
    /// One character: a byte below 128 (control bytes too) or a UTF-8
    /// character, as its Unicode value.
    character,
    /// An Esc that nothing followed before the input went quiet.
    escape,
    /// Esc and then one character (32-126, or the control bytes 8, 13 and
    /// 127): what terminals send for Alt with a key.
    alt_character,
    /// CSI: ESC [ (or U+009B), parameter bytes, intermediate bytes, a final
    /// byte. rxvt's Shift with an editing key (`ESC [ 2 $`) comes as one with
    /// the final byte `$`.
    control_sequence,
    /// SS3: ESC O (or U+008F), parameter and intermediate bytes, a final byte.
    ss3,
    /// The Linux console's F1-F5: ESC [ [ and a letter (`final`).
    linux_function_key,
    /// An X10 mouse report: ESC [ M and three coordinate characters.
    mouse,
    /// OSC, DCS, APC, PM or SOS (`introducer`), ended by ST (ESC \ or
    /// U+009C) or BEL.
    string,
};

/// One whole piece of a terminal's input. The views are valid only while
/// the tokenizer's sink runs.
struct Token {
    TokenKind kind = TokenKind::character;
    /// All of its bytes as they came, from the ESC (or a C1 introducer) to
    /// the final byte or the string's terminator.
    std::string_view bytes;
    /// character, alt_character: the character.
    char32_t character = 0;
    /// control_sequence, ss3: the parameter bytes (0x30-0x3F, with a private
    /// marker such as `?` or `>` first where there is one), the intermediate
    /// bytes (0x20-0x2F) and the final byte (0x40-0x7E).
    std::string_view parameters;
    std::string_view intermediates;
    char final = 0;  // also linux_function_key's letter
    /// string: `]` OSC, `P` DCS, `_` APC, `^` PM, `X` SOS, and what lies
    /// between the introducer and the terminator.
    char introducer = 0;
    std::string_view body;
};

/// Cuts the bytes a terminal sends into tokens: characters, Esc and Alt
/// keys, control sequences, mouse reports and strings, each recognised as a
/// whole, however the bytes are split between reads. It knows the forms,
/// not what they mean; the key decoder above it does.
///
/// The 8-bit controls (CSI, SS3, OSC, DCS, APC, PM, SOS and ST, the bytes
/// 0x80-0x9F) open and end sequences as their 7-bit forms do wherever they
/// are not part of a UTF-8 character: as UTF-8 characters of their own (C2
/// 9B), as bytes alone where a UTF-8 character cannot be (9B), and always
/// as bytes where the terminal is not in UTF-8 (then a byte from 0xA0 up is
/// the Latin-1 character of that value).
///
/// A byte that breaks a sequence (a control byte inside a control sequence)
/// drops what came before it, and is read afresh. A string ends with ST or
/// BEL, or with an ESC that no backslash follows (rxvt ends its answers so):
/// then what follows the ESC is read afresh. A string cut off by the start
/// of another sequence (ESC and an introducer, or an 8-bit introducer) is
/// dropped whole; CAN and SUB cancel one the same way. A sequence longer
/// than `longest_sequence` bytes is dropped whole, up to its end, not a
/// byte of it typed.
class InputTokenizer {
  public:
    using Sink = std::function<void(const Token&)>;
    static constexpr std::size_t longest_sequence = 4096;

    /// `utf8`: the terminal sends UTF-8 (see above).
    explicit InputTokenizer(bool utf8 = true) : utf8_(utf8) {}

    /// Reads `bytes`, which follow those of the last call; `out` gets every
    /// token they complete, in order.
    void feed(std::string_view bytes, const Sink& out);
    /// The input went quiet: an unfinished token is taken as it stands. An
    /// Esc alone is the Esc key; an Esc and the first byte of a sequence
    /// (`[`, `O`, `]`, `P`, `_`, `^`, `X`) is Alt with that key; rxvt's
    /// `ESC [ 2 $` is complete; any other unfinished sequence or character is
    /// dropped.
    void finish(const Sink& out);
    /// Part of a token has come.
    bool pending() const { return state_ != State::ground; }

  private:
    enum class State {
        ground,
        escape,            // ESC
        control_sequence,  // ESC [ ...
        rxvt_dollar,       // ESC [ digits $: rxvt's key, or an intermediate
        linux_key,         // ESC [ [
        mouse,             // ESC [ M and up to two coordinates
        ss3,               // ESC O ...
        string,            // ESC ] ...
        string_escape,     // ... ESC: ST, the end of the string, or another sequence
        utf8,              // a character's first bytes
    };

    /// Takes one byte; false when it is to be read again in the new state.
    bool take(unsigned char b, const Sink& out);
    bool take_utf8(unsigned char b, const Sink& out);
    bool take_control_sequence(unsigned char b, const Sink& out);
    /// A parameter, intermediate or final byte of a sequence of `kind`; any
    /// other byte breaks it.
    bool take_sequence_byte(unsigned char b, TokenKind kind, const Sink& out);
    bool take_mouse(unsigned char b, const Sink& out);
    bool take_string(unsigned char b, const Sink& out);
    /// An 8-bit control `c1` (0x80-0x9F) that is not part of a character,
    /// outside a string; `bytes` as it came.
    bool take_c1(unsigned char c1, std::string_view bytes);
    /// The same inside a string: ST ends it, an introducer cuts it off.
    bool take_string_c1(unsigned char c1, std::string_view bytes, const Sink& out);

    void keep(unsigned char b);
    /// Keeps `b` and goes on in `next`.
    bool advance(unsigned char b, State next);
    void start(State state, std::string_view bytes);
    /// Hands over the sequence kept so far as a token of `kind` (unless it
    /// was too long), and goes back to the ground state.
    void emit(TokenKind kind, const Sink& out);
    void emit_character(TokenKind kind, std::string_view bytes, char32_t character,
                        const Sink& out);
    void drop();
    /// The sequence so far is ESC and one byte: the Alt key of that byte.
    bool only_introducer() const { return sequence_.size() == 2 && sequence_[0] == '\x1b'; }

    bool utf8_;
    State state_ = State::ground;
    std::string sequence_;               // the bytes of the unfinished token, up to the bound
    bool too_long_ = false;              // bytes were left out of `sequence_`
    std::size_t body_end_ = 0;           // string: where its terminator starts
    std::size_t introducer_length_ = 2;  // ESC [, C2 9B: 2; 9B: 1
    int string_utf8_left_ = 0;           // continuation bytes still due in a string
    int mouse_left_ = 0;                 // coordinates still to come
    bool mouse_lead_ = false;            // the last coordinate began a UTF-8 character
};

}  // namespace kav::terminal
