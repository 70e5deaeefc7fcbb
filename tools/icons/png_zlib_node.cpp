// The PNG writer's compression where the icon tool is built for node (the
// web page's build, which has no zlib of its own): node's zlib.
#include <emscripten/emscripten.h>

#include <stdexcept>

#include "tools/icons/png.hpp"

namespace kav::icons {

namespace {

// Compresses `size` bytes at `bytes` into a buffer of `capacity` bytes at
// `out`; returns the compressed size, or -1 when it does not fit.
// clang-format off
EM_JS(int, kav_node_deflate, (const std::uint8_t* bytes, int size, std::uint8_t* out, int capacity), {
    const packed = require('zlib').deflateSync(HEAPU8.subarray(bytes, bytes + size), { level: 9 });
    if (packed.length > capacity) return -1;
    HEAPU8.set(packed, out);
    return packed.length;
});
// clang-format on

}  // namespace

std::vector<std::uint8_t> zlib_stream(std::span<const std::uint8_t> bytes) {
    // zlib's bound for stored blocks: 5 bytes a block of 16383, and the
    // stream's header and checksum.
    std::vector<std::uint8_t> packed(bytes.size() + bytes.size() / 16383 * 5 + 64);
    const int size = kav_node_deflate(bytes.data(), static_cast<int>(bytes.size()), packed.data(),
                                      static_cast<int>(packed.size()));
    if (size < 0) throw std::runtime_error("node's zlib could not compress the picture");
    packed.resize(static_cast<std::size_t>(size));
    return packed;
}

}  // namespace kav::icons
