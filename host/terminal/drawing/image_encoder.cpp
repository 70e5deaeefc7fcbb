/*
 * Brings a terminal from the picture it last showed to the next one with as few bytes as the
 * protocol allows. The encoder keeps a copy of the last image with its layout and cell geometry;
 * encode compares the new picture with that copy, picks the runs of cell rows to send, and hands
 * each run to the sixel or the kitty writer. The copy is only as good as the screen, so the
 * returned bytes have to reach the terminal, in order.
 */
#include "host/terminal/drawing/image_encoder.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/terminal/drawing/kitty_graphics.hpp"
#include "host/terminal/drawing/sixel.hpp"

namespace kav::terminal {

namespace {

std::string cursor_to(int column, int row) {
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

bool same_row(const IndexedImage& a, const IndexedImage& b, int y) {
    // With equal palettes the indexes can be compared as bytes; otherwise the same index may stand
    // for another colour, so the colours themselves are compared.
    if (a.palette == b.palette)
        return std::memcmp(&a.pixels[static_cast<std::size_t>(y) * a.width],
                           &b.pixels[static_cast<std::size_t>(y) * b.width],
                           static_cast<std::size_t>(a.width)) == 0;
    for (int x = 0; x < a.width; ++x)
        if (a.rgb(x, y) != b.rgb(x, y)) return false;
    return true;
}

/// The runs [first, last) of rows of cells (`unit` pixel rows each) in which
/// a pixel changed.
std::vector<std::pair<int, int>> changed_runs(const IndexedImage& before, const IndexedImage& after,
                                              int unit) {
    std::vector<std::pair<int, int>> runs;
    // Rounded up so that a partial last row of cells counts: 50 pixel rows in units of 16 give 4,
    // the last holding rows 48 and 49.
    const int units = (after.height + unit - 1) / unit;
    for (int u = 0; u < units; ++u) {
        bool changed = false;
        for (int y = u * unit; y < std::min((u + 1) * unit, after.height) && !changed; ++y)
            changed = !same_row(before, after, y);
        if (!changed) continue;
        // Neighbouring rows grow the last run: changed rows 2, 3 and 5 give [2, 4) and [5, 6).
        if (!runs.empty() && runs.back().second == u) {
            runs.back().second = u + 1;
        } else {
            runs.emplace_back(u, u + 1);
        }
    }
    return runs;
}

}  // namespace

ImageLimits image_limits(ImageProtocol protocol, int max_width, int max_height) {
    return {protocol == ImageProtocol::sixel, max_width, max_height};
}

std::string ImageEncoder::encode(const IndexedImage& image, const ImageLayout& layout,
                                 const CellGeometry& geometry) {
    if (protocol_ == ImageProtocol::none || !layout.fits() || image.width <= 0) return {};
    const int unit = geometry.cell_height;
    // changed_runs reads both images with the same width and height, so it may run only when
    // nothing but pixels differs.
    const bool whole = !shown_ || shown_->layout != layout || shown_->geometry != geometry ||
                       shown_->image.width != image.width || shown_->image.height != image.height;
    std::string body;
    // Rows of an earlier place may still be shown, however the image went.
    if (whole && protocol_ == ImageProtocol::kitty) body += kitty_delete_all();
    const auto runs = whole ? std::vector<std::pair<int, int>>{{0, layout.rows}}
                            : changed_runs(shown_->image, image, unit);
    for (const auto& [first, last] : runs) {
        if (protocol_ == ImageProtocol::sixel) {
            body += cursor_to(layout.column, layout.row + first);
            body += encode_sixel(image, first * unit, last * unit, colours_);
            continue;
        }
        for (int row = first; row < last; ++row) {
            body += cursor_to(layout.column, layout.row + row);
            body += kitty_show(image, row * unit, (row + 1) * unit, kitty_first_id + row);
        }
    }
    shown_ = Shown{image, layout, geometry};
    return body;
}

std::string ImageEncoder::remove() {
    if (!shown_) return {};
    shown_.reset();
    if (protocol_ == ImageProtocol::kitty) return kitty_delete_all();
    // Attributes are reset first because many terminals erase with the current background colour.
    if (protocol_ == ImageProtocol::sixel) return "\x1b[0m\x1b[2J";
    return {};
}

}  // namespace kav::terminal
