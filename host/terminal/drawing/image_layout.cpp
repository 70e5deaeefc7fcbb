/*
 * Places the graphics screen in the terminal and scales its pixels to that place. layout_image
 * works in pixels first, then derives the rectangle of cells around the picture; scale_picture
 * takes that layout with the same geometry and produces an indexed image by nearest-neighbour
 * sampling. A layout that does not fit keeps scale 0, and scale_picture turns it into an empty
 * image.
 */
#include "host/terminal/drawing/image_layout.hpp"

#include <algorithm>
#include <vector>

namespace kav::terminal {

ImageLayout layout_image(const CellGeometry& geometry, const ImageLimits& limits) {
    ImageLayout layout;
    const int usable_rows = geometry.rows - (limits.keep_last_row ? 1 : 0);
    if (geometry.cell_width <= 0 || geometry.cell_height <= 0 || geometry.columns <= 0 ||
        usable_rows <= 0)
        return layout;
    const int area_width = geometry.columns * geometry.cell_width;
    const int area_height = usable_rows * geometry.cell_height;
    // Whole division drops the remainder. With 100 x 30 cells of 10 x 20 pixels and the last row
    // kept free, the area is 1000 x 580, so the scale is min(3, 2) = 2 and the picture 640 x 480.
    int scale = std::min(area_width / unit_width, area_height / unit_height);
    // A limit below one unit gives scale 0 here, and then nothing is shown.
    if (limits.max_width > 0) scale = std::min(scale, limits.max_width / unit_width);
    if (limits.max_height > 0) scale = std::min(scale, limits.max_height / unit_height);
    if (scale < 1) return layout;
    layout.scale = scale;
    layout.width = unit_width * scale;
    layout.height = unit_height * scale;
    layout.x = (area_width - layout.width) / 2;
    layout.y = (area_height - layout.height) / 2;
    layout.column = layout.x / geometry.cell_width;
    layout.row = layout.y / geometry.cell_height;
    const int right = layout.x + layout.width;
    const int bottom = layout.y + layout.height;
    // The far edge is rounded up to a whole cell and the near one down. In the example above x is
    // 180 and y is 50, which gives columns 18 to 81 and rows 2 to 26, so 64 x 25 cells.
    layout.columns = (right + geometry.cell_width - 1) / geometry.cell_width - layout.column;
    layout.rows = (bottom + geometry.cell_height - 1) / geometry.cell_height - layout.row;
    return layout;
}

IndexedImage scale_picture(std::span<const std::uint32_t> source, int source_width,
                           int source_height, std::uint32_t border, const ImageLayout& layout,
                           const CellGeometry& geometry, bool whole_cells) {
    IndexedImage image;
    if (!layout.fits() || source_width <= 0 || source_height <= 0 ||
        source.size() < static_cast<std::size_t>(source_width) * source_height)
        return image;
    // Where the picture starts inside the image.
    int left = 0;
    int top = 0;
    if (whole_cells) {
        image.width = layout.columns * geometry.cell_width;
        image.height = layout.rows * geometry.cell_height;
        // The part of the first cell that the centring leaves to the border: with y at 50 and
        // cells 20 high, row 2 starts at 40 and top is 10.
        left = layout.x - layout.column * geometry.cell_width;
        top = layout.y - layout.row * geometry.cell_height;
    } else {
        image.width = layout.width;
        image.height = layout.height;
    }
    image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, 0);
    // The border must be the first entry, since the pixels were just filled with index 0.
    image.palette.push_back(border);

    // The screen's colours as palette indexes, looked up once per colour.
    std::vector<std::uint8_t> index_of(source.size());
    // An index has to fit in a byte, so once the palette holds 256 colours a new one keeps index
    // 0, the border's.
    for (std::size_t i = 0; i < index_of.size(); ++i) {
        const std::uint32_t colour = source[i];
        const auto found = std::find(image.palette.begin(), image.palette.end(), colour);
        if (found != image.palette.end()) {
            index_of[i] = static_cast<std::uint8_t>(found - image.palette.begin());
        } else if (image.palette.size() < 256) {
            index_of[i] = static_cast<std::uint8_t>(image.palette.size());
            image.palette.push_back(colour);
        }
    }
    // Which screen column each picture column shows.
    std::vector<int> column_of(static_cast<std::size_t>(layout.width));
    for (int x = 0; x < layout.width; ++x)
        column_of[static_cast<std::size_t>(x)] = x * source_width / layout.width;
    for (int y = 0; y < layout.height; ++y) {
        // With 200 source rows and a height of 480, picture rows 0 to 2 show source row 0 and rows
        // 3 and 4 show row 1, so each source row is repeated two or three times.
        const int sy = y * source_height / layout.height;
        const std::uint8_t* from = &index_of[static_cast<std::size_t>(sy) * source_width];
        std::uint8_t* to = &image.pixels[static_cast<std::size_t>(top + y) * image.width + left];
        for (int x = 0; x < layout.width; ++x) to[x] = from[column_of[static_cast<std::size_t>(x)]];
    }
    return image;
}

}  // namespace kav::terminal
