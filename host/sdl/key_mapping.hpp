#pragma once

#include <SDL2/SDL_keyboard.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "console/keys.hpp"
#include "console/pc_keys.hpp"

namespace kav::window {

/// The shift-flags byte of SDL's modifier state: both Shift bits for either
/// Shift key, Ctrl, Alt, Scroll Lock, Num Lock and Caps Lock.
std::uint8_t shift_flags_of(std::uint16_t sdl_modifiers);

/// The PC key at SDL's physical position `scancode`, if the PC keyboard has
/// one there.
std::optional<pc::Key> pc_key(SDL_Scancode scancode);

/// The host's own key, which never reaches the game: Alt+Enter switches
/// between the window and full screen.
bool is_full_screen_key(const SDL_Keysym& keysym);

/// Turns SDL's key events into the PC key presses of the console.
///
/// SDL reports a printable key twice: the key going down (its physical
/// position and the modifiers), then the text it typed in the user's layout.
/// The press is made from both: the character from the text, converted to
/// code page 437, the scan code and shift flags from the key. Keys without a
/// character of their own (function keys, cursor keys, Ctrl and Alt
/// combinations) make their press at once and their text, if any, is
/// dropped. SDL queues the two reports of one key together, so the host
/// calls `flush` once the event queue is empty to settle a key whose text
/// never came.
class KeyMapper {
  public:
    /// A key went down (or repeats).
    std::vector<KeyEvent> key_down(const SDL_Keysym& keysym);
    /// SDL's text input, UTF-8.
    std::vector<KeyEvent> text_input(std::string_view utf8);
    /// The events of a key still waiting for its text.
    std::vector<KeyEvent> flush();

  private:
    struct Pending {
        std::uint8_t scan_code = 0;
        std::uint8_t shift_flags = 0;
        bool drop_text = false;             // the key made its press already
        std::optional<KeyEvent> alt_press;  // Right Alt: Alt combination unless it types
        char32_t plain_character = 0;       // what the key types without modifiers
    };
    std::optional<Pending> pending_;
};

}  // namespace kav::window
