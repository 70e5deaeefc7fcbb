#pragma once

#include <string>

namespace kav {

/// A byte string in code page 437: every text of the console and the game.
using Bytes = std::string;

/// The one-character text of a code page 437 code.
inline Bytes chr(unsigned code) {
    return Bytes(1, static_cast<char>(code & 0xFF));
}

}  // namespace kav
