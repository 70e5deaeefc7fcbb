#pragma once

#include <cstdint>
#include <string>

#include "host/terminal/pixel_image.hpp"

namespace kav::terminal {

/// Commands of the kitty graphics protocol. Pixels go as 24-bit RGB,
/// compressed with zlib, in base64 chunks of at most 4096 bytes; every
/// command is quiet (q=2), so the terminal answers none of them.

/// `image` sent and shown at the cursor as image `id`, `offset_x` and
/// `offset_y` pixels into the cursor's cell, the cursor left where it is.
/// An image shown before with the same id is replaced.
std::string kitty_show(const IndexedImage& image, int id, int offset_x, int offset_y);

/// Rows `first` to `last` (exclusive) of `image` written over the same rows
/// of the image `id` already shown.
std::string kitty_update_rows(const IndexedImage& image, int id, int first, int last);

/// Image `id` taken off the screen and forgotten by the terminal.
std::string kitty_delete(int id);

/// Base64 (RFC 4648, padded).
std::string base64(const std::string& bytes);

}  // namespace kav::terminal
