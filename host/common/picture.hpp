#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "console/glyphs.hpp"
#include "console/snapshot.hpp"
#include "host/common/blink.hpp"
#include "host/common/palette.hpp"

namespace kav::host {

// The picture of the console as a PC monitor shows it, in pixels: pure, for
// any host that draws pixels (the window, a browser canvas).

/// The screen as the monitor shows it, before scaling: 640 x 200 pixels for
/// 80 text columns, 320 x 200 for 40 columns and for the graphics screen.
/// Both fill the same 4:3 picture, so a pixel is taller than it is wide.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // row by row from the top left
    Rgb border = 0;           // the colour around the picture

    Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

/// Draws `snapshot` into `out` (reusing its storage) with the glyphs of `glyphs`.
void render_picture(const Snapshot& snapshot, BlinkPhase phase,
                    const std::array<Glyph, 256>& glyphs, Picture& out);
/// The same with the console's shared glyph table.
Picture render_picture(const Snapshot& snapshot, BlinkPhase phase);

/// A cell of the text screen, counted from 0.
struct CellAt {
    int row = 0;
    int column = 0;
    friend bool operator==(const CellAt&, const CellAt&) = default;
};

/// The cells whose pixels differ between the text screens `before` in
/// `before_phase` and `after` in `after_phase`, of the same width and
/// border: those whose character or colours changed, those that blink with
/// a visible glyph (in `glyphs`) when the phase turned, and the cursor's cell before and after when
/// the cursor moved, turned or changed shape. Drawing just these with `render_cell` into the
/// picture of `before` gives the picture of `after`.
std::vector<CellAt> changed_cells(const Snapshot& before, BlinkPhase before_phase,
                                  const Snapshot& after, BlinkPhase after_phase,
                                  const std::array<Glyph, 256>& glyphs);
/// Draws the cell `at` of the text screen `snapshot` in `phase` into `out`,
/// a picture of a screen of its width, with the cursor where it covers it.
void render_cell(const Snapshot& snapshot, BlinkPhase phase, const std::array<Glyph, 256>& glyphs,
                 CellAt at, Picture& out);

/// Which halves of the blink phase the picture of `snapshot` changes with:
/// `text_on` when some cell blinks with a visible glyph, `cursor_on` when the
/// cursor is shown.
BlinkPhase blinking_parts(const Snapshot& snapshot, const std::array<Glyph, 256>& glyphs);

/// Where the picture goes in a window, in window pixels.
struct Rect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

/// The parts of `after` that differ from `before`, band by band of eight
/// rows (a text row): in each band that changed, the columns from its first
/// changed pixel to its last. The whole picture when the sizes differ;
/// nothing when the pictures are the same.
std::vector<Rect> changed_parts(const Picture& before, const Picture& after);

/// The changed cells `cells` as pieces of the picture to send on: each run
/// of neighbouring cells in a row is one piece (a blinking word is its
/// letters, not the row), in pixels, row by row from the top.
std::vector<Rect> cell_pieces(std::vector<CellAt> cells);

/// The 4:3 size a picture is shown at, 640 x 480 scaled by a whole number.
inline constexpr int picture_unit_width = 640;
inline constexpr int picture_unit_height = 480;
/// The border frame around the picture is at least 1/16 of its size on each
/// side, as on a monitor: a window of 720 x 540 holds the 640 x 480 picture.
inline constexpr int frame_unit_width = picture_unit_width * 9 / 8;
inline constexpr int frame_unit_height = picture_unit_height * 9 / 8;

/// The picture's place in a window of `window_w` x `window_h`: the largest
/// whole multiple of 640 x 480 whose frame fits, centred; in a window too
/// small for that, the largest 4:3 rectangle that fits inside the frame.
Rect picture_rect(int window_w, int window_h);

}  // namespace kav::host
