#pragma once

#include <optional>
#include <string>

#include "host/terminal/drawing/frame_encoder.hpp"

namespace kav::terminal {

/// The features of the terminal the program runs in, from TERM, COLORTERM
/// and the terminfo database. Inside a terminal multiplexer (`multiplexer`:
/// tmux, screen) the colours are those the multiplexer shows, which its own
/// TERM's entry says: COLORTERM, inherited from the terminal outside it (a
/// screen started in a terminal that sets it), says nothing about them.
TerminalFeatures detect_features(const char* term, const char* colorterm, bool multiplexer = false);

/// The bytes that put the terminal back as it was found, and those that set
/// it up for the game (alternate screen, no line wrap, cursor hidden, and the
/// modes of `features`: the kitty keyboard protocol, the PC's palette).
std::string enter_bytes(const TerminalFeatures& features = {});
std::string restore_bytes(const TerminalFeatures& features);
/// The bytes that change the terminal's modes from those of `before` to
/// those of `features`.
std::string mode_bytes(const TerminalFeatures& features, const TerminalFeatures& before = {});

/// Why the terminal named `term` (TERM; null when unset) cannot show the
/// game, when it cannot: no TERM at all, or a terminal that cannot move its
/// cursor (`dumb`, or a terminfo entry without cursor addressing). A name
/// the terminfo database does not know plays as an xterm would.
std::optional<std::string> unsupported_terminal(const char* term);

}  // namespace kav::terminal
