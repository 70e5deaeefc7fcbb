#include "host/terminal/drawing/sixel_colours.hpp"

#include <cstring>

namespace kav::terminal {

namespace {

/// A component (0-255) in percent, rounded to the nearest.
int rounded_percent(std::uint32_t component) {
    return static_cast<int>((component * 100 + 127) / 255);
}

/// The smallest percent whose truncated component's low byte is
/// `component`, past 100 where none up to 100 is; the rounded percent where
/// none is at all.
int wrapped_percent(std::uint32_t component) {
    for (int percent = 0; percent <= 200; ++percent)
        if (((percent * 255 / 100) & 0xFF) == static_cast<int>(component)) return percent;
    return rounded_percent(component);
}

}  // namespace

SixelColours sixel_colours_of_term(const char* term) {
    return term != nullptr && std::strncmp(term, "mlterm", 6) == 0 ? SixelColours::bytes
                                                                   : SixelColours::percent;
}

std::optional<SixelColours> sixel_colours_of_version(std::string_view version) {
    // Measured in konsole 22.12.3; its sixel images came with 22.04.
    if (version.starts_with("Konsole 22.")) return SixelColours::wrapped_percent;
    return std::nullopt;
}

std::string sixel_register(int index, std::uint32_t rgb, SixelColours how) {
    // Appended piece by piece: gcc 12's optimiser warns (-Wrestrict) of a
    // string literal added to a temporary string here.
    std::string out = "#";
    out += std::to_string(index);
    out += how == SixelColours::bytes ? ";3" : ";2";
    for (const int shift : {16, 8, 0}) {
        const std::uint32_t component = (rgb >> shift) & 0xFF;
        const int value = how == SixelColours::bytes             ? static_cast<int>(component)
                          : how == SixelColours::wrapped_percent ? wrapped_percent(component)
                                                                 : rounded_percent(component);
        out += ';';
        out += std::to_string(value);
    }
    return out;
}

}  // namespace kav::terminal
