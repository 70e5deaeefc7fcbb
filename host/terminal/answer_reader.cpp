#include "host/terminal/answer_reader.hpp"

namespace kav::terminal {

namespace {

/// An answer is never longer than this; a longer "sequence" is typing.
constexpr std::size_t longest_answer = 512;

/// The length of the control sequence at the start of `s` (which starts
/// with ESC): 0 while it is unfinished, npos when it is no sequence an
/// answer comes in.
std::size_t sequence_length(std::string_view s) {
    if (s.size() < 2) return 0;
    const char kind = s[1];
    if (kind == '[') {
        for (std::size_t i = 2; i < s.size() && i < longest_answer; ++i) {
            const auto c = static_cast<unsigned char>(s[i]);
            if (c >= 0x40 && c <= 0x7E) return i + 1;
            if (c < 0x20 || c > 0x3F) return std::string_view::npos;
        }
        return s.size() < longest_answer ? 0 : std::string_view::npos;
    }
    if (kind == 'P' || kind == ']' || kind == '_') {
        for (std::size_t i = 2; i < s.size() && i < longest_answer; ++i) {
            if (s[i] == '\a' && kind == ']') return i + 1;
            if (s[i] == '\x1b') {
                if (i + 1 == s.size()) return 0;
                return s[i + 1] == '\\' ? i + 2 : std::string_view::npos;
            }
        }
        return s.size() < longest_answer ? 0 : std::string_view::npos;
    }
    return std::string_view::npos;
}

}  // namespace

void AnswerReader::feed(std::string_view bytes, std::string& keys) {
    pending_.append(bytes);
    std::size_t at = 0;
    while (at < pending_.size()) {
        if (pending_[at] != '\x1b') {
            const std::size_t next = pending_.find('\x1b', at);
            const std::size_t end = next == std::string::npos ? pending_.size() : next;
            keys.append(pending_, at, end - at);
            at = end;
            continue;
        }
        const std::string_view rest = std::string_view(pending_).substr(at);
        const std::size_t length = sequence_length(rest);
        if (length == 0) break;  // wait for the rest
        if (length == std::string_view::npos) {
            keys += '\x1b';
            ++at;
            continue;
        }
        if (!take_answer(rest.substr(0, length), answers_)) keys.append(rest.substr(0, length));
        at += length;
    }
    pending_.erase(0, at);
}

void AnswerReader::finish(std::string& keys) {
    keys += pending_;
    pending_.clear();
}

}  // namespace kav::terminal
