#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "console/keys.hpp"
#include "console/pc_keys.hpp"

namespace kav::web {

/// Bits of the modifier word the page passes with each key (page_keys.js): the
/// modifiers held and the lock states, as KeyboardEvent reports them, with
/// left and right Alt told apart by the keys the page saw go down.
namespace modifier {
inline constexpr unsigned shift = 1;
inline constexpr unsigned ctrl = 2;
inline constexpr unsigned left_alt = 4;
inline constexpr unsigned right_alt = 8;
inline constexpr unsigned alt_graph = 16;
inline constexpr unsigned meta = 32;
inline constexpr unsigned caps_lock = 64;
inline constexpr unsigned num_lock = 128;
inline constexpr unsigned scroll_lock = 256;
}  // namespace modifier

/// What the page does with the browser's own handling of a key.
enum class KeyUse {
    browser = 0,      ///< not the game's: the game never sees it, the browser acts as usual
    game = 1,         ///< the game's: the browser's handling is prevented
    full_screen = 2,  ///< the page's own key (Alt+Enter): full screen on or off
};

struct KeyResult {
    std::vector<KeyEvent> presses;
    KeyUse use = KeyUse::browser;
};

/// The PC key at the position that KeyboardEvent.code names, if the PC
/// keyboard has one there.
std::optional<pc::Key> pc_key(std::string_view code);

/// The shift-flags byte of the page's modifier word.
std::uint8_t shift_flags_of(unsigned modifiers);

/// Turns a key going down in the page into the console's PC key presses and
/// says at once whether the game takes it. Pure, so the page asks it
/// synchronously at every key, whatever the game is doing.
///
/// The game takes the keys it reads: every key that types a character (in
/// the user's layout: KeyboardEvent.key, `typed`, 0 when it names no single
/// character), Enter, Esc, Backspace, F1, F2, F6, the line editor's keys
/// (Left, Right, Home, End, Insert, Delete, Ctrl+Left, Ctrl+Right,
/// Ctrl+End), Ctrl+C, Ctrl+Z and the break key; its presses come from the
/// key's position (KeyboardEvent.code) on the PC keyboard, by the window's
/// rules. Every other key is the browser's, the game never sees it, and the
/// page leaves it to the browser: Tab, F3-F5, F7-F12, Up, Down, Page Up and
/// Down, Alt and the other Ctrl combinations (reload, find, zoom, back,
/// developer tools). Alt+Enter is the page's own (full screen). Right Alt is
/// AltGr where the layout has one: a key that types another character with
/// it types. A character without a key position (an empty `code`: a
/// system's on-screen keyboard, the page's own keys) is typed.
KeyResult key_down(std::string_view code, char32_t typed, unsigned modifiers);

}  // namespace kav::web
