#pragma once

#include <cstdint>
#include <span>

#include "host/terminal/drawing/pixel_image.hpp"

namespace kav::terminal {

/// The terminal's size in cells, and the size of one cell in pixels.
struct CellGeometry {
    int columns = 0;
    int rows = 0;
    int cell_width = 0;
    int cell_height = 0;
    friend bool operator==(const CellGeometry&, const CellGeometry&) = default;
};

/// What limits an image besides the terminal's size.
struct ImageLimits {
    /// The image must stay above the last row: a sixel image that reaches it
    /// scrolls the screen.
    bool keep_last_row = false;
    /// The largest image the terminal shows, in pixels (0: no limit).
    int max_width = 0;
    int max_height = 0;
};

/// Where the 320 x 200 graphics screen goes in the terminal, in terminal
/// pixels: shown 4:3 as on the monitor (pixels taller than wide), 320 x 240
/// times the largest whole `scale` that fits, centred; and the rectangle of
/// whole cells that holds it.
struct ImageLayout {
    int scale = 0;  // 0: it does not fit
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int column = 0;  // the cells, from 0
    int row = 0;
    int columns = 0;
    int rows = 0;

    bool fits() const { return scale > 0; }
    friend bool operator==(const ImageLayout&, const ImageLayout&) = default;
};

inline constexpr int unit_width = 320;
inline constexpr int unit_height = 240;

ImageLayout layout_image(const CellGeometry& geometry, const ImageLimits& limits);

/// The row of the 200-row screen shown at row `y` of the picture at `scale`.
inline int screen_row_at(int y, int scale) {
    return y * 5 / (6 * scale);
}

/// The screen's picture (`source_width` x `source_height` colours 0xRRGGBB,
/// 320 x 200 for the graphics screen) scaled into `layout`. With
/// `whole_cells` the image covers the rectangle of cells, the border colour
/// around the picture; without, the picture alone.
IndexedImage scale_picture(std::span<const std::uint32_t> source, int source_width,
                           int source_height, std::uint32_t border, const ImageLayout& layout,
                           const CellGeometry& geometry, bool whole_cells);

}  // namespace kav::terminal
