#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/clock.hpp"
#include "console/keys.hpp"
#include "console/pc_keys.hpp"

namespace kav::terminal {

/// The host key that stands for the PC's Ctrl+Break (Ctrl+Scroll Lock):
/// Ctrl+F12, and Ctrl+Space (which terminals send as the byte 0).
inline constexpr KeyEvent ctrl_break_key = pc::ctrl_break;

/// Turns the bytes a terminal sends for its keys into PC key presses:
/// characters in code page 437 with the scan code of their key and the
/// shift flags, and the keys without a character (function keys, arrows,
/// the editing keys, Alt combinations) as character 0 with their scan code.
///
/// A lone Esc and the start of an escape sequence begin with the same byte;
/// an Esc that nothing follows within `escape_timeout` is the Esc key.
class KeyDecoder {
  public:
    static constexpr Micros escape_timeout = 60'000;

    /// Bytes that arrived at `now`. The keys they complete are appended to
    /// `keys`; an unfinished sequence waits for more bytes or the timeout.
    void feed(std::string_view bytes, Micros now, std::vector<KeyEvent>& keys);
    /// No bytes came until `now`: an unfinished sequence older than the
    /// timeout is taken as it stands.
    void expire(Micros now, std::vector<KeyEvent>& keys);
    /// When `expire` should be called next, while a sequence is unfinished.
    std::optional<Micros> deadline() const;

  private:
    /// Decodes `pending_` from the start; with `final` an unfinished sequence
    /// is taken as it stands, otherwise it stays in `pending_`.
    void decode(bool final, std::vector<KeyEvent>& keys);

    std::string pending_;
    Micros pending_since_ = 0;
};

}  // namespace kav::terminal
