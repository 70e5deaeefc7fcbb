#include "console/glyphs.hpp"

#include <gtest/gtest.h>

#include <bitset>
#include <cctype>
#include <cstring>
#include <set>

namespace kav {
namespace {

const Glyph& glyph(int code) {
    return glyph_table()[static_cast<std::size_t>(code)];
}

int lit_pixels(const Glyph& g) {
    int n = 0;
    for (std::uint8_t row : g) n += static_cast<int>(std::bitset<8>(row).count());
    return n;
}

bool lit(const Glyph& g, int x, int y) {
    return (g[y] & (0x80 >> x)) != 0;
}

/// The pixels of one column, as a row mask (bit 7 = top row).
std::uint8_t column_mask(const Glyph& g, int x) {
    std::uint8_t mask = 0;
    for (int y = 0; y < 8; ++y)
        if (lit(g, x, y)) mask = static_cast<std::uint8_t>(mask | (0x80 >> y));
    return mask;
}

TEST(Glyphs, BlanksAndBlocks) {
    for (int code : {0, 32, 255}) EXPECT_EQ(lit_pixels(glyph(code)), 0) << code;
    const struct {
        int code;
        Glyph rows;
    } blocks[] = {
        {219, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {220, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {221, {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0}},
        {222, {0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F}},
        {223, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
    };
    for (const auto& b : blocks) EXPECT_EQ(glyph(b.code), b.rows) << b.code;
    // The shades grow darker, roughly a quarter, a half and three quarters.
    EXPECT_EQ(lit_pixels(glyph(176)), 16);
    EXPECT_EQ(lit_pixels(glyph(177)), 32);
    EXPECT_EQ(lit_pixels(glyph(178)), 48);
}

TEST(Glyphs, PrintableCharactersAreDrawnDistinctAndKeepTheirSpacing) {
    std::set<Glyph> seen;
    for (int code = 33; code <= 126; ++code) {
        const Glyph& g = glyph(code);
        EXPECT_GT(lit_pixels(g), 0) << "code " << code;
        EXPECT_TRUE(seen.insert(g).second) << "code " << code << " repeats an earlier glyph";
        // Letters and digits leave the right column free, so that neighbours
        // do not touch; only descenders reach the bottom row.
        const char c = static_cast<char>(code);
        if (std::isalnum(static_cast<unsigned char>(c))) {
            EXPECT_EQ(column_mask(g, 7), 0) << c;
        }
        if (!std::strchr(",;_gjpqy", c)) {
            EXPECT_EQ(g[7], 0) << c;
        }
    }
    for (int code = 1; code <= 254; ++code) {
        if (code != 32) {
            EXPECT_GT(lit_pixels(glyph(code)), 0) << "code " << code;
        }
    }
}

TEST(Glyphs, BoxDrawingLinesReachTheEdgesWhereTheyJoin) {
    // Arms: 0 none, 1 single line, 2 double line; up, down, left, right.
    const struct {
        int code;
        int up, down, left, right;
    } boxes[] = {
        {179, 1, 1, 0, 0}, {180, 1, 1, 1, 0}, {181, 1, 1, 2, 0}, {182, 2, 2, 1, 0},
        {183, 0, 2, 1, 0}, {184, 0, 1, 2, 0}, {185, 2, 2, 2, 0}, {186, 2, 2, 0, 0},
        {187, 0, 2, 2, 0}, {188, 2, 0, 2, 0}, {189, 2, 0, 1, 0}, {190, 1, 0, 2, 0},
        {191, 0, 1, 1, 0}, {192, 1, 0, 0, 1}, {193, 1, 0, 1, 1}, {194, 0, 1, 1, 1},
        {195, 1, 1, 0, 1}, {196, 0, 0, 1, 1}, {197, 1, 1, 1, 1}, {198, 1, 1, 0, 2},
        {199, 2, 2, 0, 1}, {200, 2, 0, 0, 2}, {201, 0, 2, 0, 2}, {202, 2, 0, 2, 2},
        {203, 0, 2, 2, 2}, {204, 2, 2, 0, 2}, {205, 0, 0, 2, 2}, {206, 2, 2, 2, 2},
        {207, 1, 0, 2, 2}, {208, 2, 0, 1, 1}, {209, 0, 1, 2, 2}, {210, 0, 2, 1, 1},
        {211, 2, 0, 0, 1}, {212, 1, 0, 0, 2}, {213, 0, 1, 0, 2}, {214, 0, 2, 0, 1},
        {215, 2, 2, 1, 1}, {216, 1, 1, 2, 2}, {217, 1, 0, 1, 0}, {218, 0, 1, 0, 1},
    };
    // What an edge holds for each kind of arm: the same offsets on every
    // character, so that adjacent cells connect.
    const std::uint8_t vertical_edge[] = {0x00, 0x18, 0x66};    // columns 3-4; 1-2 and 5-6
    const std::uint8_t horizontal_edge[] = {0x00, 0x10, 0x28};  // row 3; rows 2 and 4
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.code);
        const Glyph& g = glyph(b.code);
        EXPECT_EQ(g[0], vertical_edge[b.up]) << "top edge";
        EXPECT_EQ(g[7], vertical_edge[b.down]) << "bottom edge";
        EXPECT_EQ(column_mask(g, 0), horizontal_edge[b.left]) << "left edge";
        EXPECT_EQ(column_mask(g, 7), horizontal_edge[b.right]) << "right edge";
    }
}

TEST(Glyphs, ArrowsPointTheirWay) {
    const Glyph& up = glyph(24);
    // Mirror-symmetric about one axis, the same for every row.
    int axis2 = -1;  // twice the axis position
    for (int y = 0; y < 8; ++y) {
        int first = -1, last = -1;
        for (int x = 0; x < 8; ++x)
            if (lit(up, x, y)) {
                if (first < 0) first = x;
                last = x;
            }
        if (first < 0) continue;
        if (axis2 < 0) axis2 = first + last;
        EXPECT_EQ(first + last, axis2) << "row " << y;
        for (int x = first; x <= last; ++x) {
            EXPECT_EQ(lit(up, x, y), lit(up, axis2 - x, y)) << x << "," << y;
        }
    }
    // Pointy at the top: the head widens downwards from a narrow tip.
    const auto width = [&](int y) { return std::bitset<8>(up[y]).count(); };
    EXPECT_GT(width(0), 0u);
    EXPECT_LT(width(0), width(2));
    EXPECT_GT(width(2), width(5)) << "the shaft is narrower than the head";

    // Down is up upside down; left is right mirrored.
    const Glyph& down = glyph(25);
    for (int y = 0; y < 7; ++y) EXPECT_EQ(down[y], up[6 - y]) << "row " << y;
    EXPECT_EQ(lit_pixels(glyph(26)), lit_pixels(glyph(27)));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(lit(glyph(26), x, y), lit(glyph(27), 6 - x, y)) << x << "," << y;
    EXPECT_TRUE(lit(glyph(26), 6, 3)) << "the right arrow's tip is at the right";
}

}  // namespace
}  // namespace kav
