// The window's first size: whole frames of the picture where they fit in
// nine tenths of the desktop, and never larger than its usable area, however
// small.
#include "host/sdl/window_size.hpp"

#include <gtest/gtest.h>

namespace kav::window {
namespace {

TEST(FirstWindowSize, WholeFramesWhereTheyFitElseTheUsableAreaAt4To3) {
    struct Case {
        int usable_w, usable_h;
        int w, h;
    };
    const Case cases[] = {
        {2560, 1440, 1440, 1080},                         // two frames of 720 x 540
        {1920, 1080, 720, 540},                           // two would take all of the height
        {800, 600, 720, 540},     {1024, 576, 720, 540},  // one frame fits, not in nine tenths
        {640, 480, 640, 480},     {800, 480, 640, 480},
        {320, 200, 266, 199},  // the smallest screen there is
        {200, 600, 200, 150},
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
        }
    }
}

}  // namespace
}  // namespace kav::window
