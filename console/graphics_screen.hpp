#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "console/bytes.hpp"
#include "console/snapshot.hpp"
#include "console/text_screen.hpp"

namespace kav {

/// The 320 x 200 four-colour graphics screen with its pen, and the 40 x 25
/// text cells laid over it. Pure model.
class GraphicsScreen : public TextObserver {
public:
    GraphicsScreen();

    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    std::uint8_t pixel(int x, int y) const { return pixels_[y * graphics_width + x]; }
    /// PC colours shown for colour numbers 0-3.
    const std::array<std::uint8_t, 4>& palette() const { return palette_; }
    const std::vector<bool>& text_intact() const { return text_intact_; }
    std::uint64_t revision() const { return revision_; }

    void cell_written(int row, int column, std::uint8_t character) override;
    void rows_scrolled() override;

private:
    std::vector<std::uint8_t> pixels_;
    std::array<std::uint8_t, 4> palette_{0, 2, 4, 6};
    std::vector<bool> text_intact_;
    std::uint64_t revision_ = 0;
};

}  // namespace kav
