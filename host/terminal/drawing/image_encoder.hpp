#pragma once

#include <optional>
#include <string>

#include "host/terminal/drawing/image_layout.hpp"
#include "host/terminal/drawing/pixel_image.hpp"
#include "host/terminal/drawing/sixel_colours.hpp"

namespace kav::terminal {

/// How the terminal shows pixels.
enum class ImageProtocol {
    none,   // it does not: the graphics screen is drawn with characters
    sixel,  // DEC sixel images
    kitty,  // the kitty graphics protocol
};

/// The image protocols' rules for the picture's place: a sixel image must
/// stay above the last row.
ImageLimits image_limits(ImageProtocol protocol, int max_width = 0, int max_height = 0);

/// Turns pictures of the graphics screen (scaled into the whole cells of
/// their layout, see `scale_picture`) into the bytes that bring the terminal
/// from the image it shows to the next one: the whole image the first time
/// and wherever it moved, else only the rows of cells in which a pixel
/// changed. A sixel image goes for each run of such rows; with kitty each
/// row of cells is an image of its own, replaced when it changes. The cursor is
/// left where the images leave it (not saved and put back with DECSC: some
/// terminals, foot among them, keep one saved cursor for both screens, and
/// the normal screen's attributes and place would be lost), so text drawn
/// after them moves to its cells afresh.
class ImageEncoder {
  public:
    /// Sixel colour registers are written the way `colours` says.
    explicit ImageEncoder(ImageProtocol protocol, SixelColours colours = SixelColours::percent)
        : protocol_(protocol), colours_(colours) {}

    /// The bytes for `image` placed by `layout`; empty when the terminal
    /// already shows it.
    std::string encode(const IndexedImage& image, const ImageLayout& layout,
                       const CellGeometry& geometry);

    /// The bytes that take the image off the screen, when one is shown. With
    /// sixel they clear the screen: the text drawn next must be drawn whole.
    std::string remove();

    /// Forgets what the terminal shows: the next image is drawn whole.
    void invalidate() { shown_.reset(); }

    bool showing() const { return shown_.has_value(); }
    ImageProtocol protocol() const { return protocol_; }

    /// The kitty images' ids: the first for the top row of cells.
    static constexpr int kitty_first_id = 4000;

  private:
    struct Shown {
        IndexedImage image;
        ImageLayout layout;
        CellGeometry geometry;
    };

    ImageProtocol protocol_;
    SixelColours colours_;
    std::optional<Shown> shown_;
};

}  // namespace kav::terminal
