/*
 * Checks that draws are the 24-bit state divided by 2^24 and that reseeding replaces only the
 * state's upper two bytes.
 */
#include "console/random.hpp"

#include <gtest/gtest.h>

namespace kav {
namespace {

TEST(RandomGenerator, FirstDrawsFromTheInitialState) {
    RandomGenerator random;
    EXPECT_EQ(random.next(), 11837123.0f / 16777216.0f);
    EXPECT_EQ(random.state(), 11837123u);
    EXPECT_EQ(random.next(), 8949370.0f / 16777216.0f);
}

// 12345.0 has the words 0x40C8, 0x1C80, 0, 0; their XOR 0x5C48, shifted up one byte, gives
// 6047744.
TEST(RandomGenerator, ReseedPutsTheDoubleWordsIntoTheMiddleBits) {
    RandomGenerator random;
    random.reseed(12345.0);
    EXPECT_EQ(random.state(), 6047744u);
    EXPECT_EQ(random.next(), 13551299.0f / 16777216.0f);
}

TEST(RandomGenerator, ReseedKeepsTheLowByte) {
    RandomGenerator random;
    random.set_state(0xABCDEF);
    random.reseed(12345.0);
    EXPECT_EQ(random.state(), 0x5C48EFu);
}

}  // namespace
}  // namespace kav
