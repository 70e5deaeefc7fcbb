#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/clock.hpp"
#include "console/keys.hpp"
#include "console/pc_keys.hpp"
#include "host/terminal/keys/input_tokenizer.hpp"

namespace kav::terminal {

/// The host key that stands for the PC's Ctrl+Break (Ctrl+Scroll Lock):
/// Ctrl+F12, and Ctrl+Space (which terminals send as the byte 0).
inline constexpr KeyEvent ctrl_break_key = pc::ctrl_break;

/// F3 alone stands for F2 too, for the terminals that keep F2 for
/// themselves (one renames its tab with it): F3 has no soft-key text, so
/// the game reads nothing from it otherwise.
inline constexpr pc::Key second_f2_key = pc::Key::f3;

/// Turns the bytes a terminal sends for its keys into PC key presses:
/// characters in code page 437 with the scan code of their key and the
/// shift flags, and the keys without a character (function keys, arrows,
/// the editing keys, Alt combinations) as character 0 with their scan code.
///
/// The bytes are cut into whole tokens first (see InputTokenizer), so that
/// what a terminal sends that is no key (its replies and reports: device
/// attributes, mode and setting reports, cursor positions, colours, sizes;
/// mouse and focus reports; the markers around a paste) is recognised as a
/// whole and never typed. The text of a paste is typed as keys.
///
/// A lone Esc and the start of an escape sequence begin with the same byte;
/// an Esc that nothing follows within `escape_timeout` is the Esc key, and a
/// sequence that stops coming for as long is dropped.
class KeyDecoder {
  public:
    static constexpr Micros escape_timeout = 60'000;

    /// Gets every whole sequence that is no key, as it came (`Token::bytes`
    /// runs from its ESC to its final byte or terminator), in input order
    /// among the keys: a place for the terminal's answers to the program's
    /// questions. Sequences cut off or longer than the tokenizer's bound
    /// never arrive here.
    using Replies = std::function<void(const Token&)>;

    KeyDecoder() = default;
    /// `utf8`: the terminal sends UTF-8 (see `InputTokenizer`).
    explicit KeyDecoder(Replies replies, bool utf8 = true)
        : tokenizer_(utf8), replies_(std::move(replies)) {}

    /// Bytes that arrived at `now`. The keys they complete are appended to
    /// `keys`; an unfinished sequence waits for more bytes or the timeout.
    void feed(std::string_view bytes, Micros now, std::vector<KeyEvent>& keys);
    /// No bytes came until `now`: a sequence unfinished since the timeout is
    /// taken as it stands (an Esc is the Esc key, Esc and [ is Alt+[, the
    /// start of a reply is dropped).
    void expire(Micros now, std::vector<KeyEvent>& keys);
    /// When `expire` should be called next, while a sequence is unfinished.
    std::optional<Micros> deadline() const;

  private:
    void take(const Token& token, std::vector<KeyEvent>& keys);

    InputTokenizer tokenizer_;
    Replies replies_;
    Micros last_byte_at_ = 0;  // when the last bytes came
};

}  // namespace kav::terminal
