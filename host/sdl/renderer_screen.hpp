#pragma once

#include <SDL2/SDL.h>

#include "host/common/picture.hpp"
#include "host/sdl/sdl_handles.hpp"
#include "host/sdl/window_screen.hpp"

namespace kav::window {

/// Through an SDL renderer (a graphics processor): the picture as one
/// texture, scaled and presented whole each time.
class RendererScreen final : public Screen {
  public:
    RendererScreen(SDL_Window* window, SDL_Renderer* renderer)
        : window_(window), renderer_(renderer) {}

    bool draw(const Snapshot& snapshot, host::BlinkPhase phase) override;
    /// The renderer may have lost its textures: a new one for the next picture.
    void forget() override;

  private:
    SDL_Window* window_;
    SDL_Renderer* renderer_;
    TexturePtr texture_;
    int texture_width_ = 0;
    host::Picture picture_;
};

/// True when `renderer` is SDL's own software renderer, or draws through a
/// graphics library that itself rasterises on the processor (as under a
/// virtual X server, or without a graphics driver). The renderer's context
/// must be current on this thread.
bool rasterises_in_software(SDL_Renderer* renderer);

}  // namespace kav::window
