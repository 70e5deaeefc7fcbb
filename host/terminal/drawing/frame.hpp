#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "console/snapshot.hpp"

namespace kav::terminal {

/// One character cell of the terminal: the Unicode glyph shown and its PC
/// colours (0-15). Cells that look the same compare equal: a blank carries
/// its background as foreground too, a full block its foreground as
/// background.
struct TermCell {
    char32_t glyph = U' ';
    std::uint8_t fg = 0;
    std::uint8_t bg = 0;
    friend bool operator==(const TermCell&, const TermCell&) = default;
};

/// Builds a cell in its canonical form (see `TermCell`).
TermCell make_cell(char32_t glyph, std::uint8_t fg, std::uint8_t bg);

/// The whole picture the terminal should show: every cell of a terminal of
/// `width` x `height`, and where the line-input cursor stands.
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<TermCell> cells;  // row by row from the top left

    bool cursor_visible = false;
    bool cursor_insert = false;  // insert mode: the larger cursor
    int cursor_x = 0;            // terminal column, from 0
    int cursor_y = 0;            // terminal row, from 0

    /// True when the picture depends on the blink phase, so that it must be
    /// drawn again when the phase turns.
    bool blinking = false;

    TermCell& at(int x, int y) { return cells[static_cast<std::size_t>(y) * width + x]; }
    const TermCell& at(int x, int y) const {
        return cells[static_cast<std::size_t>(y) * width + x];
    }
};

/// How a snapshot is laid out on a terminal of a given size.
enum class Layout {
    text,             // one terminal cell per text cell
    text_doubled,     // 40 columns drawn two terminal columns wide
    graphics_pixels,  // 320 x 100 cells, two pixels per cell with half blocks
    // 80 x 25 cells, 4 x 8 pixels per cell, the text cells as characters:
    // also on terminals up to 320 x 100, where 2 x 4 pixels per cell in
    // quadrant blocks would be closer to the screen's pixels, but would draw
    // each 8 x 8 letter and digit in 4 x 2 cells of blocks, too coarse to
    // read ("5" as "6", "2" as "J"), where one character per text cell can
    // be read at any size.
    graphics_quarter,
    too_small,  // a message asking for a larger terminal
};

Layout choose_layout(const Snapshot& snapshot, int term_width, int term_height);

/// The smallest terminal that shows `snapshot` (columns, rows).
std::pair<int, int> minimum_size(const Snapshot& snapshot);

/// The picture of `snapshot` on a terminal of `term_width` x `term_height`,
/// centred, with the border colour around it. `blink_on` is the phase of
/// blinking characters: in the off phase they show only their background.
Frame compose_frame(const Snapshot& snapshot, int term_width, int term_height, bool blink_on);

/// The two glyphs of a 40-column character drawn two terminal columns wide:
/// lines and blocks that reach the right edge of their cell continue into
/// the second column, half blocks become a whole column.
std::pair<char32_t, char32_t> doubled_glyphs(std::uint8_t code);

}  // namespace kav::terminal
