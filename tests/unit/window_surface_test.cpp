// The window's own pixels, drawn part by part: at every size, a whole step or
// between steps, what the window shows after a change drawn where it changed
// is what a whole drawing of the new picture shows. On SDL's dummy video
// driver, whose windows have pixels of their own and need no display.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "host/sdl/surface_screen.hpp"
#include "support/snapshots.hpp"

namespace kav::window {
namespace {

using test::put;
using test::text_snapshot;

class WindowSurface : public testing::Test {
  protected:
    void SetUp() override {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            GTEST_SKIP() << "no dummy video: " << SDL_GetError();
    }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
};

using WindowPtr = std::unique_ptr<SDL_Window, decltype(&SDL_DestroyWindow)>;

WindowPtr make_window(int w, int h) {
    return {SDL_CreateWindow("test", 0, 0, w, h, SDL_WINDOW_HIDDEN), &SDL_DestroyWindow};
}

/// The window surface's pixels, row by row.
std::vector<std::uint8_t> pixels_of(SDL_Window* window) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    std::vector<std::uint8_t> out;
    if (surface == nullptr) return out;
    const auto row = static_cast<std::size_t>(surface->w) * surface->format->BytesPerPixel;
    out.resize(row * static_cast<std::size_t>(surface->h));
    for (int y = 0; y < surface->h; ++y)
        std::memcpy(out.data() + row * static_cast<std::size_t>(y),
                    static_cast<const std::uint8_t*>(surface->pixels) +
                        static_cast<std::ptrdiff_t>(y) * surface->pitch,
                    row);
    return out;
}

Snapshot graphics_snapshot() {
    Snapshot snapshot = text_snapshot(40);
    snapshot.graphics = true;
    snapshot.pixels.assign(static_cast<std::size_t>(graphics_width) * graphics_height, 0);
    for (int x = 10; x < 60; ++x)
        snapshot.pixels[static_cast<std::size_t>(50) * graphics_width + x] = 2;
    return snapshot;
}

TEST_F(WindowSurface, AChangeDrawnWhereItChangedGivesTheWholePictureAtEverySize) {
    Snapshot text = text_snapshot(80);
    put(text, 5, 30, 'K', 0x9E);  // blinking yellow on blue
    put(text, 5, 31, 'A', 0x1F);
    put(text, 12, 1, 'X', 0x4A);
    put(text, 25, 80, 'Z', 0x2B);
    text.cursor_visible = true;
    text.cursor_row = 20;
    text.cursor_column = 41;
    struct Change {
        const char* what;
        Snapshot before;
        host::BlinkPhase before_phase;
        std::function<void(Snapshot&)> change;
        host::BlinkPhase after_phase;
    };
    const Change changes[] = {
        {"a character",
         text,
         {true, true},
         [](Snapshot& s) { put(s, 12, 2, 'Y', 0x4A); },
         {true, true}},
        {"a blink's turn", text, {true, true}, nullptr, {false, false}},
        {"the cursor moved",
         text,
         {true, true},
         [](Snapshot& s) { s.cursor_column = 42; },
         {true, true}},
        {"the last cell",
         text,
         {true, true},
         [](Snapshot& s) { put(s, 25, 80, 'W', 0x2B); },
         {true, true}},
        {"graphics pixels",
         graphics_snapshot(),
         {},
         [](Snapshot& s) { s.pixels[static_cast<std::size_t>(51) * graphics_width + 11] = 3; },
         {}},
    };
    // Whole steps (720 x 540, 1920 x 969) and between them (the first window
    // on 1366 x 768, its full screen, a small window).
    for (const auto& [w, h] :
         {std::pair{720, 540}, {921, 690}, {1366, 768}, {1920, 969}, {500, 410}}) {
        for (const Change& c : changes) {
            SCOPED_TRACE(testing::Message() << w << "x" << h << ", " << c.what);
            Snapshot after = c.before;
            if (c.change) {
                c.change(after);
                after.generation = c.before.generation + 1;
            }
            const WindowPtr part_by_part = make_window(w, h);
            const WindowPtr whole = make_window(w, h);
            ASSERT_TRUE(part_by_part && whole) << SDL_GetError();
            SurfaceScreen changed(part_by_part.get());
            ASSERT_TRUE(changed.draw(c.before, c.before_phase));
            ASSERT_TRUE(changed.draw(after, c.after_phase));
            SurfaceScreen fresh(whole.get());
            ASSERT_TRUE(fresh.draw(after, c.after_phase));
            const std::vector<std::uint8_t> expected = pixels_of(whole.get());
            ASSERT_FALSE(expected.empty());
            EXPECT_TRUE(pixels_of(part_by_part.get()) == expected);
        }
    }
}

}  // namespace
}  // namespace kav::window
