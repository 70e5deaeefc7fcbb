/*
 * Encodes rows of an indexed image as one sixel string. The whole palette is defined first, then
 * the picture goes in bands of six rows; in each band the pixels are sorted into one bit mask per
 * colour and column, and every colour present is drawn over the same band in turn. The mask
 * buffers are allocated once and cleared for each band.
 */
#include "host/terminal/drawing/sixel.hpp"

#include <algorithm>
#include <vector>

namespace kav::terminal {

namespace {

void append_number(std::string& out, int value) {
    out += std::to_string(value);
}

/// `count` sixels `c` in a row: repeated with `!` where that is shorter.
void append_run(std::string& out, char c, int count) {
    // Four is where repeating starts to pay: a count, its mark and the sixel take three bytes.
    if (count >= 4) {
        out += '!';
        append_number(out, count);
        out += c;
    } else {
        out.append(static_cast<std::size_t>(count), c);
    }
}

}  // namespace

std::string encode_sixel(const IndexedImage& image, int first, int last, SixelColours how) {
    first = std::clamp(first, 0, image.height);
    last = std::clamp(last, first, image.height);
    const int height = last - first;
    std::string out = "\x1bP0;1q\"1;1;";
    append_number(out, image.width);
    out += ';';
    append_number(out, height);
    for (std::size_t i = 0; i < image.palette.size(); ++i)
        out += sixel_register(static_cast<int>(i), image.palette[i], how);

    const std::size_t colours = image.palette.size();
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(image.width) * colours);
    std::vector<bool> present(colours);
    // The last band may be shorter: 20 rows make bands of 6, 6, 6 and 2.
    for (int band = first; band < last; band += 6) {
        const int rows = std::min(6, last - band);
        std::fill(bits.begin(), bits.end(), 0);
        std::fill(present.begin(), present.end(), false);
        for (int r = 0; r < rows; ++r) {
            for (int x = 0; x < image.width; ++x) {
                const std::uint8_t colour = image.at(x, band + r);
                // An index without a palette entry has no place in bits or present, so its pixel
                // is left undrawn.
                if (colour >= colours) continue;
                // The band's top row is the lowest bit, as sixel wants it.
                bits[colour * image.width + x] |= static_cast<std::uint8_t>(1 << r);
                present[colour] = true;
            }
        }
        bool first_colour = true;
        for (std::size_t colour = 0; colour < colours; ++colour) {
            if (!present[colour]) continue;
            if (!first_colour) out += '$';  // back to the band's left edge
            first_colour = false;
            out += '#';
            append_number(out, static_cast<int>(colour));
            const std::uint8_t* row = &bits[colour * image.width];
            // A present colour has at least one bit set, so end stays above 0.
            int end = image.width;
            while (end > 0 && row[end - 1] == 0) --end;
            for (int x = 0; x < end;) {
                int run = 1;
                while (x + run < end && row[x + run] == row[x]) ++run;
                // The six bits are added to the question mark, code 63, giving characters 63 to
                // 126: rows 0 and 2 set make 5, written as D.
                append_run(out, static_cast<char>('?' + row[x]), run);
                x += run;
            }
        }
        if (band + 6 < last) out += '-';  // the next band
    }
    out += "\x1b\\";
    return out;
}

}  // namespace kav::terminal
