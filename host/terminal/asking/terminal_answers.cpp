#include "host/terminal/asking/terminal_answers.hpp"

#include <vector>

namespace kav::terminal {

namespace {

bool ends_with(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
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
        ++answers.fences;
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
    if (!parameters.empty() && parameters[0] == '>' && final == 'c') {
        answers.secondary_attributes = std::string(parameters.substr(1));
        return true;
    }
    if (!private_marker && final == 'R' && values.size() == 2 && values[0] == utf8_probe_row &&
        values[1]) {
        answers.probe_column = *values[1];
        return true;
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
    // XTVERSION: > | name and version.
    if (body.substr(0, 2) == ">|") {
        answers.version = std::string(body.substr(2));
        return true;
    }
    if (body.substr(0, 3) != "1$r" || !ends_with(body, "m")) return false;
    if (holds_test_colour(body.substr(3, body.size() - 4))) answers.truecolor = true;
    return true;
}

bool take_osc(std::string_view body, TerminalAnswers& answers) {
    // 4;N;rgb:R/G/B, for one colour N of the 16.
    const auto f = fields(body, ";");
    if (f.size() != 3 || f[0] != "4") return false;
    const std::optional<int> index = number(f[1]);
    const std::optional<std::uint32_t> rgb = parse_rgb(f[2]);
    if (!index || *index >= 16 || !rgb) return false;
    const auto i = static_cast<std::size_t>(*index);
    if (!answers.palette_at_start[i]) {
        answers.palette_at_start[i] = rgb;
        answers.palette_said[i] = std::string(f[2]);
    } else {
        answers.palette_read_back[i] = rgb;
    }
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

std::string palette_questions() {
    std::string out;
    for (int i = 0; i < 16; ++i) out += "\x1b]4;" + std::to_string(i) + ";?\x1b\\";
    return out;
}

}  // namespace

bool TerminalAnswers::palette_known() const {
    for (const auto& colour : palette_at_start)
        if (!colour) return false;
    return true;
}

bool TerminalAnswers::shows_truecolor() const {
    return truecolor ||
           (secondary_attributes.substr(0, 6) == "0;136;" && palette_at_start[1].has_value());
}

bool TerminalAnswers::takes_bytes() const {
    return probe_column && *probe_column >= utf8_probe_column + 2;
}

std::optional<std::uint32_t> parse_rgb(std::string_view spec) {
    if (spec.substr(0, 4) != "rgb:") return std::nullopt;
    const auto parts = fields(spec.substr(4), "/");
    if (parts.size() != 3) return std::nullopt;
    std::uint32_t rgb = 0;
    for (const std::string_view part : parts) {
        if (part.empty() || part.size() > 4) return std::nullopt;
        std::uint32_t value = 0;
        for (const char c : part) {
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) return std::nullopt;
            value = value * 16 + static_cast<std::uint32_t>(digit);
        }
        // Scaled from 1-4 hex digits to 8 bits, rounded.
        const std::uint32_t top = (1u << (4 * part.size())) - 1;
        rgb = (rgb << 8) | ((value * 255 + top / 2) / top);
    }
    return rgb;
}

std::string utf8_probe() {
    const std::string cell =
        "\x1b[" + std::to_string(utf8_probe_row) + ";" + std::to_string(utf8_probe_column) + "H";
    return cell + "\xc3\xa9\x1b[6n" + cell + "\x1b[K";
}

std::string capability_query(bool multiplexer, bool utf8) {
    std::string query;
    // tmux and screen take a string they do not know for something else
    // (screen passes a DCS on to the terminal outside, which leaves a row
    // of its picture in the wrong colours; tmux makes an APC the pane's
    // title), and show no images: they are asked neither for images nor
    // for the colour read back through a DCS.
    if (!multiplexer)
        query += "\x1b_Gi=" + std::to_string(kitty_query_id) +
                 ",s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";  // kitty graphics, one pixel
    query += "\x1b[?u";                               // kitty keyboard flags
    if (!multiplexer)
        query +=
            "\x1b[16t"                               // the cell size in pixels
            "\x1b[?2;1;0S"                           // the largest sixel image
            "\x1b[48;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m"  // a 24-bit colour read back
            "\x1b[>q"                                // the terminal's name
            "\x1b[>c";                               // and its kind
    query += palette_questions();
    if (utf8) query += utf8_probe();
    return query + "\x1b[c";  // the fence
}

std::string palette_query() {
    return palette_questions() + "\x1b[c";
}

std::string sixel_geometry_query() {
    return "\x1b[?2;1;0S";
}

bool take_answer(const Token& token, TerminalAnswers& answers) {
    switch (token.kind) {
        case TokenKind::control_sequence: {
            const std::string body =
                std::string(token.parameters) + std::string(token.intermediates) + token.final;
            return take_csi(body, answers);
        }
        case TokenKind::string:
            switch (token.introducer) {
                case 'P':
                    return take_dcs(token.body, answers);
                case ']':
                    return take_osc(token.body, answers);
                case '_':
                    return take_apc(token.body, answers);
                default:
                    return false;
            }
        default:
            return false;
    }
}

bool take_answer(std::string_view sequence, TerminalAnswers& answers) {
    // Cut by the same tokenizer as the terminal's input: one whole token.
    InputTokenizer tokenizer;
    int tokens = 0;
    bool taken = false;
    const auto take = [&](const Token& token) {
        ++tokens;
        if (tokens == 1) taken = take_answer(token, answers);
    };
    tokenizer.feed(sequence, take);
    tokenizer.finish(take);
    return taken && tokens == 1;
}

}  // namespace kav::terminal
