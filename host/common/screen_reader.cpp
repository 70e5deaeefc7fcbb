#include "host/common/screen_reader.hpp"

#include <algorithm>
#include <utility>

#include "host/common/cp437.hpp"

namespace kav::host {

namespace {

/// Codes that are read: not the symbols of 0-31 and 127, not shading,
/// box-drawing and blocks (176-223), not the small square and the
/// no-break space (254, 255).
bool is_text(std::uint8_t code) {
    return code >= 32 && code != 127 && !(code >= 176 && code <= 223) && code < 254;
}

/// Row `row` of a text screen, every code that is not read as a blank.
std::string text_row(const Snapshot& snapshot, int row) {
    std::string text(static_cast<std::size_t>(snapshot.width), ' ');
    for (int column = 1; column <= snapshot.width; ++column) {
        const std::uint8_t code = snapshot.cell(row, column).character;
        if (is_text(code)) text[static_cast<std::size_t>(column - 1)] = static_cast<char>(code);
    }
    return text;
}

struct Piece {
    std::size_t column;
    std::string text;
    friend bool operator==(const Piece&, const Piece&) = default;
};

/// The runs of text of a row parted by two blanks or more.
std::vector<Piece> pieces(const std::string& row) {
    std::vector<Piece> found;
    std::size_t i = 0;
    while (i < row.size()) {
        if (row[i] == ' ') {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < row.size() &&
               !(row[end] == ' ' && (end + 1 == row.size() || row[end + 1] == ' ')))
            ++end;
        found.push_back({i, row.substr(i, end - i)});
        i = end;
    }
    return found;
}

bool is_letter(char c) {
    const auto code = static_cast<std::uint8_t>(c);
    return (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z') ||
           (code >= 128 && code <= 165);
}

/// Trailing blanks gone.
std::string trimmed_right(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

}  // namespace

std::string ScreenReader::row_words(std::string_view cp437) {
    struct Word {
        std::string text;
        std::size_t gap;  // blanks before it
    };
    std::vector<Word> words;
    std::size_t gap = 0;
    for (std::size_t i = 0; i < cp437.size();) {
        const auto code = static_cast<std::uint8_t>(cp437[i]);
        if (code == ' ' || !is_text(code)) {
            ++gap;
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < cp437.size() && cp437[end] != ' ' &&
               is_text(static_cast<std::uint8_t>(cp437[end])))
            ++end;
        words.push_back({std::string(cp437.substr(i, end - i)), gap});
        gap = 0;
        i = end;
    }
    // Four or more single letters with one blank between are a word spaced
    // out: read as the word.
    std::vector<std::string> joined;
    for (std::size_t i = 0; i < words.size();) {
        std::size_t end = i;
        const auto single = [&](std::size_t k) {
            return words[k].text.size() == 1 && is_letter(words[k].text[0]);
        };
        if (single(i)) {
            end = i + 1;
            while (end < words.size() && single(end) && words[end].gap == 1) ++end;
        }
        if (end - i >= 4) {
            std::string word;
            for (std::size_t k = i; k < end; ++k) word += words[k].text;
            joined.push_back(word);
            i = end;
        } else {
            joined.push_back(words[i].text);
            ++i;
        }
    }
    std::string line;
    for (const std::string& word : joined) {
        if (!line.empty()) line += ' ';
        line += word;
    }
    return cp437_to_utf8(line);
}

void ScreenReader::line(std::string text) {
    if (text.empty() || text == last_line_) return;
    close_line();
    out_ += text;
    out_ += '\n';
    last_line_ = std::move(text);
}

void ScreenReader::close_line() {
    if (!line_open_) return;
    out_ += '\n';
    last_line_ = question_.empty() ? answer_ : question_ + " " + answer_;
    line_open_ = false;
}

namespace {

/// Where the answer of the snapshot's line input starts, on the screen.
struct Place {
    int row;
    int column;
};

Place answer_start(const Snapshot& snapshot) {
    Place at{snapshot.line_input.row, snapshot.line_input.column};
    if (at.column > snapshot.width) {
        ++at.row;
        at.column = 1;
    }
    at.row = std::clamp(at.row, 1, screen_rows);
    return at;
}

/// The answer that starts at `at` in the rows `now` of `snapshot`: up to
/// its last character, or up to the cursor (when it is the answer's,
/// `with_cursor`) behind typed blanks.
std::string answer_at(const Snapshot& snapshot, const std::vector<std::string>& now, Place at,
                      bool with_cursor) {
    with_cursor = with_cursor && snapshot.cursor_visible;
    const int last_row = with_cursor ? std::max(snapshot.cursor_row, at.row) : at.row;
    std::string cells;
    for (int row = at.row; row <= std::min(last_row, screen_rows); ++row)
        cells += now[row - 1].substr(row == at.row ? static_cast<std::size_t>(at.column - 1) : 0);
    std::size_t length = trimmed_right(cells).size();
    if (with_cursor && snapshot.cursor_row >= at.row) {
        const long cursor = static_cast<long>(snapshot.cursor_row - at.row) * snapshot.width +
                            snapshot.cursor_column - at.column;
        length = std::max<std::size_t>(length, static_cast<std::size_t>(std::max(cursor, 0L)));
    }
    return cp437_to_utf8(cells.substr(0, std::min(length, cells.size())));
}

bool extends(const std::string& text, const std::string& start) {
    return text.size() >= start.size() && text.compare(0, start.size(), start) == 0;
}

}  // namespace

void ScreenReader::follow_answer(const std::string& typed) {
    if (extends(typed, answer_)) {
        out_ += typed.substr(answer_.size());
    } else {
        out_ += '\n';
        out_ += typed;
    }
    answer_ = typed;
}

void ScreenReader::end_answer(const Snapshot& snapshot, const std::vector<std::string>& now,
                              bool same_screen) {
    // The rest of the answer typed since the last picture (as the console
    // says it was given, else as the row still shows it behind its
    // question), then the line ends.
    const Place at{input_row_, input_column_};
    const std::size_t question = static_cast<std::size_t>(at.column - 1);
    const std::string& before = rows_[at.row - 1];
    const std::string& after = now[at.row - 1];
    const bool question_shown = same_screen && at.column <= snapshot.width &&
                                after.compare(0, question, before, 0, question) == 0;
    if (snapshot.line_answer.serial == input_serial_) {
        follow_answer(cp437_to_utf8(snapshot.line_answer.line));
    } else if (question_shown) {
        const std::string given = answer_at(snapshot, now, at, false);
        if (given.size() > answer_.size() && extends(given, answer_)) follow_answer(given);
    }
    // The answered row is not read again as a change.
    if (question_shown) rows_[at.row - 1] = after;
    close_line();
    editing_ = false;
}

std::vector<std::string> ScreenReader::new_lines(const Snapshot& snapshot,
                                                 const std::vector<std::string>& now,
                                                 int skipped_row) {
    std::vector<std::string> lines;
    for (int row = 1; row <= screen_rows; ++row) {
        const std::string& before = rows_[row - 1];
        const std::string& after = now[row - 1];
        if (row == skipped_row || before == after) continue;
        const std::vector<Piece> old_pieces = pieces(before);
        std::string fresh;
        for (const Piece& piece : pieces(after)) {
            if (std::find(old_pieces.begin(), old_pieces.end(), piece) != old_pieces.end())
                continue;
            if (!fresh.empty()) fresh += "  ";
            fresh += piece.text;
        }
        if (std::string words = row_words(fresh); !words.empty()) lines.push_back(words);
    }
    for (const Description& description : snapshot.descriptions) {
        if (description.serial <= description_) continue;
        description_ = description.serial;
        lines.push_back(row_words(description.text));
    }
    return lines;
}

std::string ScreenReader::read(const Snapshot& snapshot) {
    out_.clear();
    const int width = snapshot.width;
    std::vector<std::string> now(screen_rows, std::string(static_cast<std::size_t>(width), ' '));
    if (!snapshot.graphics)
        for (int row = 1; row <= screen_rows; ++row) now[row - 1] = text_row(snapshot, row);
    // A new mode or width is a new screen: everything on it is new.
    const bool same_screen = !fresh_ && snapshot.graphics == graphics_ && width == width_;
    if (!same_screen) rows_.assign(screen_rows, std::string(static_cast<std::size_t>(width), ' '));
    fresh_ = false;
    graphics_ = snapshot.graphics;
    width_ = width;

    const bool editing =
        snapshot.cursor_visible && !snapshot.graphics && snapshot.line_input.serial != 0;
    const bool same_input = editing && editing_ && snapshot.line_input.serial == input_serial_;
    if (editing_ && !same_input) end_answer(snapshot, now, same_screen);

    const Place at = answer_start(snapshot);
    std::vector<std::string> lines = new_lines(snapshot, now, editing ? at.row : 0);
    rows_ = now;
    const bool reopen = same_input && !lines.empty();
    for (std::string& text : lines) line(std::move(text));
    if (!editing) return std::move(out_);

    // The question last, on a line that stays open for its answer: asked
    // anew, or again after lines that came while it was open.
    if (!same_input) {
        editing_ = true;
        input_serial_ = snapshot.line_input.serial;
        input_row_ = at.row;
        input_column_ = at.column;
        question_ = row_words(rows_[at.row - 1].substr(0, static_cast<std::size_t>(at.column - 1)));
        answer_.clear();
    }
    if (!same_input || reopen) {
        close_line();
        out_ += question_;
        if (!question_.empty()) out_ += ' ';
        out_ += answer_;
        line_open_ = true;
    }
    follow_answer(answer_at(snapshot, now, at, true));
    return std::move(out_);
}

}  // namespace kav::host
