#pragma once

#include <string>

namespace kav::terminal {

/// Writes all of `bytes` to `fd`, waiting while the terminal is busy; false
/// when the terminal has gone.
bool write_all(int fd, const std::string& bytes);

}  // namespace kav::terminal
