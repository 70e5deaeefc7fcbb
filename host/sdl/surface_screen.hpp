#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "host/common/picture.hpp"
#include "host/sdl/window_screen.hpp"
#include "host/sdl/x11_pixels.hpp"

namespace kav::window {

/// Straight into the window's own pixels, scaled on the processor, and only
/// where the picture changed: a blink or a typed character costs its cells.
/// Cheaper than a graphics library that itself draws on the processor.
class SurfaceScreen final : public Screen {
  public:
    explicit SurfaceScreen(SDL_Window* window) : window_(window), x11_(window) {}

    bool draw(const Snapshot& snapshot, host::BlinkPhase phase) override;
    void forget() override { whole_ = true; }
    std::optional<Micros> turn_ahead(const Snapshot& snapshot, host::BlinkPhase parts,
                                     Micros origin, Micros now) override;

  private:
    /// The whole picture rendered, then what changed in its pixels.
    void draw_pixels(SDL_Surface* surface, const Snapshot& snapshot, host::BlinkPhase phase,
                     bool whole);
    /// Only the text cells that changed since the last picture, rendered
    /// where they are.
    void draw_cells(SDL_Surface* surface, const Snapshot& snapshot, host::BlinkPhase phase);
    /// Scales the pixels [x0, x1) x [y0, y1) of `picture` into their place
    /// on `surface` (nearest pixel; neighbouring pieces meet without a seam)
    /// and notes the rectangle for the update.
    void copy(SDL_Surface* surface, const host::Picture& picture, const host::Rect& place, int x0,
              int y0, int x1, int y1);

    SDL_Window* window_;
    X11Pixels x11_;
    host::Picture picture_;
    host::Picture drawn_;                     // what the window shows
    std::optional<Snapshot> drawn_snapshot_;  // and what it shows it of
    host::BlinkPhase drawn_phase_{};
    /// The phase the window shows when a turn copied on the server left the
    /// surface (and `drawn_`) in `drawn_phase_`.
    std::optional<host::BlinkPhase> window_phase_;
    bool whole_ = true;
    int surface_w_ = 0;
    int surface_h_ = 0;
    std::vector<SDL_Rect> rects_;
    std::vector<int> columns_;  // copy's picture column of each window column
};

}  // namespace kav::window
