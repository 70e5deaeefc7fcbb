// Line input: the prompt and the line as one answer ("Redo from start" when
// it is not). The editor itself is in line_editor.cpp.
#include <optional>

#include "console/console.hpp"

namespace kav {

namespace {

/// The answer in an accepted line, or nothing when the line is not exactly
/// one item: leading blanks skipped; a quoted item runs to the next quote
/// (or the end) and only blanks may follow it; an unquoted item runs to the
/// end with trailing blanks removed, and a comma means a second item.
std::optional<Bytes> parse_answer(const Bytes& line) {
    std::size_t i = line.find_first_not_of(' ');
    if (i == Bytes::npos) return Bytes{};
    if (line[i] == '"') {
        const std::size_t close = line.find('"', i + 1);
        if (close == Bytes::npos) return line.substr(i + 1);
        if (line.find_first_not_of(' ', close + 1) != Bytes::npos) return std::nullopt;
        return line.substr(i + 1, close - i - 1);
    }
    if (line.find(',', i) != Bytes::npos) return std::nullopt;
    const std::size_t last = line.find_last_not_of(' ');
    return line.substr(i, last - i + 1);
}

}  // namespace

Bytes Console::input_line(const Bytes& prompt) {
    service_break();
    other_wait();
    for (;;) {
        for (const char ch : prompt) text_.put_glyph(static_cast<std::uint8_t>(ch));
        text_.put_glyph('?');
        text_.put_glyph(' ');
        line_input_ = {line_input_.serial + 1, text_.row(), text_.column()};
        const Bytes line = edit_line();
        line_answer_ = {line_input_.serial, line};
        if (auto answer = parse_answer(line)) {
            publish_if_changed();
            return *answer;
        }
        text_.newline();
        text_.write_text("Redo from start");
        text_.newline();
    }
}

}  // namespace kav
