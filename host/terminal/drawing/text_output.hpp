#pragma once

#include <string>

#include "console/snapshot.hpp"
#include "host/common/screen_reader.hpp"
#include "host/terminal/drawing/output_charset.hpp"

namespace kav::terminal {

/// Whether the terminal plays as plain text for a screen reader or a
/// braille display, and what was wrong with asking.
struct ScreenReaderChoice {
    bool on = false;
    /// One line saying that KAVALORIUM_SCREEN_READER holds no value it
    /// takes (its value shown safely and cut short); "" when it does.
    std::string problem;
};

/// Asked for on the command line (`option`), or by KAVALORIUM_SCREEN_READER
/// (`variable`): 1, yes, true or on switch it on; 0, no, false, off or
/// nothing leave it off (in any case of letters); anything else is a
/// problem, whatever the option says.
ScreenReaderChoice screen_reader_wanted(bool option, const char* variable);

/// The terminal's output in screen-reader mode: the game's text as the
/// screen reader reads it (`host::ScreenReader`), with no escape sequence at
/// all, no colour and no cursor movement, just text and line ends (CR LF,
/// as the terminal's raw mode needs them). The bell stays the terminal's
/// BEL, written by the host.
class TextOutput {
  public:
    /// Written in `charset` (see `GlyphWriter`; "" for UTF-8).
    explicit TextOutput(const std::string& charset = "") : glyphs_(charset) {}

    /// What `snapshot`, the next picture, adds.
    std::string write(const Snapshot& snapshot);
    /// A line end if a line is still open (a question): the program's last
    /// words and the shell's prompt then start a line of their own.
    std::string finish();

  private:
    host::ScreenReader reader_;
    GlyphWriter glyphs_;
    bool line_open_ = false;
};

}  // namespace kav::terminal
