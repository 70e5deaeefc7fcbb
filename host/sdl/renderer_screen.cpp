/*
 * Draws a snapshot through an SDL renderer, and tells whether a renderer works on the processor.
 * Each draw renders into picture_, uploads that to texture_, clears the output to the border
 * colour and copies the texture into its place, by way of stepped_ when the scaling is
 * sharp_smooth. Both textures outlive a draw and are dropped by forget. rasterises_in_software
 * shares no state with the class.
 */
#include "host/sdl/renderer_screen.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "console/glyphs.hpp"

namespace kav::window {

bool RendererScreen::draw(const Snapshot& snapshot, host::BlinkPhase phase) {
    host::render_picture(snapshot, phase, glyph_table(), picture_);
    if (!texture_ || texture_width_ != picture_.width) {
        texture_.reset(SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888,
                                         SDL_TEXTUREACCESS_STREAMING, picture_.width,
                                         picture_.height));
        texture_width_ = picture_.width;
        // The empty texture_ makes the next draw try again, although the width is already noted.
        if (!texture_) return false;
    }
    SDL_UpdateTexture(texture_.get(), nullptr, picture_.pixels.data(),
                      picture_.width * static_cast<int>(sizeof(host::Rgb)));
    int out_w = 0;
    int out_h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &out_w, &out_h) != 0)
        SDL_GetWindowSize(window_, &out_w, &out_h);
    const host::Placing placing = host::picture_place(out_w, out_h);
    const host::Rect& place = placing.rect;
    const host::Rgb border = picture_.border;
    SDL_SetRenderDrawColor(renderer_, static_cast<Uint8>(border >> 16),
                           static_cast<Uint8>(border >> 8), static_cast<Uint8>(border), 255);
    SDL_RenderClear(renderer_);
    const SDL_Rect target{place.x, place.y, place.w, place.h};
    SDL_Texture* shown = texture_.get();
    if (placing.scaling == host::Scaling::sharp_smooth) {
        // Up by whole steps, then smoothly down into the place.
        const auto step = [](int source, int to) {
            // Rounds up, so that the second scaling does not enlarge: a source of 640 shown at
            // 1000 gives (1000 + 639) / 640 = 2 steps, a texture 1280 wide. A place of size 0
            // still gets one step.
            return std::max((to + source - 1) / source, 1);
        };
        if (SDL_Texture* larger = stepped({picture_.width * step(picture_.width, place.w),
                                           picture_.height * step(picture_.height, place.h)});
            larger != nullptr && SDL_SetRenderTarget(renderer_, larger) == 0) {
            SDL_RenderCopy(renderer_, texture_.get(), nullptr, nullptr);
            // The window must be the target again before the last copy, which would otherwise draw
            // into the very texture it reads.
            SDL_SetRenderTarget(renderer_, nullptr);
            shown = larger;
        }
    }
    SDL_RenderCopy(renderer_, shown, nullptr, &target);
    SDL_RenderPresent(renderer_);
    return true;
}

SDL_Texture* RendererScreen::stepped(SDL_Point steps) {
    if (stepped_ && stepped_size_.x == steps.x && stepped_size_.y == steps.y) return stepped_.get();
    // The size may be noted before the texture exists: reuse also asks for a texture, so a failed
    // attempt is repeated at the next call.
    stepped_size_ = steps;
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) != 0 ||
        (info.flags & SDL_RENDERER_TARGETTEXTURE) == 0) {
        stepped_.reset();
        return nullptr;
    }
    stepped_.reset(SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                     steps.x, steps.y));
    if (stepped_) SDL_SetTextureScaleMode(stepped_.get(), SDL_ScaleModeLinear);
    return stepped_.get();
}

void RendererScreen::forget() {
    texture_.reset();
    texture_width_ = 0;
    stepped_.reset();
    stepped_size_ = {};
}

bool rasterises_in_software(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
    if ((info.flags & SDL_RENDERER_SOFTWARE) != 0) return true;
    // The prefix takes in opengl, opengles and opengles2; the question below is one for OpenGL
    // alone.
    if (std::string_view(info.name).substr(0, 6) != "opengl") return false;
    using GetString = const unsigned char* (*)(unsigned);
    void* address = SDL_GL_GetProcAddress("glGetString");
    if (address == nullptr) return false;
    GetString get_string = nullptr;
    // Copies the pointer's bytes, since C++ does not guarantee a cast from an object pointer to a
    // function pointer.
    std::memcpy(&get_string, &address, sizeof get_string);
    constexpr unsigned gl_renderer = 0x1F01;
    const unsigned char* name = get_string(gl_renderer);
    if (name == nullptr) return false;
    const std::string_view text(reinterpret_cast<const char*>(name));
    for (const std::string_view software :
         {"llvmpipe", "softpipe", "Software Rasterizer", "swrast", "SWR"})
        if (text.find(software) != std::string_view::npos) return true;
    return false;
}

}  // namespace kav::window
