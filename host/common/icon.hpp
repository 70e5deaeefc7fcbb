#pragma once

#include <cstdint>
#include <vector>

namespace kav::host {

// The program's icon, drawn from the console's own glyphs and colours: pure,
// for the window's icon and for the icon files the build writes.

/// A square picture with transparency.
struct IconImage {
    int size = 0;                    // width and height in pixels
    std::vector<std::uint8_t> rgba;  // row by row from the top left: red, green, blue, alpha
};

/// The smallest size the icon is drawn at.
inline constexpr int icon_min_size = 16;

/// A tile with its own corners, or a field to the edges for the masks of
/// a phone's home screen (a web app's "maskable" icon).
enum class IconShape { tile, maskable };

/// The icon at `size` x `size` pixels (at least `icon_min_size`): the title
/// screen's colours on a tile with stepped round corners, a light green frame
/// round a brown field and the glyph K in light blue with a dark blue shadow.
/// Each size is drawn on its own whole-pixel grid, so small sizes stay sharp.
/// The maskable shape is the brown field to the edges with the letter in the
/// middle, inside the circle that any mask keeps.
IconImage draw_icon(int size, IconShape shape = IconShape::tile);

}  // namespace kav::host
