/*
 * Builds kitty graphics commands as strings for the caller to send. For an image, the chosen rows
 * become RGB bytes, are compressed, encoded in base64 and cut into chunks, each wrapped in its own
 * escape sequence. The functions share no state; the image id passed by the caller is what ties a
 * later command to an earlier image.
 */
#include "host/terminal/drawing/kitty_graphics.hpp"

#include <zlib.h>

#include <algorithm>

namespace kav::terminal {

namespace {

// A multiple of 4, so every chunk but the last ends on a whole base64 group.
constexpr std::size_t chunk_size = 4096;

std::string rgb_rows(const IndexedImage& image, int first, int last) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(image.width) * (last - first) * 3);
    for (int y = first; y < last; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::uint32_t rgb = image.rgb(x, y);
            bytes += static_cast<char>((rgb >> 16) & 0xFF);
            bytes += static_cast<char>((rgb >> 8) & 0xFF);
            bytes += static_cast<char>(rgb & 0xFF);
        }
    }
    return bytes;
}

std::string deflate(const std::string& bytes) {
    // The size goes in as the room available and comes back from compress2 as the length used,
    // hence the resize afterwards.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uLong>(bytes.size()),
                  Z_BEST_SPEED) != Z_OK)
        return {};
    out.resize(size);
    return out;
}

/// One command with its payload split into chunks: the keys go with the
/// first chunk, every chunk but the last says that more follow.
std::string command(const std::string& keys, const std::string& payload) {
    const std::string data = base64(payload);
    std::string out;
    std::size_t at = 0;
    // The body runs at least once, so an empty payload still yields a command. 10000 bytes of
    // base64 go as 4096 and 4096 with m=1, then 1808 with m=0.
    do {
        const std::size_t n = std::min(chunk_size, data.size() - at);
        const bool more = at + n < data.size();
        out += "\x1b_G";
        if (at == 0) out += keys + ",";
        out += more ? "m=1;" : "m=0;";
        out.append(data, at, n);
        out += "\x1b\\";
        at += n;
    } while (at < data.size());
    return out;
}

std::string size_keys(int width, int height) {
    return "s=" + std::to_string(width) + ",v=" + std::to_string(height);
}

}  // namespace

std::string base64(const std::string& bytes) {
    static constexpr char digits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        // Missing bytes count as zero, and the cast to unsigned char keeps a byte above 0x7F from
        // spreading its sign over the whole group.
        for (std::size_t k = 0; k < 3; ++k)
            group = (group << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        // A group of n bytes gives n + 1 digits, then padding: the single byte 0x4D becomes the
        // group 0x4D0000, whose digits 19 and 16 write TQ==.
        for (std::size_t k = 0; k < 4; ++k)
            out += k <= n ? digits[(group >> (18 - 6 * k)) & 0x3F] : '=';
    }
    return out;
}

std::string kitty_show(const IndexedImage& image, int first, int last, int id) {
    first = std::clamp(first, 0, image.height);
    // Clamped against first as well, so a reversed range becomes empty and sends nothing.
    last = std::clamp(last, first, image.height);
    if (first == last) return {};
    // The fixed placement p=1 lets a resend under the same id take the old one's place, and C=1
    // keeps the cursor from moving. The height in the keys is that of the rows sent, which must
    // match the payload.
    const std::string keys = "a=T,f=24,o=z,q=2,C=1,i=" + std::to_string(id) + ",p=1," +
                             size_keys(image.width, last - first);
    return command(keys, deflate(rgb_rows(image, first, last)));
}

std::string kitty_delete_all() {
    // The capital A also frees the stored image data; a small a would only remove the placements.
    return "\x1b_Ga=d,d=A,q=2\x1b\\";
}

}  // namespace kav::terminal
