#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "host/terminal/drawing/frame.hpp"
#include "host/terminal/drawing/output_charset.hpp"
#include "host/terminal/drawing/sixel_colours.hpp"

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
    /// The terminal's 16 palette colours are set to the PC's (OSC 4) while
    /// the game runs, and put back at the end: reset (OSC 104) and each set
    /// again to the colour it had (`palette_at_start`), for the terminals
    /// that take no reset.
    bool pc_palette = false;
    /// The 16 colours (ANSI numbering) as the terminal said them at start
    /// (`rgb:cdcd/0000/0000`; empty where it did not).
    std::array<std::string, 16> palette_at_start{};
    /// The kitty keyboard protocol is switched on (its disambiguating level):
    /// Esc and the keys with modifiers come as sequences of their own.
    bool kitty_keyboard = false;
    /// Kitty images may be on the screen: they are taken off at the end.
    bool kitty_images = false;
    /// Plain text for a screen reader: the terminal is only put into raw
    /// mode and back, with no escape sequence at all (no alternate screen,
    /// no modes).
    bool plain_text = false;
    /// How sixel images' colour registers are written (`SixelColours`).
    SixelColours sixel_colours = SixelColours::percent;
    /// The charset the screen's characters are written in: "" for UTF-8,
    /// else the locale's (`locale_charset`, `GlyphWriter`).
    std::string charset{};

    friend bool operator==(const TerminalFeatures&, const TerminalFeatures&) = default;
};

/// The ANSI colour index (0-15) that shows PC colour `pc_colour` (0-15):
/// the PC counts blue, green, red from bit 0, ANSI red, green, blue.
int ansi_index(std::uint8_t pc_colour);

/// The bytes that set the terminal's 16 palette colours to the PC's, one
/// OSC 4 for each (some terminals take only the first colour of one that
/// sets several).
std::string pc_palette_bytes();

/// The bytes that put the palette back as `features` says it was.
std::string palette_restore_bytes(const TerminalFeatures& features);

/// The colour (0xRRGGBB) that PC colour `pc_colour` sets at ANSI index
/// `ansi_index(pc_colour)`, by ANSI index.
std::uint32_t pc_colour_at_ansi(int index);

/// The entry of the 256-colour palette (16-255, which do not depend on the
/// terminal's theme) nearest to a PC colour.
std::uint8_t nearest_256(std::uint8_t pc_colour);

/// `body` wrapped in the synchronized-output markers where the terminal
/// takes them, so that it shows the whole frame at once; empty stays empty.
std::string synchronized(std::string body, const TerminalFeatures& features);

/// Turns frames into the bytes that bring the terminal from the picture it
/// shows to the next one: only the cells that changed, the colours only
/// where they change, the shortest cursor moves, one string per frame.
class FrameEncoder {
  public:
    explicit FrameEncoder(TerminalFeatures features)
        : features_(features), glyphs_(features_.charset) {}

    /// The bytes for `next`; empty when the terminal already shows it.
    std::string encode(const Frame& next);
    /// The same without the synchronized-output markers, for a frame that
    /// other bytes belong to (see `synchronized`).
    std::string draw(const Frame& next);

    /// Forgets what the terminal shows (after a resize, or when the terminal
    /// was handed to another program): the next frame is drawn whole.
    void invalidate();

    /// The terminal has just been set up with the cursor hidden, default
    /// colours and its cursor position unknown.
    void terminal_reset();

    /// The terminal may have blanked the cells from (`x`, `y`), `width` x
    /// `height` of them (where it shows an image): they are drawn again
    /// with the next frame.
    void forget(int x, int y, int width, int height);

    /// Other bytes (an image) moved the cursor: the next cell drawn is
    /// moved to afresh.
    void cursor_moved() {
        x_.reset();
        y_.reset();
    }

    const TerminalFeatures& features() const { return features_; }

  private:
    void move_to(std::string& out, int x, int y);
    void set_colours(std::string& out, const TermCell& cell);
    void append_colour(std::string& out, std::uint8_t colour, bool background);

    TerminalFeatures features_;
    GlyphWriter glyphs_;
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
