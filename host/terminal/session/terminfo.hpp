#pragma once

#include <optional>

namespace kav::terminal {

/// What the host reads from a terminal's terminfo entry.
struct TerminfoEntry {
    std::optional<int> colours;      // when the entry says
    bool cursor_addressing = false;  // the cursor can be moved to any cell
    /// 24-bit colour: the RGB or Tc flag, or 2^24 colours (`tmux-direct`).
    bool direct_colour = false;
};

/// The terminfo entry of `term`, when the database has one.
std::optional<TerminfoEntry> terminfo_entry(const char* term);

}  // namespace kav::terminal
