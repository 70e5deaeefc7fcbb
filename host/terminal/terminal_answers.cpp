#include "host/terminal/terminal_answers.hpp"

#include <vector>

namespace kav::terminal {

namespace {

enum class Kind { csi, dcs, osc, apc, other };

struct Parts {
    Kind kind = Kind::other;
    std::string_view body;  // between the introducer and the terminator
};

bool ends_with(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

/// The kind of a sequence and its body, in the 7-bit or 8-bit form.
Parts split(std::string_view s) {
    Parts parts;
    std::size_t intro = 0;
    char kind = 0;
    if (s.size() >= 2 && s[0] == '\x1b') {
        kind = s[1];
        intro = 2;
    } else if (!s.empty()) {
        switch (static_cast<unsigned char>(s[0])) {
            case 0x9B:
                kind = '[';
                break;
            case 0x90:
                kind = 'P';
                break;
            case 0x9D:
                kind = ']';
                break;
            case 0x9F:
                kind = '_';
                break;
            default:
                return parts;
        }
        intro = 1;
    }
    std::string_view body = s.substr(intro);
    if (kind == '[') {
        parts.kind = Kind::csi;
        parts.body = body;
        return parts;
    }
    // Strings end with ST (ESC \ or 0x9C), an OSC also with BEL.
    if (ends_with(body, "\x1b\\")) {
        body.remove_suffix(2);
    } else if (ends_with(body, "\x9c") || (kind == ']' && ends_with(body, "\a"))) {
        body.remove_suffix(1);
    } else {
        return parts;
    }
    parts.body = body;
    parts.kind = kind == 'P'   ? Kind::dcs
                 : kind == ']' ? Kind::osc
                 : kind == '_' ? Kind::apc
                               : Kind::other;
    return parts;
}

/// The fields of a parameter string split at `separators`; an empty field
/// stays (as -1 where a number is read).
std::vector<std::string_view> fields(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || separators.find(text[i]) != std::string_view::npos) {
            out.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

/// A field as a number; nothing when it is empty or holds anything else.
std::optional<int> number(std::string_view field) {
    if (field.empty() || field.size() > 9) return std::nullopt;
    int value = 0;
    for (const char c : field) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::vector<std::optional<int>> numbers(std::string_view text) {
    std::vector<std::optional<int>> out;
    for (const std::string_view field : fields(text, ";")) out.push_back(number(field));
    return out;
}

bool take_csi(std::string_view body, TerminalAnswers& answers) {
    if (body.empty()) return false;
    const char final = body.back();
    std::string_view parameters = body.substr(0, body.size() - 1);
    const bool private_marker = !parameters.empty() && parameters[0] == '?';
    if (private_marker) parameters.remove_prefix(1);
    const auto values = numbers(parameters);
    if (private_marker && final == 'c') {
        answers.device_attributes = true;
        for (std::size_t i = 1; i < values.size(); ++i)
            if (values[i] == 4) answers.sixel = true;
        return true;
    }
    if (private_marker && final == 'u') {
        if (values.size() != 1 || !values[0]) return false;
        answers.kitty_keyboard = *values[0];
        return true;
    }
    if (private_marker && final == 'S') {
        // XTSMGRAPHICS: item 2 (the sixel geometry), status 0 (success).
        if (values.size() == 4 && values[0] == 2 && values[1] == 0 && values[2] && values[3]) {
            answers.sixel_max_width = *values[2];
            answers.sixel_max_height = *values[3];
            return true;
        }
        return values.size() >= 2 && (values[0] == 1 || values[0] == 2);
    }
    if (!private_marker && final == 't' && values.size() == 3 && values[0] == 6) {
        if (!values[1] || !values[2] || *values[1] <= 0 || *values[2] <= 0) return false;
        answers.cell_height = *values[1];
        answers.cell_width = *values[2];
        return true;
    }
    return false;
}

/// True when the SGR string read back holds the 24-bit background 1, 2, 3
/// that was set: `48;2;1;2;3`, `48:2:1:2:3` or `48:2::1:2:3` (with the
/// colour space left empty or given).
bool holds_test_colour(std::string_view sgr) {
    const auto f = fields(sgr, ";:");
    for (std::size_t i = 0; i + 4 < f.size(); ++i) {
        if (f[i] != "48" || f[i + 1] != "2") continue;
        for (std::size_t start = i + 2; start <= i + 3 && start + 2 < f.size(); ++start)
            if (f[start] == "1" && f[start + 1] == "2" && f[start + 2] == "3") return true;
    }
    return false;
}

bool take_dcs(std::string_view body, TerminalAnswers& answers) {
    // DECRQSS: 1 $ r <setting> (0 $ r: not understood).
    if (body.substr(0, 3) == "0$r") return true;
    if (body.substr(0, 3) != "1$r" || !ends_with(body, "m")) return false;
    if (holds_test_colour(body.substr(3, body.size() - 4))) answers.truecolor = true;
    return true;
}

bool take_osc(std::string_view body, TerminalAnswers& answers) {
    if (body.substr(0, 4) != "4;1;" || body.substr(4, 4) != "rgb:") return false;
    answers.palette = true;
    return true;
}

bool take_apc(std::string_view body, TerminalAnswers& answers) {
    if (body.empty() || body[0] != 'G') return false;
    const std::size_t semicolon = body.find(';');
    if (semicolon == std::string_view::npos) return false;
    bool ours = false;
    for (const std::string_view key : fields(body.substr(1, semicolon - 1), ","))
        if (key.substr(0, 2) == "i=" && number(key.substr(2)) == kitty_query_id) ours = true;
    if (!ours) return false;
    if (body.substr(semicolon + 1) == "OK") answers.kitty_graphics = true;
    return true;
}

}  // namespace

std::string capability_query() {
    return "\x1b_Gi=" + std::to_string(kitty_query_id) +
           ",s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"       // kitty graphics, one pixel
           "\x1b[?u"                                // kitty keyboard flags
           "\x1b[16t"                               // the cell size in pixels
           "\x1b[?2;1;0S"                           // the largest sixel image
           "\x1b[48;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m"  // a 24-bit colour read back
           "\x1b]4;1;?\x1b\\"                       // palette colour 1
           "\x1b[c";                                // the fence
}

bool take_answer(std::string_view sequence, TerminalAnswers& answers) {
    const Parts parts = split(sequence);
    switch (parts.kind) {
        case Kind::csi:
            return take_csi(parts.body, answers);
        case Kind::dcs:
            return take_dcs(parts.body, answers);
        case Kind::osc:
            return take_osc(parts.body, answers);
        case Kind::apc:
            return take_apc(parts.body, answers);
        case Kind::other:
            break;
    }
    return false;
}

}  // namespace kav::terminal
