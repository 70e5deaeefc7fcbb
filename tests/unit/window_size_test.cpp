// The window's first size: as large as fits in nine tenths of the desktop at
// 4:3 (a whole frame of the picture where one is near), and never larger than
// its usable area, however small.
#include "host/sdl/window_size.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kav::window {
namespace {

TEST(FirstWindowSize, LargestFourByThreeInNineTenthsOrAWholeFrameWithin5Percent) {
    struct Case {
        int usable_w, usable_h;
        int w, h;
    };
    const Case cases[] = {
        {2560, 1440, 1728, 1296}, {1920, 1080, 1296, 972},
        {1366, 768, 921, 690},                           // 90% of the screen's height
        {1280, 720, 864, 648},    {800, 600, 720, 540},  // one frame: nine tenths exactly
        {1024, 576, 720, 540},                           // one frame, within 5%
        {640, 480, 576, 432},     {320, 200, 240, 180},  // the smallest screen there is
        {200, 600, 180, 135},
    };
    for (const Case& c : cases) {
        const SDL_Point size = first_window_size(c.usable_w, c.usable_h);
        EXPECT_EQ(size.x, c.w) << c.usable_w << "x" << c.usable_h;
        EXPECT_EQ(size.y, c.h) << c.usable_w << "x" << c.usable_h;
    }
    for (int w = 1; w <= 3000; w += 37) {
        for (int h = 1; h <= 2000; h += 29) {
            const SDL_Point size = first_window_size(w, h);
            ASSERT_TRUE(size.x >= 1 && size.y >= 1 && size.x <= w && size.y <= h)
                << w << "x" << h << " gives " << size.x << "x" << size.y;
            if (size.x >= 8) {
                ASSERT_LE(std::abs(size.x * 3 - size.y * 4), 4) << w << "x" << h;
            }
        }
    }
}

}  // namespace
}  // namespace kav::window
