#pragma once

#include <optional>
#include <string>

#include "host/terminal/image_layout.hpp"
#include "host/terminal/pixel_image.hpp"

namespace kav::terminal {

/// How the terminal shows pixels.
enum class ImageProtocol {
    none,   // it does not: the graphics screen is drawn with characters
    sixel,  // DEC sixel images
    kitty,  // the kitty graphics protocol
};

/// The image protocols' rules for the picture's place: a sixel image covers
/// whole cells and must stay above the last row; a kitty image is placed to
/// the pixel.
ImageLimits image_limits(ImageProtocol protocol, int max_width = 0, int max_height = 0);

/// The image that stands for the graphics screen, scaled into `layout` as
/// `protocol` shows it (see `scale_picture`).
IndexedImage protocol_image(ImageProtocol protocol, std::span<const std::uint32_t> source,
                            int source_width, int source_height, std::uint32_t border,
                            const ImageLayout& layout, const CellGeometry& geometry);

/// Turns pictures of the graphics screen into the bytes that bring the
/// terminal from the image it shows to the next one: the whole image the
/// first time and wherever it moved, else only the bands of rows that
/// changed (with sixel whole rows of cells, as sixel images start at a
/// cell). The cursor is saved and put back around the image, so that text
/// drawn after it is not moved.
class ImageEncoder {
  public:
    explicit ImageEncoder(ImageProtocol protocol) : protocol_(protocol) {}

    /// The bytes for `image` placed by `layout` (from `protocol_image`);
    /// empty when the terminal already shows it.
    std::string encode(const IndexedImage& image, const ImageLayout& layout,
                       const CellGeometry& geometry);

    /// The bytes that take the image off the screen, when one is shown. With
    /// sixel they clear the screen: the text drawn next must be drawn whole.
    std::string remove();

    /// Forgets what the terminal shows: the next image is drawn whole.
    void invalidate() { shown_.reset(); }

    bool showing() const { return shown_.has_value(); }
    ImageProtocol protocol() const { return protocol_; }

    /// The id of the kitty image.
    static constexpr int kitty_image_id = 4321;

  private:
    struct Shown {
        IndexedImage image;
        ImageLayout layout;
        CellGeometry geometry;
    };

    ImageProtocol protocol_;
    std::optional<Shown> shown_;
};

}  // namespace kav::terminal
