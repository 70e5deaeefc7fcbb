#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/terminal/asking/terminal_answers.hpp"
#include "host/terminal/drawing/frame_encoder.hpp"
#include "host/terminal/drawing/image_encoder.hpp"
#include "host/terminal/drawing/image_layout.hpp"

namespace kav::terminal {

/// What the environment forces, for terminals that say the wrong thing:
///   KAVALORIUM_GRAPHICS = sixel | kitty | cells
///   KAVALORIUM_KEYS     = kitty | legacy
///   KAVALORIUM_COLOURS  = 24bit | palette | 256 | 16 | 8
/// (`palette`: the 16 colours, with the terminal's palette set to the PC's.)
struct ForcedModes {
    std::optional<ImageProtocol> graphics;
    std::optional<bool> kitty_keyboard;
    std::optional<ColourMode> colours;
    std::optional<bool> palette;
    /// One line for each setting with a value it does not know (ignored).
    std::vector<std::string> problems;
};

/// The settings from the three variables' values (null when unset).
ForcedModes forced_modes(const char* graphics, const char* keys, const char* colours);

/// How the terminal host talks to this terminal.
struct TerminalModes {
    ImageProtocol images = ImageProtocol::none;
    /// The colours, the palette, the kitty keyboard protocol.
    TerminalFeatures features;
    /// The largest image the terminal shows (0: no limit known).
    int image_max_width = 0;
    int image_max_height = 0;

    friend bool operator==(const TerminalModes&, const TerminalModes&) = default;
};

/// The modes from what the terminal answered, what its name and COLORTERM
/// gave (`guessed`) and what is forced. The PC's palette is used only where
/// it was read back right (see `palette_trial`), with the 16 colours of the
/// ANSI palette whatever the terminfo entry says. Inside a terminal multiplexer
/// (`multiplexer`: tmux or screen) the graphics screen stays characters: the
/// multiplexer draws over images that pass through it.
TerminalModes choose_modes(const TerminalAnswers& answers, const TerminalFeatures& guessed,
                           const ForcedModes& forced, bool multiplexer);

/// The modes in the variables' words, for a maintainer to see what a
/// terminal got (KAVALORIUM_SAY_MODES): `graphics=sixel keys=legacy
/// colours=palette`.
std::string describe_modes(const TerminalModes& modes);

/// True when the PC's palette is worth setting and reading back: the
/// terminal said all 16 of its colours, and neither 24-bit colour nor a
/// colour mode of the environment's comes first.
bool palette_worth_trying(const TerminalAnswers& answers, const TerminalFeatures& guessed,
                          const ForcedModes& forced);
/// The modes with the PC's palette set, to be read back (`palette_query`)
/// before `choose_modes` keeps it.
TerminalModes palette_trial(const TerminalModes& modes);
/// True when the palette read back is the PC's, every one of the 16.
bool palette_read_back_right(const TerminalAnswers& answers);

/// True inside tmux or screen, from TERM and the variables they set.
bool in_multiplexer(const char* term, const char* tmux, const char* sty);

/// The terminal's cells and their size in pixels: from the size the
/// terminal gives with its rows and columns (`pixel_width` x
/// `pixel_height`, 0 when it gives none), else from its answer; a cell
/// size of 0 when neither says.
CellGeometry cell_geometry(int columns, int rows, int pixel_width, int pixel_height,
                           const TerminalAnswers& answers);

}  // namespace kav::terminal
