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

/// A part of a row that stands apart from the rest: runs of text parted
/// by `field_gap` blanks or more (the players of a status line, names in
/// columns), but not before a question mark or a stop, which belong to the
/// text before them however far the layout puts them.
constexpr std::size_t field_gap = 4;

struct Field {
    std::size_t column;
    std::string text;
    friend bool operator==(const Field&, const Field&) = default;
};

bool is_punctuation(char c) {
    return c == '?' || c == '.' || c == ',' || c == '!' || c == ':' || c == ';';
}

std::vector<Field> fields(const std::string& row) {
    std::vector<Field> found;
    std::size_t i = row.find_first_not_of(' ');
    while (i != std::string::npos) {
        std::size_t end = i;
        for (;;) {
            const std::size_t blank = row.find(' ', end);
            if (blank == std::string::npos) {
                end = row.size();
                break;
            }
            const std::size_t next = row.find_first_not_of(' ', blank);
            if (next == std::string::npos) {
                end = blank;
                break;
            }
            if (next - blank >= field_gap && !is_punctuation(row[next])) {
                end = blank;
                break;
            }
            end = next;
        }
        found.push_back({i, row.substr(i, end - i)});
        i = row.find_first_not_of(' ', end);
    }
    return found;
}

bool is_letter(char c) {
    const auto code = static_cast<std::uint8_t>(c);
    return (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z') ||
           (code >= 128 && code <= 165);
}

/// A small letter, also code page 437's accented ones.
bool is_lower(char c) {
    const auto code = static_cast<std::uint8_t>(c);
    return (code >= 'a' && code <= 'z') || (code >= 129 && code <= 141) || code == 145 ||
           (code >= 147 && code <= 152) || (code >= 160 && code <= 164);
}

bool is_upper(char c) {
    return is_letter(c) && !is_lower(c);
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool has_digit(const std::string& word) {
    return std::any_of(word.begin(), word.end(), is_digit);
}

/// A word that only adorns: a rule of one symbol drawn three times or more
/// ("--------"), or a dollar sign with no amount beside it ("$ $ TITLE $ $").
bool is_decoration(const std::vector<std::string>& words, std::size_t i) {
    const std::string& word = words[i];
    if (std::any_of(word.begin(), word.end(), [](char c) { return is_letter(c) || is_digit(c); }))
        return false;
    if (word.size() >= 3 && word.find_first_not_of(word[0]) == std::string::npos &&
        !is_punctuation(word[0]))
        return true;
    if (word != "$") return false;
    const bool amount_before = i > 0 && has_digit(words[i - 1]);
    const bool amount_after = i + 1 < words.size() && has_digit(words[i + 1]);
    return !amount_before && !amount_after;
}

bool ends_sentence(const std::string& text) {
    const std::size_t last = text.find_last_not_of(' ');
    return last != std::string::npos &&
           std::string_view(".!?:").find(text[last]) != std::string_view::npos;
}

/// Trailing blanks gone.
std::string trimmed_right(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

/// `text` (a row's part, cp437) cut after each sentence that another one
/// follows: a stop, "!" or "?" run behind a word with a small
/// letter (or an amount's "$"), and a capital letter after it. "N.B.:" and
/// "1 ." stay whole.
std::vector<std::string> sentences(const std::string& text) {
    std::vector<std::string> found;
    std::size_t from = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '.' && text[i] != '!' && text[i] != '?') {
            ++i;
            continue;
        }
        std::size_t word_from = text.rfind(' ', i);
        word_from = word_from == std::string::npos || word_from < from ? from : word_from + 1;
        const std::string word = text.substr(word_from, i - word_from);
        std::size_t end = i;
        while (end < text.size() && (text[end] == '.' || text[end] == '!' || text[end] == '?'))
            ++end;
        std::size_t next = end;
        while (next < text.size() && text[next] == ' ') ++next;
        const bool closes = word == "$" || std::any_of(word.begin(), word.end(), is_lower);
        if (closes && next < text.size() && is_upper(text[next])) {
            found.push_back(text.substr(from, end - from));
            from = next;
        }
        i = end;
    }
    if (from < text.size()) found.push_back(text.substr(from));
    return found;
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
    for (std::size_t i = 0; i < joined.size(); ++i) {
        if (is_decoration(joined, i)) continue;
        if (!line.empty()) line += ' ';
        line += joined[i];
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

bool is_blank(const std::string& row) {
    return row.find_first_not_of(' ') == std::string::npos;
}

/// How many rows the screen `now` has scrolled up since `before`: the shift
/// under which the most rows with text are found again, when it finds more
/// of them than no shift does (0: none).
int scrolled_by(const std::vector<std::string>& before, const std::vector<std::string>& now) {
    const auto found = [&](int shift) {
        int same = 0;
        for (int row = 0; row + shift < screen_rows; ++row)
            if (!is_blank(now[row]) && now[row] == before[row + shift]) ++same;
        return same;
    };
    int best = 0;
    int best_found = found(0);
    for (int shift = 1; shift < screen_rows; ++shift) {
        const int same = found(shift);
        if (same > best_found) {
            best = shift;
            best_found = same;
        }
    }
    return best;
}

}  // namespace

void ScreenReader::follow_answer(const std::string& typed) {
    if (typed == answer_) return;
    if (typed.empty()) {
        // Said, so that the player knows the answer is empty now.
        out_ += '\n';
        out_ += emptied_answer;
        emptied_ = true;
    } else if (!emptied_ && extends(typed, answer_)) {
        out_ += typed.substr(answer_.size());
    } else {
        out_ += '\n';
        out_ += typed;
        emptied_ = false;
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
    const bool on_screen = same_screen && at.row >= 1 && at.column <= snapshot.width;
    const bool question_shown =
        on_screen && now[at.row - 1].compare(0, question, rows_[at.row - 1], 0, question) == 0;
    if (snapshot.line_answer.serial == input_serial_) {
        follow_answer(cp437_to_utf8(snapshot.line_answer.line));
    } else if (question_shown) {
        const std::string given = answer_at(snapshot, now, at, false);
        if (given.size() > answer_.size() && extends(given, answer_)) follow_answer(given);
    }
    // The answered row is not read again as a change.
    if (question_shown) rows_[at.row - 1] = now[at.row - 1];
    close_line();
    editing_ = false;
}

std::vector<std::string> ScreenReader::row_lines(const Snapshot& snapshot,
                                                 const std::vector<std::string>& now,
                                                 int skipped_row) const {
    // The new parts of the rows (a part read whole when anything in it
    // changed), cp437; a row that goes on from the row above joins the
    // line of its last part.
    struct Part {
        int row;
        bool last_of_row;
        std::string text;
    };
    std::vector<Part> parts;
    for (int row = 1; row <= screen_rows; ++row) {
        const std::string& before = rows_[row - 1];
        const std::string& after = now[row - 1];
        const bool told = row >= snapshot.told_rows.first && row <= snapshot.told_rows.last;
        if (row == skipped_row || told || before == after) continue;
        const std::vector<Field> old_fields = fields(before);
        const std::vector<Field> new_fields = fields(after);
        for (std::size_t i = 0; i < new_fields.size(); ++i) {
            const Field& field = new_fields[i];
            if (std::find(old_fields.begin(), old_fields.end(), field) != old_fields.end())
                continue;
            const bool last = i + 1 == new_fields.size();
            // The row above's last part goes on here: the print wrapped, or
            // the sentence there is not ended and this one starts small.
            const bool below =
                i == 0 && !parts.empty() && parts.back().row == row - 1 && parts.back().last_of_row;
            const bool wrapped = snapshot.continued[static_cast<std::size_t>(row - 1)];
            const bool goes_on =
                below &&
                (wrapped || (is_lower(field.text[0]) && !ends_sentence(parts.back().text)));
            if (!goes_on) {
                parts.push_back({row, last, field.text});
                continue;
            }
            // A word the wrap broke at its hyphen is one word again.
            std::string& text = parts.back().text;
            const std::size_t size = text.size();
            if (size >= 2 && text[size - 1] == '-' && is_letter(text[size - 2]) &&
                is_letter(field.text[0])) {
                text.pop_back();
            } else {
                text += ' ';
            }
            text += field.text;
            parts.back().row = row;
            parts.back().last_of_row = last;
        }
    }
    std::vector<std::string> lines;
    for (const Part& part : parts)
        for (const std::string& sentence : sentences(trimmed_right(part.text)))
            if (std::string words = row_words(sentence); !words.empty())
                lines.push_back(std::move(words));
    return lines;
}

std::vector<std::string> ScreenReader::new_lines(const Snapshot& snapshot,
                                                 const std::vector<std::string>& now,
                                                 int skipped_row) {
    // What the game said of an earlier screen comes before this screen's
    // text, what it said of this one after it.
    std::vector<std::string> lines;
    std::uint64_t told = description_;
    for (const Description& description : snapshot.descriptions) {
        if (description.serial <= told || description.screen >= snapshot.screen) continue;
        description_ = std::max(description_, description.serial);
        lines.push_back(row_words(description.text));
    }
    for (std::string& text : row_lines(snapshot, now, skipped_row))
        lines.push_back(std::move(text));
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
    // A new mode, width or clear is a new screen: everything on it is new.
    // On the same screen, rows that scrolled up are the rows they were.
    const bool same_screen =
        !fresh_ && snapshot.graphics == graphics_ && width == width_ && snapshot.screen == screen_;
    if (!same_screen) {
        rows_.assign(screen_rows, std::string(static_cast<std::size_t>(width), ' '));
    } else if (const int shift = scrolled_by(rows_, now); shift > 0) {
        rows_.erase(rows_.begin(), rows_.begin() + shift);
        rows_.resize(screen_rows, std::string(static_cast<std::size_t>(width), ' '));
        input_row_ -= shift;
    }
    fresh_ = false;
    graphics_ = snapshot.graphics;
    width_ = width;
    screen_ = snapshot.screen;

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
        emptied_ = false;
    }
    follow_answer(answer_at(snapshot, now, at, true));
    return std::move(out_);
}

}  // namespace kav::host
