#pragma once

#include <cstdint>
#include <optional>

#include "console/keyboard.hpp"
#include "console/pc_keys.hpp"

namespace kav::host {

/// What a key gives, by the rules of the hosts that see real key events
/// (the window and the page), when it is a key that types no character:
/// the function, control and lock keys and the cursor block make their own
/// press or none, and so does the keypad without Num Lock (or with Ctrl or
/// left Alt held, as on the PC). Right Alt is AltGr on many layouts: it does
/// not give the cursor keys their Alt codes. `held` is the shift-flags byte
/// of the modifiers and locks held.
///
/// Empty when the key types: the host goes on with its typing rules.
/// Otherwise the key's own press, which is empty when the combination gives
/// the program nothing.
inline std::optional<std::optional<KeyEvent>> own_press(pc::Key key, std::uint8_t held, bool ctrl,
                                                        bool left_alt, bool right_alt) {
    const auto cursor_press = [&] {
        const bool altgr = right_alt && !left_alt;
        auto press = pc::press(key, altgr ? static_cast<std::uint8_t>(held & ~shift::alt) : held);
        if (press) press->shift_flags = static_cast<std::uint8_t>(press->shift_flags | held);
        return press;
    };
    switch (pc::kind(key)) {
        case pc::Kind::function:
        case pc::Kind::control:
        case pc::Kind::lock:  // Ctrl+Pause and Ctrl+Scroll Lock: the break key
            return pc::press(key, held);
        case pc::Kind::cursor:
            return cursor_press();
        case pc::Kind::keypad:
            if ((held & shift::num_lock) == 0 || ctrl || left_alt) return cursor_press();
            return std::nullopt;
        case pc::Kind::typing:
        case pc::Kind::operation:
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace kav::host
