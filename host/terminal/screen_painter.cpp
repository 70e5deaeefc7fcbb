#include "host/terminal/screen_painter.hpp"

#include <utility>

#include "host/common/palette.hpp"

namespace kav::terminal {

namespace {

/// Every cell blank in `colour`, no cursor: what lies around and under the
/// image.
Frame border_frame(int width, int height, std::uint8_t colour) {
    Frame frame;
    frame.width = width;
    frame.height = height;
    frame.cells.assign(static_cast<std::size_t>(width) * height, make_cell(U' ', colour, colour));
    return frame;
}

}  // namespace

ScreenPainter::ScreenPainter(const TerminalModes& modes, GraphicsPicture picture)
    : modes_(modes),
      picture_(std::move(picture)),
      text_(modes.features),
      image_(modes.images, modes.features.sixel_colours) {}

std::string ScreenPainter::paint(const Snapshot& snapshot, const CellGeometry& geometry,
                                 bool blink_on) {
    ImageLayout layout;
    if (snapshot.graphics && modes_.images != ImageProtocol::none &&
        choose_layout(snapshot, geometry.columns, geometry.rows) != Layout::too_small)
        layout = layout_image(
            geometry, image_limits(modes_.images, modes_.image_max_width, modes_.image_max_height));
    std::string bytes;
    if (layout.fits()) {
        const std::uint8_t border = snapshot.border & 15;
        bytes = text_.draw(border_frame(geometry.columns, geometry.rows, border));
        // Characters written over a sixel image replace it in their cells.
        if (!bytes.empty() && modes_.images == ImageProtocol::sixel) image_.invalidate();
        const std::vector<std::uint32_t> picture = picture_(snapshot);
        const std::string image =
            image_.encode(scale_picture(picture, graphics_width, graphics_height,
                                        host::pc_colour(border), layout, geometry, true),
                          layout, geometry);
        bytes += image;
        if (!image.empty()) {
            text_.cursor_moved();
            if (modes_.images == ImageProtocol::sixel) {
                // Some terminals (konsole) blank one column of cells right of
                // a sixel image and one row under it, in their own
                // background: those cells are drawn again in the border's.
                text_.forget(layout.column + layout.columns, layout.row, 1, layout.rows + 1);
                text_.forget(layout.column, layout.row + layout.rows, layout.columns, 1);
                bytes += text_.draw(border_frame(geometry.columns, geometry.rows, border));
            }
        }
        blinking_ = false;
        return synchronized(std::move(bytes), modes_.features);
    }
    if (image_.showing()) {
        bytes = image_.remove();
        text_.invalidate();  // the text is drawn whole over where it was
    }
    const Frame frame = compose_frame(snapshot, geometry.columns, geometry.rows, blink_on);
    bytes += text_.draw(frame);
    blinking_ = frame.blinking;
    return synchronized(std::move(bytes), modes_.features);
}

void ScreenPainter::invalidate() {
    text_.invalidate();
    image_.invalidate();
}

void ScreenPainter::terminal_reset() {
    text_.terminal_reset();
    image_.invalidate();
}

}  // namespace kav::terminal
