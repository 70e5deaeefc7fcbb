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

/// The 4:3 size a picture is shown at by a whole step: 640 x 480 times a
/// whole number.
inline constexpr int picture_unit_width = 640;
inline constexpr int picture_unit_height = 480;
/// The border frame around the picture is at least 1/16 of its width on the
/// left and the right, as on a monitor: a window of 720 x 540 holds the
/// 640 x 480 picture.
inline constexpr int frame_unit_width = picture_unit_width * 9 / 8;
inline constexpr int frame_unit_height = picture_unit_height * 9 / 8;

/// How the picture's pixels become the window's.
enum class Scaling {
    /// Each window pixel takes the nearest picture pixel's colour: at a whole
    /// step the picture's pixels are all alike, else they differ by one.
    nearest,
    /// Scaled up by the nearest pixel to the next whole step, then smoothly
    /// down: the picture's pixels keep their sharp insides and share a
    /// window pixel's width of mixed colour at their edges, so that a line
    /// of text stays one even width across the screen.
    sharp_smooth,
};

/// The picture's place in a window and how it is scaled there.
struct Placing {
    Rect rect;
    Scaling scaling = Scaling::nearest;
    friend bool operator==(const Placing&, const Placing&) = default;
};

/// The picture's place in a window of `window_w` x `window_h`, centred: the
/// largest 4:3 rectangle that leaves the frame at the sides (above and below
/// the picture may reach the window's edge, so a wide screen gives it its
/// whole height). Within 5% of a whole step of 640 x 480 that fits the
/// window, the picture is that whole step, scaled by the nearest pixel;
/// else smoothly at its edges (`Scaling::sharp_smooth`).
Placing picture_place(int window_w, int window_h);
/// Only the rectangle of `picture_place`.
Rect picture_rect(int window_w, int window_h);

/// Where a window pixel along one axis of the place takes its colour from:
/// the picture's pixel `from`, mixed with the one after by `mix` 256ths.
struct Tap {
    int from = 0;
    int mix = 0;
    friend bool operator==(const Tap&, const Tap&) = default;
};
/// The taps of the `target` window pixels that show `source` picture pixels
/// along one axis, scaled as `scaling` says (into `out`, reusing it).
void scale_taps(int source, int target, Scaling scaling, std::vector<Tap>& out);

/// The window pixels [first, last) along one axis that show something of the
/// picture's pixels [from, to) when `source` of them are scaled to `target`
/// as `scaling` says: what must be drawn again when those pixels change.
struct Span {
    int first = 0;
    int last = 0;
    friend bool operator==(const Span&, const Span&) = default;
};
Span reach(int from, int to, int source, int target, Scaling scaling);

/// `a` mixed with `b` by `mix` 256ths of `b`.
constexpr Rgb mix_colours(Rgb a, Rgb b, int mix) {
    const auto keep = static_cast<std::uint32_t>(256 - mix);
    const auto take = static_cast<std::uint32_t>(mix);
    const std::uint32_t red_blue = ((a & 0xFF00FF) * keep + (b & 0xFF00FF) * take) >> 8;
    const std::uint32_t green = ((a & 0x00FF00) * keep + (b & 0x00FF00) * take) >> 8;
    return (red_blue & 0xFF00FF) | (green & 0x00FF00);
}

}  // namespace kav::host
