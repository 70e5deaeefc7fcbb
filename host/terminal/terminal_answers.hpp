#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kav::terminal {

/// What a terminal said about itself when asked at start.
struct TerminalAnswers {
    /// The primary device attributes came: every answer the terminal gives
    /// to the questions before them has come too.
    bool device_attributes = false;
    bool sixel = false;           // attribute 4 among the device attributes
    bool kitty_graphics = false;  // the graphics query was answered OK
    /// The kitty keyboard protocol's flags, when the terminal has it.
    std::optional<int> kitty_keyboard;
    /// One cell in pixels, when the terminal says.
    std::optional<int> cell_width;
    std::optional<int> cell_height;
    /// The largest sixel image, when the terminal says.
    std::optional<int> sixel_max_width;
    std::optional<int> sixel_max_height;
    /// A 24-bit background was read back as set.
    bool truecolor = false;
    /// A colour of the terminal's palette was read back: it takes OSC 4.
    bool palette = false;

    friend bool operator==(const TerminalAnswers&, const TerminalAnswers&) = default;
};

/// The questions asked at start, in one write: the kitty graphics query, the
/// kitty keyboard flags, the cell size, the sixel geometry, a 24-bit colour
/// set and read back with DECRQSS (and the colours reset), palette colour 1,
/// and last the primary device attributes, which every terminal answers, as
/// the fence after which nothing more will come.
std::string capability_query();

/// The id the kitty graphics query uses.
inline constexpr int kitty_query_id = 31;

/// Takes one whole answer (a control sequence from its ESC, or its C1 form,
/// to its final byte or string terminator) into `answers`. Anything else is
/// left alone; false when it was not an answer to these questions.
bool take_answer(std::string_view sequence, TerminalAnswers& answers);

}  // namespace kav::terminal
