#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "console/bytes.hpp"
#include "console/snapshot.hpp"
#include "console/text_screen.hpp"

namespace kav {

/// A pen position in pixels. It may lie off the screen.
struct PenPoint {
    std::int16_t x = 0;
    std::int16_t y = 0;
    friend bool operator==(const PenPoint&, const PenPoint&) = default;
};

/// The 320 x 200 four-colour graphics screen with its pen, and the 40 x 25
/// text cells laid over it. Pure model: the console checks the ranges of its
/// operations' arguments before it calls in.
class GraphicsScreen : public TextObserver {
  public:
    static constexpr int text_columns = 40;
    static constexpr int cell_size = 8;

    GraphicsScreen();

    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    std::uint8_t pixel(int x, int y) const { return pixels_[y * graphics_width + x]; }
    /// PC colours shown for colour numbers 0-3.
    const std::array<std::uint8_t, 4>& palette() const { return palette_; }
    /// Per text cell, row by row: true while the cell shows only the glyph of
    /// the character printed there, with no pixel drawn over it since.
    const std::vector<bool>& text_intact() const { return text_intact_; }
    bool cell_intact(int row, int column) const {
        return text_intact_[(row - 1) * text_columns + (column - 1)];
    }
    /// The character last printed in a cell (a blank after clearing).
    std::uint8_t cell_character(int row, int column) const {
        return characters_[(row - 1) * text_columns + (column - 1)];
    }
    /// Grows with every visible change: pixels, palette, text-intact flags.
    std::uint64_t revision() const { return revision_; }

    PenPoint current_point() const { return pen_; }
    int drawing_colour() const { return drawing_colour_; }

    /// The screen as `set_graphics_mode` leaves it: every pixel colour 0,
    /// every cell blank and intact, the pen in the centre, drawing colour 3,
    /// the start-up palette.
    void reset();
    /// Every pixel colour 0, every cell blank and intact, the pen in the
    /// centre, drawing colour 3; the palette stays.
    void clear();

    /// Background 0-15; of `palette` only its parity counts. A background of
    /// 8 or more selects the bright forms of the palette colours.
    void set_colours(int background, int palette);

    /// Colour 0-3 at (x, y) when it lies on the screen; the pen moves there
    /// and `colour` becomes the drawing colour either way.
    void set_point(PenPoint at, int colour);
    /// The line from `from` to `to`, both ends included, cut at the screen's
    /// edges; the pen ends at `to` and `colour` (0-3) becomes the drawing
    /// colour.
    void draw_line(PenPoint from, PenPoint to, int colour);
    /// Runs a turtle path from the pen: u, d, l, r with an optional count
    /// (default 1), b (the next move only moves the pen), c with a colour
    /// (above 3 taken as 3); blanks and tabs are skipped, letters may be of
    /// either case. A path that does not parse, or that would take the pen
    /// beyond the 16-bit coordinate range, is refused as a whole: nothing is
    /// drawn and false is returned.
    bool draw_path(const Bytes& path);

    void cell_written(int row, int column, std::uint8_t character) override;
    void rows_scrolled() override;

  private:
    /// Colours one pixel when it lies on the screen; marks its cell as drawn
    /// over.
    void plot(int x, int y, std::uint8_t colour);
    void draw_clipped_line(int x1, int y1, int x2, int y2, std::uint8_t colour);
    void blank_everything();

    std::vector<std::uint8_t> pixels_;
    std::array<std::uint8_t, 4> palette_{0, 2, 4, 6};
    std::vector<bool> text_intact_;
    std::vector<std::uint8_t> characters_;
    PenPoint pen_{graphics_width / 2, graphics_height / 2};
    int drawing_colour_ = 3;
    std::uint64_t revision_ = 0;
};

}  // namespace kav
