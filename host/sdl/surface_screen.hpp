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
    /// on `surface` (with the window pixels their edges share with the
    /// pixels around; neighbouring pieces meet without a seam) and notes the
    /// rectangle for the update.
    void copy(SDL_Surface* surface, const host::Picture& picture, const host::Placing& placing,
              int x0, int y0, int x1, int y1);
    /// The taps of `placing` for a picture of `picture`'s size, made again
    /// only when either changed.
    void prepare_taps(const host::Picture& picture, const host::Placing& placing);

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
    // Where each window column and row of the place takes its colours from,
    // for a picture of `tapped_` size in `tapped_placing_`.
    std::vector<host::Tap> column_taps_;
    std::vector<host::Tap> row_taps_;
    SDL_Point tapped_{};
    host::Placing tapped_placing_{};
    std::vector<host::Rgb> mixed_row_;  // two picture rows mixed
};

}  // namespace kav::window
