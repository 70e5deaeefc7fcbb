// Placeholder: the graphics screen model.
#include "console/graphics_screen.hpp"

namespace kav {

GraphicsScreen::GraphicsScreen()
    : pixels_(graphics_width * graphics_height), text_intact_(screen_rows * 40, true) {}
void GraphicsScreen::cell_written(int, int, std::uint8_t) {}
void GraphicsScreen::rows_scrolled() {}

}  // namespace kav
