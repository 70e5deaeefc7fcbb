#pragma once

#include <SDL2/SDL.h>

#include "host/common/picture.hpp"
#include "host/sdl/sdl_handles.hpp"
#include "host/sdl/window_screen.hpp"

namespace kav::window {

/// Through an SDL renderer (a graphics processor): the picture as one
/// texture, scaled and presented whole each time. Scaled smoothly, it goes
/// by the nearest pixel into a texture of the next whole step first, which
/// is then scaled down with smoothing.
class RendererScreen final : public Screen {
  public:
    RendererScreen(SDL_Window* window, SDL_Renderer* renderer)
        : window_(window), renderer_(renderer) {}

    bool draw(const Snapshot& snapshot, host::BlinkPhase phase) override;
    /// The renderer may have lost its textures: a new one for the next picture.
    void forget() override;

  private:
    /// The texture of the picture at `steps` (by the nearest pixel), made
    /// again when their size changes; null when the renderer has none.
    SDL_Texture* stepped(SDL_Point steps);

    SDL_Window* window_;
    SDL_Renderer* renderer_;
    TexturePtr texture_;
    int texture_width_ = 0;
    TexturePtr stepped_;
    SDL_Point stepped_size_{};
    host::Picture picture_;
};

/// True when `renderer` is SDL's own software renderer, or draws through a
/// graphics library that itself rasterises on the processor (as under a
/// virtual X server, or without a graphics driver). The renderer's context
/// must be current on this thread.
bool rasterises_in_software(SDL_Renderer* renderer);

}  // namespace kav::window
