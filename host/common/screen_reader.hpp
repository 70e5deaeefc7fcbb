#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/snapshot.hpp"

namespace kav::host {

/// Turns the console's pictures, one after another, into text to be read
/// in order by a screen reader or a braille display: UTF-8, lines ended by
/// "\n", no colour, no position, nothing drawn.
///
/// - When a screen appears (also one cleared and drawn again), its rows top
///   to bottom, each part of a row that stands apart (runs of text parted by
///   four blanks or more: the players of a status line) as a line of its
///   own: blank rows, the blanks around and between the words (a run of
///   blanks becomes one), box-drawing, blocks, the symbols of codes 1-31
///   and decoration ("$ $ TITLE $ $", "-----") left out, and letters
///   spaced out as a banner spaces them ("K A V A L O R I U M") joined into
///   the word. A row that a print wrapped onto (`Snapshot::continued`), or
///   that starts with a small letter below a row whose sentence is not
///   ended, goes on the line of the row above (a word broken at a hyphen
///   made whole), and a line holding
///   sentences one after another ("partenza.Premi") is cut between them.
/// - When part of a screen changes, only what changed: of a changed row,
///   each part that is new, read whole however little of it changed. Rows
///   that scrolled up are not new.
/// - Rows the game tells in words of its own (`Snapshot::told_rows`) are
///   not read.
/// - The graphics screen is not read at all. What the game says on the
///   console's description channel is, in the order it was said: a line
///   said of an earlier screen before the text of this one, a line said of
///   this screen after it.
/// - The question of a line input comes last, on a line that stays open:
///   what the player types follows it as typed; an edit that is not typing
///   at the end (Backspace, Esc, a key in the middle) gives the answer as
///   it now stands on a new line (an answer left empty says so); Enter
///   ends the line.
/// - A line is never written twice in a row (a question asked again is).
/// - Blinking, colours and the cursor's shape make no difference.
class ScreenReader {
  public:
    /// What `snapshot`, the picture after the one read before, adds.
    std::string read(const Snapshot& snapshot);

    /// A row of code page 437 text as it is read: "" when it holds no text.
    static std::string row_words(std::string_view cp437);

    /// The line that says an edit left the answer empty.
    static constexpr const char* emptied_answer = "(risposta vuota)";

  private:
    /// The lines that `snapshot` (whose rows are `now`) adds: of each row but
    /// `skipped_row` (the answer's) its new text, then the new descriptions.
    std::vector<std::string> new_lines(const Snapshot& snapshot,
                                       const std::vector<std::string>& now, int skipped_row);
    /// The answer being typed is `typed` now: what was added at its end, or
    /// the whole answer again on a line of its own.
    void follow_answer(const std::string& typed);
    /// The text of the rows of `now` (but `skipped_row`) that is new.
    std::vector<std::string> row_lines(const Snapshot& snapshot,
                                       const std::vector<std::string>& now, int skipped_row) const;
    /// Enter ended the answer (before `snapshot`): its rest, and the line end.
    void end_answer(const Snapshot& snapshot, const std::vector<std::string>& now,
                    bool same_screen);
    /// Writes a whole line (not the question), closing an open line first.
    void line(std::string text);
    /// Ends the line of the question and its answer.
    void close_line();

    std::string out_;
    std::vector<std::string> rows_;  // the rows as last read, cp437, text only
    int width_ = 0;
    bool graphics_ = false;
    bool fresh_ = true;  // nothing read yet
    std::uint64_t screen_ = 0;
    std::uint64_t description_ = 0;
    std::string last_line_;
    bool line_open_ = false;

    // The line input being answered.
    bool editing_ = false;
    std::uint64_t input_serial_ = 0;
    int input_row_ = 1;
    int input_column_ = 1;
    std::string question_;
    std::string answer_;    // as read so far, UTF-8
    bool emptied_ = false;  // the answer was said to be empty, and is
};

}  // namespace kav::host
