#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console/snapshot.hpp"
#include "host/terminal/asking/terminal_modes.hpp"
#include "host/terminal/drawing/frame.hpp"
#include "host/terminal/drawing/frame_encoder.hpp"
#include "host/terminal/drawing/image_encoder.hpp"
#include "host/terminal/drawing/image_layout.hpp"

namespace kav::terminal {

/// The graphics screen's picture as the monitor shows it: 320 x 200 colours
/// (0xRRGGBB), its text cells among its pixels.
using GraphicsPicture = std::function<std::vector<std::uint32_t>(const Snapshot&)>;

/// Draws the console's snapshots on the terminal, one string of bytes per
/// frame: the text screens as characters; the graphics screen as an image
/// where the terminal shows images and its cells' size is known and large
/// enough, else as characters too. The image is taken off the screen as
/// soon as the text returns.
class ScreenPainter {
  public:
    ScreenPainter(const TerminalModes& modes, GraphicsPicture picture);

    /// The bytes that bring the terminal from what it shows to `snapshot`
    /// on a terminal of `geometry` (its cell size 0 when unknown);
    /// `blink_on` is the phase of blinking characters.
    std::string paint(const Snapshot& snapshot, const CellGeometry& geometry, bool blink_on);

    /// True when the last frame changes with the blink phase.
    bool blinking() const { return blinking_; }
    const TerminalModes& modes() const { return modes_; }
    /// True while the graphics screen is shown as an image.
    bool showing_image() const { return image_.showing(); }

    /// The terminal's size changed: everything is drawn again.
    void invalidate();
    /// The terminal has just been set up again (cleared, cursor hidden).
    void terminal_reset();

  private:
    TerminalModes modes_;
    GraphicsPicture picture_;
    FrameEncoder text_;
    ImageEncoder image_;
    bool blinking_ = false;
};

}  // namespace kav::terminal
