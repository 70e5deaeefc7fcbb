#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "console/bytes.hpp"
#include "console/description.hpp"

namespace kav {

inline constexpr int screen_rows = 25;
inline constexpr int graphics_width = 320;
inline constexpr int graphics_height = 200;

/// The attribute byte of a text cell: bits 0-3 the foreground (PC colour
/// 0-15), bits 4-6 the background (0-7), bit 7 blinking. `foreground` 16-31
/// is colour `foreground - 16`, blinking, as the game's colour numbers say.
constexpr std::uint8_t make_attribute(int foreground, int background) {
    return static_cast<std::uint8_t>((foreground & 0x0F) | ((background & 0x07) << 4) |
                                     (foreground >= 16 ? 0x80 : 0));
}

/// One character cell of a text screen: the code page 437 character and the
/// attribute byte (see `make_attribute`).
struct Cell {
    std::uint8_t character = ' ';
    std::uint8_t attribute = 0x07;

    /// The parts of the attribute: PC colours 0-15 and 0-7, and the blink.
    constexpr std::uint8_t foreground() const { return attribute & 0x0F; }
    constexpr std::uint8_t background() const { return (attribute >> 4) & 0x07; }
    constexpr bool blinks() const { return (attribute & 0x80) != 0; }

    friend bool operator==(const Cell&, const Cell&) = default;
};

/// Where the answer of the latest line input began: the cell after its
/// question. `serial` grows by one with every question that line input asks
/// (also the one it asks again after "Redo from start"); 0 before the first.
struct LineInputStart {
    std::uint64_t serial = 0;
    int row = 1;
    int column = 1;  // may be width + 1: the answer begins on the next row

    friend bool operator==(const LineInputStart&, const LineInputStart&) = default;
};

/// The line that Enter ended last, as typed, and the `LineInputStart::serial`
/// of its question: a host that did not see every picture while it was typed
/// still has the whole answer.
struct LineAnswer {
    std::uint64_t serial = 0;
    Bytes line;

    friend bool operator==(const LineAnswer&, const LineAnswer&) = default;
};

/// Everything a published picture holds: what the screen shows, and what the
/// game said of it.
struct ScreenPicture {
    /// Text columns: 80 or 40 (the graphics screen has 40).
    int width = 80;
    /// `screen_rows` x `width` cells, row by row from the top left. On the
    /// graphics screen each cell holds the character last printed there.
    std::vector<Cell> cells = std::vector<Cell>(screen_rows * 80);

    /// Grows with every new screen (a clear, a new mode or width), so that a
    /// reader tells a screen drawn again as new even where it looks the same.
    std::uint64_t screen = 0;
    /// Per row from row 1: true when the row's text goes on from the row
    /// above (a print wrapped there), so that a reader joins them.
    std::array<bool, screen_rows> continued{};
    /// Rows `told_rows.first` to `.last` (none while first is 0) of this
    /// screen are told on the description channel in words that put their
    /// parts together (a table whose values stand apart from their names): a
    /// reader leaves their text out.
    struct Rows {
        int first = 0;
        int last = 0;
        friend bool operator==(const Rows&, const Rows&) = default;
    } told_rows;

    /// Border colour, PC colour 0-15 (on the graphics screen: the background).
    std::uint8_t border = 0;

    /// The line-input cursor: shown only while a line is being edited.
    bool cursor_visible = false;
    bool insert_mode = false;  // lower half of the cell, else the bottom line
    int cursor_row = 1;        // 1-25
    int cursor_column = 1;     // 1-width
    /// The line input whose answer is being typed while `cursor_visible`.
    LineInputStart line_input;
    LineAnswer line_answer;

    /// The graphics screen, when `graphics` is set.
    bool graphics = false;
    /// `graphics_width` x `graphics_height` colour numbers 0-3, row by row.
    std::vector<std::uint8_t> pixels;
    /// PC colours (0-15) shown for the colour numbers 0-3.
    std::array<std::uint8_t, 4> palette{0, 2, 4, 6};
    /// Per text cell (`screen_rows` x 40): true while the cell holds only the
    /// glyph of the character printed there (or a blank), with no pixel drawn
    /// over it since, so that a host may show it as text.
    std::vector<bool> text_intact;

    /// The latest lines of the description channel, oldest first (see
    /// `Description`): a host that reads the game takes those with a serial
    /// above the last it read.
    std::vector<Description> descriptions;

    Cell cell(int row, int column) const { return cells[(row - 1) * width + (column - 1)]; }

    friend bool operator==(const ScreenPicture&, const ScreenPicture&) = default;
};

/// A complete picture of the console's screen, handed to the host whole so
/// that it draws without holding any lock and never sees half an update.
struct Snapshot : ScreenPicture {
    /// Grows by one with every published picture.
    std::uint64_t generation = 0;

    /// True when both show the same picture, whatever their generations:
    /// every field of the picture is compared, also those added later.
    bool same_picture(const Snapshot& other) const {
        return static_cast<const ScreenPicture&>(*this) == other;
    }
};

}  // namespace kav
