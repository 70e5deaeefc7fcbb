// The game in an SDL window: events and drawing on the main thread, the game
// on a thread of its own. The game publishes whole pictures through
// `Console::snapshot`; the main thread takes a copy and draws it without any
// lock held, so it never shows half an update.
#include "host/sdl/window_host.hpp"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "console/console.hpp"
#include "game/flow.hpp"
#include "host/audio/audio_output.hpp"
#include "host/common/game_thread.hpp"
#include "host/common/picture.hpp"
#include "host/common/real_clock.hpp"
#include "host/sdl/key_mapping.hpp"

namespace kav {

namespace {

constexpr const char* window_title = "Kavalorium";
/// How long a closed window waits for the game to end before the program
/// ends without it.
constexpr auto stop_grace = std::chrono::seconds(5);

using Steady = std::chrono::steady_clock;

bool is_set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

/// The SDL video drivers for the displays this session has: X11 when
/// DISPLAY is set, Wayland when WAYLAND_DISPLAY is. Never a driver that
/// would take over the console's screen or draw off screen, unless the user
/// chose one through SDL's own SDL_VIDEODRIVER.
std::string video_drivers() {
    if (is_set("SDL_VIDEODRIVER")) return {};
    std::string drivers;
    if (is_set("DISPLAY")) drivers = "x11";
    if (is_set("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
    return drivers;
}

bool display_available() {
    return is_set("DISPLAY") || is_set("WAYLAND_DISPLAY") || is_set("SDL_VIDEODRIVER");
}

void say_unavailable(const std::string& reason) {
    std::fprintf(stderr, "kavalorium: no window (%s); playing in the terminal.\n", reason.c_str());
}

/// SDL's video subsystem for the lifetime of the object.
class VideoSubsystem {
  public:
    VideoSubsystem() : ok_(SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {}
    VideoSubsystem(const VideoSubsystem&) = delete;
    VideoSubsystem& operator=(const VideoSubsystem&) = delete;
    ~VideoSubsystem() {
        if (ok_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    bool ok() const { return ok_; }

  private:
    bool ok_;
};

struct WindowDeleter {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
struct RendererDeleter {
    void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
};
struct TextureDeleter {
    void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
};
using WindowPtr = std::unique_ptr<SDL_Window, WindowDeleter>;
using RendererPtr = std::unique_ptr<SDL_Renderer, RendererDeleter>;
using TexturePtr = std::unique_ptr<SDL_Texture, TextureDeleter>;

/// What the console tells the window: a new picture wakes the main thread
/// with one SDL event (never more than one outstanding), sound goes to the
/// sound device.
class WindowOutput final : public HostOutput {
  public:
    WindowOutput(Uint32 wake_event, audio::AudioOutput& sound)
        : wake_event_(wake_event), sound_(sound) {}

    void screen_changed() override {
        screen_changed_.store(true);
        wake();
    }
    void speaker(Micros at, std::uint16_t frequency) override { sound_.speaker(at, frequency); }
    void bell() override { sound_.bell(); }

    /// Wakes the main thread; safe from any thread.
    void wake() {
        if (wake_pending_.exchange(true)) return;
        SDL_Event event{};
        event.type = wake_event_;
        if (SDL_PushEvent(&event) != 1) wake_pending_.store(false);
    }
    /// The main thread took the wake event: later news needs a new one.
    void woken() { wake_pending_.store(false); }
    /// True once after each new picture.
    bool take_screen_changed() { return screen_changed_.exchange(false); }

  private:
    Uint32 wake_event_;
    audio::AudioOutput& sound_;
    std::atomic<bool> wake_pending_{false};
    std::atomic<bool> screen_changed_{true};
};

/// The first window is the largest whole multiple of the picture's frame
/// that fits in nine tenths of the desktop, at least the frame itself.
void initial_window_size(int& w, int& h) {
    w = host::frame_unit_width;
    h = host::frame_unit_height;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return;
    const int whole = std::min(usable.w * 9 / 10 / host::frame_unit_width,
                               usable.h * 9 / 10 / host::frame_unit_height);
    if (whole > 1) {
        w *= whole;
        h *= whole;
    }
}

/// The time between two pictures: one refresh of the display.
std::chrono::microseconds frame_interval(SDL_Window* window) {
    SDL_DisplayMode mode{};
    const int index = SDL_GetWindowDisplayIndex(window);
    int rate = 60;
    if (index >= 0 && SDL_GetCurrentDisplayMode(index, &mode) == 0 && mode.refresh_rate > 0)
        rate = mode.refresh_rate;
    return std::chrono::microseconds(1'000'000 / rate);
}

/// Draws pictures into the window.
class Screen {
  public:
    Screen(SDL_Window* window, SDL_Renderer* renderer) : window_(window), renderer_(renderer) {}

    bool draw(const Snapshot& snapshot, host::BlinkPhase phase) {
        host::render_picture(snapshot, phase, glyph_table(), picture_);
        if (!texture_ || texture_width_ != picture_.width) {
            texture_.reset(SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888,
                                             SDL_TEXTUREACCESS_STREAMING, picture_.width,
                                             picture_.height));
            texture_width_ = picture_.width;
            if (!texture_) return false;
        }
        SDL_UpdateTexture(texture_.get(), nullptr, picture_.pixels.data(),
                          picture_.width * static_cast<int>(sizeof(host::Rgb)));
        int out_w = 0;
        int out_h = 0;
        if (SDL_GetRendererOutputSize(renderer_, &out_w, &out_h) != 0)
            SDL_GetWindowSize(window_, &out_w, &out_h);
        const host::Rect place = host::picture_rect(out_w, out_h);
        const host::Rgb border = picture_.border;
        SDL_SetRenderDrawColor(renderer_, static_cast<Uint8>(border >> 16),
                               static_cast<Uint8>(border >> 8), static_cast<Uint8>(border), 255);
        SDL_RenderClear(renderer_);
        const SDL_Rect target{place.x, place.y, place.w, place.h};
        SDL_RenderCopy(renderer_, texture_.get(), nullptr, &target);
        SDL_RenderPresent(renderer_);
        return true;
    }

    /// The renderer lost its textures: make a new one for the next picture.
    void forget_texture() {
        texture_.reset();
        texture_width_ = 0;
    }

  private:
    SDL_Window* window_;
    SDL_Renderer* renderer_;
    TexturePtr texture_;
    int texture_width_ = 0;
    host::Picture picture_;
};

}  // namespace

int run_in_window(bool& unavailable) {
    unavailable = false;
    if (!display_available()) {
        unavailable = true;
        say_unavailable("no display");
        return 0;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // A game that mostly waits for its players lets the desktop's screen
    // saver work as with any other window.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (const std::string drivers = video_drivers(); !drivers.empty())
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    VideoSubsystem video;
    if (!video.ok()) {
        unavailable = true;
        say_unavailable(SDL_GetError());
        return 0;
    }
    int width = 0;
    int height = 0;
    initial_window_size(width, height);
    WindowPtr window(SDL_CreateWindow(window_title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      width, height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN));
    if (!window) {
        unavailable = true;
        say_unavailable(SDL_GetError());
        return 0;
    }
    RendererPtr renderer(
        SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC));
    if (!renderer) renderer.reset(SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_SOFTWARE));
    if (!renderer) {
        unavailable = true;
        say_unavailable(SDL_GetError());
        return 0;
    }
    const Uint32 wake_event = SDL_RegisterEvents(1);
    if (wake_event == static_cast<Uint32>(-1)) {
        unavailable = true;
        say_unavailable("no user events");
        return 0;
    }
    SDL_SetWindowMinimumSize(window.get(), 320, 240);

    host::RealClock clock;
    audio::AudioOutput sound(clock);
    if (sound.silent() && !sound.problem().empty())
        std::fprintf(stderr, "%s\n", sound.problem().c_str());
    WindowOutput output(wake_event, sound);
    Console console(clock, output);

    SDL_ShowWindow(window.get());
    SDL_StartTextInput();

    host::GameThread game([](Console& c) { run_game(c); }, console, [&output] { output.wake(); });

    Screen screen(window.get(), renderer.get());
    window::KeyMapper keys;
    const auto started = Steady::now();
    const auto frame = frame_interval(window.get());
    auto next_frame = Steady::now();
    std::optional<Steady::time_point> stop_asked;
    Snapshot shown = console.snapshot();
    host::BlinkPhase phase_drawn{};
    bool dirty = true;
    bool full_screen = false;

    const auto handle = [&](const SDL_Event& event) {
        if (event.type == wake_event) {
            output.woken();
            return;
        }
        switch (event.type) {
            case SDL_QUIT:
                if (!stop_asked) stop_asked = Steady::now();
                console.request_stop();
                break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                    if (!stop_asked) stop_asked = Steady::now();
                    console.request_stop();
                } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                           event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    dirty = true;
                }
                break;
            case SDL_KEYDOWN:
                if (window::is_full_screen_key(event.key.keysym)) {
                    if (event.key.repeat == 0) {
                        full_screen = !full_screen;
                        SDL_SetWindowFullscreen(window.get(),
                                                full_screen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
                        SDL_ShowCursor(full_screen ? SDL_DISABLE : SDL_ENABLE);
                        dirty = true;
                    }
                    keys.key_down(event.key.keysym);  // swallows the key's text, if any
                    break;
                }
                for (const KeyEvent& key : keys.key_down(event.key.keysym)) console.press_key(key);
                break;
            case SDL_TEXTINPUT:
                for (const KeyEvent& key : keys.text_input(event.text.text)) console.press_key(key);
                break;
            case SDL_RENDER_TARGETS_RESET:
                dirty = true;
                break;
            case SDL_RENDER_DEVICE_RESET:
                screen.forget_texture();
                dirty = true;
                break;
            default:
                break;
        }
    };

    while (!game.ended_yet()) {
        const auto now = Steady::now();
        if (stop_asked && now - *stop_asked > stop_grace) {
            std::fprintf(stderr, "kavalorium: the game did not stop; ending it.\n");
            std::fflush(stderr);
            std::_Exit(0);
        }

        // Sleep until an event, the next blink change or the next frame.
        auto wake_at = now + std::chrono::milliseconds(500);
        if (dirty) wake_at = std::min(wake_at, next_frame);
        const host::BlinkPhase blinking = host::blinking_parts(shown, glyph_table());
        if (blinking.text_on || blinking.cursor_on) {
            const auto elapsed =
                std::chrono::duration_cast<std::chrono::microseconds>(now - started).count();
            wake_at = std::min(wake_at, started + std::chrono::microseconds(
                                                      host::next_blink_change(elapsed, blinking)));
        }
        const auto wait_ms = std::chrono::ceil<std::chrono::milliseconds>(wake_at - now).count();
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, static_cast<int>(std::max<std::int64_t>(wait_ms, 0))))
            handle(event);
        while (SDL_PollEvent(&event)) handle(event);
        for (const KeyEvent& key : keys.flush()) console.press_key(key);
        if (game.ended_yet()) break;

        if (output.take_screen_changed()) {
            Snapshot latest = console.snapshot();
            if (latest.generation != shown.generation) {
                shown = std::move(latest);
                dirty = true;
            }
        }
        const auto drawn_at = Steady::now();
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::microseconds>(drawn_at - started).count();
        const host::BlinkPhase phase = host::blink_phase_at(elapsed);
        const host::BlinkPhase parts = host::blinking_parts(shown, glyph_table());
        if ((parts.text_on && phase.text_on != phase_drawn.text_on) ||
            (parts.cursor_on && phase.cursor_on != phase_drawn.cursor_on))
            dirty = true;
        if (dirty && drawn_at >= next_frame) {
            screen.draw(shown, phase);
            phase_drawn = phase;
            dirty = false;
            // At most one picture per refresh: a renderer that waits for the
            // refresh itself is not held back, one that does not is paced.
            next_frame = drawn_at + frame * 9 / 10;
        }
    }
    const host::GameEnd end = game.join();
    sound.stop();
    SDL_StopTextInput();
    renderer.reset();
    window.reset();
    return host::report(end);
}

}  // namespace kav
