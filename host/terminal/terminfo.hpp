#pragma once

#include <optional>

namespace kav::terminal {

/// The number of colours the terminfo entry of `term` gives, when the entry
/// is found and has one.
std::optional<int> terminfo_colours(const char* term);

}  // namespace kav::terminal
