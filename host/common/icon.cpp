#include "host/common/icon.hpp"

#include <algorithm>
#include <stdexcept>

#include "console/glyphs.hpp"
#include "host/common/palette.hpp"

namespace kav::host {

namespace {

// The title screen's colours.
constexpr int frame_colour = 10;  // light green, the screen's border
constexpr int field_colour = 6;   // brown, the screen's background
constexpr int letter_colour = 9;  // light blue, the banner
constexpr int shadow_colour = 1;  // dark blue
constexpr unsigned char letter = 'K';

/// The rows and columns of a glyph that hold lit pixels.
struct Ink {
    int left = 8;
    int right = -1;
    int top = 8;
    int bottom = -1;
};

Ink ink_of(const Glyph& glyph) {
    Ink ink;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if ((glyph[y] & (0x80 >> x)) != 0) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
    return ink;
}

class Canvas {
  public:
    explicit Canvas(int size)
        : image_{size, std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size * 4)} {}

    void fill(int x, int y, int w, int h, int colour) {
        const Rgb rgb = pc_colour(colour);
        for (int row = std::max(y, 0); row < std::min(y + h, image_.size); ++row)
            for (int column = std::max(x, 0); column < std::min(x + w, image_.size); ++column) {
                std::uint8_t* p =
                    &image_.rgba[(static_cast<std::size_t>(row) * image_.size + column) * 4];
                p[0] = static_cast<std::uint8_t>(rgb >> 16);
                p[1] = static_cast<std::uint8_t>(rgb >> 8);
                p[2] = static_cast<std::uint8_t>(rgb);
                p[3] = 0xFF;
            }
    }

    IconImage take() { return std::move(image_); }

  private:
    IconImage image_;
};

/// Draws `glyph`'s lit pixels as `scale` x `scale` squares from (x, y).
void draw_glyph(Canvas& canvas, const Glyph& glyph, int x, int y, int scale, int colour) {
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column)
            if ((glyph[row] & (0x80 >> column)) != 0)
                canvas.fill(x + column * scale, y + row * scale, scale, scale, colour);
}

/// Draws the letter, with its shadow, as large as whole pixels allow inside
/// the `room` x `room` square in the middle of the canvas.
void draw_letter(Canvas& canvas, int size, int room) {
    const Glyph& glyph = glyph_table()[letter];
    const Ink ink = ink_of(glyph);
    const int ink_w = ink.right - ink.left + 1;
    const int ink_h = ink.bottom - ink.top + 1;
    const int scale = std::max(1, room / (std::max(ink_w, ink_h) + 1));
    const int shadow = scale / 3;
    const int x = (size - ink_w * scale - shadow) / 2 - ink.left * scale;
    const int y = (size - ink_h * scale - shadow) / 2 - ink.top * scale;
    if (shadow > 0) draw_glyph(canvas, glyph, x + shadow, y + shadow, scale, shadow_colour);
    draw_glyph(canvas, glyph, x, y, scale, letter_colour);
}

}  // namespace

IconImage draw_icon(int size, IconShape shape) {
    if (size < icon_min_size) throw std::invalid_argument("the icon is drawn at 16 pixels or more");
    Canvas canvas(size);
    if (shape == IconShape::maskable) {
        // The field to the edges, the letter inside the circle that every
        // mask keeps (four fifths of the width across), so a square of
        // 0.8 / sqrt(2) of the width.
        canvas.fill(0, 0, size, size, field_colour);
        draw_letter(canvas, size, size * 56 / 100);
        return canvas.take();
    }

    // The tile, in steps of one unit: a frame one unit wide whose corners
    // step in by a unit, so that the corner unit itself stays clear.
    const int unit = size / icon_min_size;
    canvas.fill(unit, 0, size - 2 * unit, size, frame_colour);
    canvas.fill(0, unit, size, size - 2 * unit, frame_colour);
    canvas.fill(2 * unit, unit, size - 4 * unit, size - 2 * unit, field_colour);
    canvas.fill(unit, 2 * unit, size - 2 * unit, size - 4 * unit, field_colour);

    // The letter as large as whole pixels allow with a unit of field round
    // it, its shadow a third of a glyph pixel down and right.
    draw_letter(canvas, size, size - 6 * unit);
    return canvas.take();
}

}  // namespace kav::host
