// The program's icon: the PNG files the build writes decode back to the
// pixels drawn, and the drawing stays a clean tile of the console's colours
// at every size a desktop asks for.
#include "host/common/icon.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/common/palette.hpp"
#include "tools/icons/png.hpp"

namespace {

using kav::host::draw_icon;
using kav::host::IconImage;
using kav::icons::encode_png;

using Bytes = std::vector<std::uint8_t>;

std::uint32_t read_u32(const Bytes& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes.at(at)) << 24 |
           static_cast<std::uint32_t>(bytes.at(at + 1)) << 16 |
           static_cast<std::uint32_t>(bytes.at(at + 2)) << 8 | bytes.at(at + 3);
}

struct Chunk {
    std::string type;
    Bytes data;
};

/// The chunks of a PNG file after its signature; each CRC is checked with
/// zlib's own.
std::vector<Chunk> read_chunks(const Bytes& png) {
    const Bytes signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(std::equal(signature.begin(), signature.end(), png.begin()));
    std::vector<Chunk> chunks;
    std::size_t at = signature.size();
    while (at < png.size()) {
        const std::uint32_t length = read_u32(png, at);
        const std::size_t end = at + 8 + length;
        if (end + 4 > png.size()) {
            ADD_FAILURE() << "a chunk runs past the end of the file";
            break;
        }
        Chunk chunk{std::string(png.begin() + at + 4, png.begin() + at + 8),
                    Bytes(png.begin() + at + 8, png.begin() + end)};
        const auto crc = crc32(0, png.data() + at + 4, static_cast<uInt>(length + 4));
        EXPECT_EQ(read_u32(png, end), crc) << chunk.type;
        chunks.push_back(std::move(chunk));
        at = end + 4;
    }
    return chunks;
}

/// Decodes a PNG file of the writer's kind back to its RGBA pixels.
Bytes decode(const Bytes& png, int width, int height) {
    const std::vector<Chunk> chunks = read_chunks(png);
    EXPECT_EQ(chunks.size(), 3u);
    if (chunks.size() != 3) return {};
    EXPECT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(chunks[1].type, "IDAT");
    EXPECT_EQ(chunks[2].type, "IEND");
    EXPECT_TRUE(chunks[2].data.empty());
    const Bytes& header = chunks[0].data;
    EXPECT_EQ(header.size(), 13u);
    EXPECT_EQ(read_u32(header, 0), static_cast<std::uint32_t>(width));
    EXPECT_EQ(read_u32(header, 4), static_cast<std::uint32_t>(height));
    // 8 bits a channel, RGBA, deflate, standard filters, no interlace.
    EXPECT_EQ(Bytes(header.begin() + 8, header.end()), (Bytes{8, 6, 0, 0, 0}));

    const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
    Bytes rows((row_bytes + 1) * static_cast<std::size_t>(height) + 1);
    uLongf size = rows.size();
    EXPECT_EQ(uncompress(rows.data(), &size, chunks[1].data.data(),
                         static_cast<uLong>(chunks[1].data.size())),
              Z_OK);
    EXPECT_EQ(size, rows.size() - 1) << "the image data holds more or fewer rows";
    Bytes pixels;
    for (int y = 0; y < height; ++y) {
        const auto row = rows.begin() + static_cast<std::ptrdiff_t>(y * (row_bytes + 1));
        EXPECT_EQ(*row, 0) << "row " << y << " is filtered";
        pixels.insert(pixels.end(), row + 1, row + 1 + static_cast<std::ptrdiff_t>(row_bytes));
    }
    return pixels;
}

TEST(IconPng, DecodesBackToThePixelsWritten) {
    // A picture wider than tall, so that width and height cannot change
    // places unseen, with every channel and alpha varied; and the icon itself.
    Bytes small;
    for (int i = 0; i < 3 * 2 * 4; ++i) small.push_back(static_cast<std::uint8_t>(i * 37 + 1));
    EXPECT_EQ(decode(encode_png(3, 2, small), 3, 2), small);

    const IconImage icon = draw_icon(48);
    EXPECT_EQ(decode(encode_png(icon.size, icon.size, icon.rgba), 48, 48), icon.rgba);

    EXPECT_THROW(encode_png(3, 3, small), std::invalid_argument);
    EXPECT_THROW(encode_png(0, 0, {}), std::invalid_argument);
}

TEST(Icon, EverySizeIsATileOfTheConsolesColoursWithTheLetterInItsField) {
    const std::set<kav::host::Rgb> palette(kav::host::pc_colours.begin(),
                                           kav::host::pc_colours.end());
    const kav::host::Rgb letter = kav::host::pc_colour(9);
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        SCOPED_TRACE(size);
        const IconImage icon = draw_icon(size);
        ASSERT_EQ(icon.size, size);
        ASSERT_EQ(icon.rgba.size(), static_cast<std::size_t>(size) * size * 4);
        int left = size, right = -1, top = size, bottom = -1;
        int opaque = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const std::uint8_t* p = &icon.rgba[(static_cast<std::size_t>(y) * size + x) * 4];
                ASSERT_TRUE(p[3] == 0 || p[3] == 0xFF) << "half-transparent at " << x << "," << y;
                if (p[3] == 0) continue;
                ++opaque;
                const kav::host::Rgb rgb =
                    static_cast<kav::host::Rgb>(p[0]) << 16 | p[1] << 8 | p[2];
                ASSERT_TRUE(palette.count(rgb)) << "not a console colour at " << x << "," << y;
                if (rgb == letter) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        // Only the stepped corners are clear.
        const int unit = size / 16;
        EXPECT_EQ(opaque, size * size - 4 * unit * unit);
        EXPECT_EQ(icon.rgba[3], 0);
        // The letter is there, big, inside the field and about in the middle.
        ASSERT_GE(right, 0) << "no letter";
        EXPECT_GE(right - left + 1, size * 2 / 5);
        EXPECT_GE(left, 2 * unit);
        EXPECT_GE(top, 2 * unit);
        EXPECT_LT(right, size - 2 * unit);
        EXPECT_LT(bottom, size - 2 * unit);
        EXPECT_LE(std::abs((left + right + 1) - size), size / 8);
        EXPECT_LE(std::abs((top + bottom + 1) - size), size / 8);
    }
    EXPECT_THROW(draw_icon(15), std::invalid_argument);
}

}  // namespace
