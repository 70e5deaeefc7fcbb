/*
 * Turns snapshots into plain bytes for the terminal and remembers between calls whether the last
 * text left a line unfinished, so that finish can close it.
 */
#include "host/terminal/text_output.hpp"

#include <cstring>

namespace kav::terminal {

bool screen_reader_wanted(bool option, const char* variable) {
    return option || (variable != nullptr && *variable != '\0' && std::strcmp(variable, "0") != 0);
}

std::string TextOutput::write(const Snapshot& snapshot) {
    const std::string text = glyphs_.text(reader_.read(snapshot));
    std::string bytes;
    bytes.reserve(text.size() + 8);
    for (const char c : text) {
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    // A snapshot that adds no text leaves the line's state as it was.
    if (!text.empty()) line_open_ = text.back() != '\n';
    return bytes;
}

std::string TextOutput::finish() {
    if (!line_open_) return {};
    line_open_ = false;
    return "\r\n";
}

}  // namespace kav::terminal
