#pragma once

#include <string>

#include "host/terminal/drawing/pixel_image.hpp"
#include "host/terminal/drawing/sixel_colours.hpp"

namespace kav::terminal {

/// Rows `first` to `last` (exclusive) of `image` as one sixel image (DCS q
/// ... ST): the palette as colour registers (`sixel_register`, written the
/// way `how` says), then six rows at a
/// time each colour's sixels, runs of four or more repeated, empty ends left
/// out. The image's pixels all have a colour, so it is drawn over whatever
/// the terminal showed there (a background of 1: nothing is erased first).
std::string encode_sixel(const IndexedImage& image, int first, int last,
                         SixelColours how = SixelColours::percent);

/// The whole image.
inline std::string encode_sixel(const IndexedImage& image,
                                SixelColours how = SixelColours::percent) {
    return encode_sixel(image, 0, image.height, how);
}

}  // namespace kav::terminal
