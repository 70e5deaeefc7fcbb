#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/terminal/keys/input_tokenizer.hpp"

namespace kav::terminal {

/// What a terminal said about itself when asked at start.
struct TerminalAnswers {
    /// The primary device attributes came: every answer the terminal gives
    /// to the questions before them has come too. `fences` counts them, one
    /// for each round of questions.
    bool device_attributes = false;
    int fences = 0;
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
    /// The terminal's 16 palette colours (ANSI numbering) as it first
    /// answered them (0xRRGGBB), and each as it said it, to be put back
    /// exactly: `rgb:cdcd/0000/0000`.
    std::array<std::optional<std::uint32_t>, 16> palette_at_start{};
    std::array<std::string, 16> palette_said{};
    /// The same colours as answered again, after they were set.
    std::array<std::optional<std::uint32_t>, 16> palette_read_back{};
    /// The terminal's name and version, as it answered XTVERSION
    /// (`Konsole 22.12.3`); empty where it did not.
    std::string version;
    /// The secondary device attributes' parameters, as answered (`0;136;0`);
    /// empty where the terminal did not.
    std::string secondary_attributes;
    /// The column the cursor stood in after one character of two bytes in
    /// UTF-8 was written at `utf8_probe_column` of row `utf8_probe_row`
    /// (`utf8_probe`): one further in a terminal that takes UTF-8, two in
    /// one that takes a byte a character.
    std::optional<int> probe_column;

    /// All 16 colours of the palette were answered.
    bool palette_known() const;
    /// The terminal shows 24-bit colour: a 24-bit colour was read back, or
    /// it answered as PuTTY does (secondary attributes 0;136, which no
    /// xterm has sent since its patch 136 of 2000; PuTTY has shown 24-bit
    /// colour since its 0.71) and said its palette, which only PuTTYs
    /// newer than that do.
    bool shows_truecolor() const;
    /// The terminal was seen to take the character written by `utf8_probe`
    /// as two: it takes a byte a character, not UTF-8.
    bool takes_bytes() const;

    friend bool operator==(const TerminalAnswers&, const TerminalAnswers&) = default;
};

/// The questions asked at start, in one write: the kitty graphics query,
/// the kitty keyboard flags, the cell size, the sixel geometry, a 24-bit
/// colour set and read back with DECRQSS (and the colours reset), the
/// terminal's name and version (XTVERSION), the secondary device
/// attributes, the 16 palette colours, where `utf8` the UTF-8 probe
/// (`utf8_probe`), and last the primary device attributes, which every
/// terminal answers, as the fence after which nothing more will come.
/// Inside a terminal multiplexer (`multiplexer`: tmux, screen) only the
/// keyboard flags, the palette, the probe and the fence: it misreads the
/// strings of the others, answers for itself what it is, and shows no
/// images.
std::string capability_query(bool multiplexer = false, bool utf8 = false);

/// Where the UTF-8 probe writes its character (row and column, from 1).
inline constexpr int utf8_probe_row = 2;
inline constexpr int utf8_probe_column = 20;
/// One character of two bytes in UTF-8 (e acute) written at the probe's
/// cell, the cursor's place asked (CSI 6n), and the cell blanked again. Row
/// 2 keeps the answer from looking like a key: a cursor report on row 1
/// reads as F3 with modifiers.
std::string utf8_probe();

/// The 16 palette colours asked again, and the fence.
std::string palette_query();

/// The question for the sixel geometry alone (asked again after a resize:
/// the terminal may allow a larger image in a larger window).
std::string sixel_geometry_query();

/// The id the kitty graphics query uses.
inline constexpr int kitty_query_id = 31;

/// Takes one whole answer, as the input tokenizer cut it, into `answers`.
/// Anything else is left alone; false when it was not an answer to these
/// questions.
bool take_answer(const Token& token, TerminalAnswers& answers);
/// The same for the bytes of one answer (a control sequence from its ESC,
/// or its 8-bit form, to its final byte or string terminator).
bool take_answer(std::string_view sequence, TerminalAnswers& answers);

/// A colour as terminals say it in OSC 4 (`rgb:R/G/B`, one to four hex
/// digits each), as 0xRRGGBB; nothing for any other form.
std::optional<std::uint32_t> parse_rgb(std::string_view spec);

}  // namespace kav::terminal
