// The PNG writer's compression through zlib.
#include <zlib.h>

#include <stdexcept>

#include "tools/icons/png.hpp"

namespace kav::icons {

// Compresses into a buffer of zlib's worst-case size, then cuts it to the length compress2 stored
// back in packed_size, which goes in as the capacity and comes out as the result.
std::vector<std::uint8_t> zlib_stream(std::span<const std::uint8_t> bytes) {
    uLongf packed_size = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<std::uint8_t> packed(packed_size);
    if (compress2(packed.data(), &packed_size, bytes.data(), static_cast<uLong>(bytes.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("zlib could not compress the picture");
    packed.resize(packed_size);
    return packed;
}

}  // namespace kav::icons
