#pragma once

#include <cstdint>
#include <string>

#include "host/terminal/drawing/pixel_image.hpp"

namespace kav::terminal {

/// Commands of the kitty graphics protocol. Pixels go as 24-bit RGB,
/// compressed with zlib, in base64 chunks of at most 4096 bytes; every
/// command is quiet (q=2), so the terminal answers none of them.

/// Rows `first` to `last` (exclusive) of `image` sent and shown at the
/// cursor as image `id`, the cursor left where it is. An image shown before
/// with the same id is replaced in the same place.
std::string kitty_show(const IndexedImage& image, int first, int last, int id);

/// Every image on the screen taken off it and forgotten by the terminal.
std::string kitty_delete_all();

/// Base64 (RFC 4648, padded).
std::string base64(const std::string& bytes);

}  // namespace kav::terminal
