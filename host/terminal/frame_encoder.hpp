#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "host/terminal/frame.hpp"

namespace kav::terminal {

/// How the terminal takes colours.
enum class ColourMode {
    ansi8,       // eight colours; the bright foregrounds through bold
    ansi16,      // sixteen colours (SGR 30-37, 90-97, 40-47, 100-107)
    indexed256,  // the nearest colour of the 256-colour palette's cube and greys
    truecolor,   // 24-bit colour
};

struct TerminalFeatures {
    ColourMode colours = ColourMode::indexed256;
    /// The terminal takes DECSCUSR for the cursor's shape.
    bool cursor_shape = true;
    /// Frames are wrapped in the synchronized-output markers (DEC mode 2026),
    /// which terminals without the mode ignore.
    bool synchronized_output = true;
};

/// The entry of the 256-colour palette (16-255, which do not depend on the
/// terminal's theme) nearest to a PC colour.
std::uint8_t nearest_256(std::uint8_t pc_colour);

/// Turns frames into the bytes that bring the terminal from the picture it
/// shows to the next one: only the cells that changed, the colours only
/// where they change, the shortest cursor moves, one string per frame.
class FrameEncoder {
  public:
    explicit FrameEncoder(TerminalFeatures features) : features_(features) {}

    /// The bytes for `next`; empty when the terminal already shows it.
    std::string encode(const Frame& next);

    /// Forgets what the terminal shows (after a resize, or when the terminal
    /// was handed to another program): the next frame is drawn whole.
    void invalidate();

    /// The terminal has just been set up with the cursor hidden, default
    /// colours and its cursor position unknown.
    void terminal_reset();

    const TerminalFeatures& features() const { return features_; }

  private:
    void move_to(std::string& out, int x, int y);
    void set_colours(std::string& out, const TermCell& cell);
    void append_colour(std::string& out, std::uint8_t colour, bool background);

    TerminalFeatures features_;
    Frame shown_;
    bool valid_ = false;

    // The terminal's state, where known.
    std::optional<int> x_;
    std::optional<int> y_;
    std::optional<std::uint8_t> fg_;
    std::optional<std::uint8_t> bg_;
    std::optional<bool> cursor_shown_;
    std::optional<int> cursor_style_;
};

}  // namespace kav::terminal
