// The heap probe that the constant-memory checks of the long scenario runs
// rely on: it must see memory come and go, whichever compiler and sanitizer
// the tests are built with.
#include "support/heap_in_use.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

TEST(HeapInUse, SeesAMebibyteComeAndGo) {
    constexpr std::size_t size = 1 << 20;
    const std::size_t before = kav::test::heap_in_use();
    auto block = std::make_unique<char[]>(size);
    std::memset(block.get(), 1, size);
    // The block must be there when the probe looks: an optimiser (-O2) would
    // otherwise drop an allocation whose contents nobody reads.
    asm volatile("" : : "r"(block.get()) : "memory");
    const std::size_t held = kav::test::heap_in_use();
    EXPECT_GE(held, before + size) << "before " << before << ", holding 1 MiB " << held;
    block.reset();
    EXPECT_LE(kav::test::heap_in_use() + size, held) << "after freeing it";
}

}  // namespace
