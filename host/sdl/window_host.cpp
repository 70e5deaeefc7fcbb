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
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "host/audio/audio_output.hpp"
#include "host/common/game_thread.hpp"
#include "host/common/icon.hpp"
#include "host/common/picture.hpp"
#include "host/common/real_clock.hpp"
#include "host/sdl/display_probe.hpp"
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
    virtual ~Screen() = default;
    /// Shows `snapshot` in `phase`; false when the window cannot be drawn.
    virtual bool draw(const Snapshot& snapshot, host::BlinkPhase phase) = 0;
    /// What the window shows is gone (a new size, an exposure, a lost
    /// renderer): the next picture is drawn whole.
    virtual void forget() = 0;
};

/// Through an SDL renderer (a graphics processor): the picture as one
/// texture, scaled and presented whole each time.
class RendererScreen final : public Screen {
  public:
    RendererScreen(SDL_Window* window, SDL_Renderer* renderer)
        : window_(window), renderer_(renderer) {}

    bool draw(const Snapshot& snapshot, host::BlinkPhase phase) override {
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

    /// The renderer may have lost its textures: a new one for the next picture.
    void forget() override {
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

/// Straight into the window's own pixels, scaled on the processor, and only
/// where the picture changed: a blink or a typed character costs its cells.
/// Cheaper than a graphics library that itself draws on the processor.
class SurfaceScreen final : public Screen {
  public:
    explicit SurfaceScreen(SDL_Window* window) : window_(window) {}

    bool draw(const Snapshot& snapshot, host::BlinkPhase phase) override {
        host::render_picture(snapshot, phase, glyph_table(), picture_);
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (surface == nullptr) return false;
        const bool whole = whole_ || surface->w != surface_w_ || surface->h != surface_h_ ||
                           drawn_.width != picture_.width || drawn_.height != picture_.height ||
                           drawn_.border != picture_.border;
        surface_w_ = surface->w;
        surface_h_ = surface->h;
        const host::Rect place = host::picture_rect(surface->w, surface->h);
        rects_.clear();
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
        if (whole) {
            const host::Rgb border = picture_.border;
            SDL_FillRect(surface, nullptr,
                         SDL_MapRGB(surface->format, static_cast<Uint8>(border >> 16),
                                    static_cast<Uint8>(border >> 8), static_cast<Uint8>(border)));
            copy(surface, place, 0, 0, picture_.width, picture_.height);
            rects_.push_back({0, 0, surface->w, surface->h});
        } else {
            // Band by band of eight picture rows (a text row): the columns
            // that changed in it.
            for (int y0 = 0; y0 < picture_.height; y0 += 8) {
                const int y1 = std::min(y0 + 8, picture_.height);
                int x0 = picture_.width;
                int x1 = -1;
                for (int y = y0; y < y1; ++y) {
                    const std::size_t row = static_cast<std::size_t>(y) * picture_.width;
                    for (int x = 0; x < picture_.width; ++x) {
                        if (picture_.pixels[row + x] == drawn_.pixels[row + x]) continue;
                        x0 = std::min(x0, x);
                        x1 = std::max(x1, x);
                    }
                }
                if (x1 >= x0) copy(surface, place, x0, y0, x1 + 1, y1);
            }
        }
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        if (!rects_.empty())
            SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
        std::swap(drawn_, picture_);
        whole_ = false;
        return true;
    }

    void forget() override { whole_ = true; }

  private:
    /// Scales the picture's pixels [x0, x1) x [y0, y1) into their place on
    /// `surface` (nearest pixel; neighbouring pieces meet without a seam) and
    /// notes the rectangle for the update.
    void copy(SDL_Surface* surface, const host::Rect& place, int x0, int y0, int x1, int y1) {
        const auto edge = [](int at, int size, int to) {
            return static_cast<int>((static_cast<std::int64_t>(at) * to + size - 1) / size);
        };
        const int dx0 = place.x + edge(x0, picture_.width, place.w);
        const int dx1 = place.x + edge(x1, picture_.width, place.w);
        const int dy0 = place.y + edge(y0, picture_.height, place.h);
        const int dy1 = place.y + edge(y1, picture_.height, place.h);
        const bool direct =
            surface->format->BytesPerPixel == 4 && surface->format->Rmask == 0xFF0000 &&
            surface->format->Gmask == 0x00FF00 && surface->format->Bmask == 0x0000FF;
        for (int dy = std::max(dy0, 0); dy < std::min(dy1, surface->h); ++dy) {
            const int sy = static_cast<int>(static_cast<std::int64_t>(dy - place.y) *
                                            picture_.height / place.h);
            const host::Rgb* from =
                picture_.pixels.data() + static_cast<std::size_t>(sy) * picture_.width;
            auto* line = static_cast<std::uint8_t*>(surface->pixels) +
                         static_cast<std::ptrdiff_t>(dy) * surface->pitch;
            for (int dx = std::max(dx0, 0); dx < std::min(dx1, surface->w); ++dx) {
                const int sx = static_cast<int>(static_cast<std::int64_t>(dx - place.x) *
                                                picture_.width / place.w);
                const host::Rgb rgb = from[sx];
                const Uint32 value =
                    direct ? rgb
                           : SDL_MapRGB(surface->format, static_cast<Uint8>(rgb >> 16),
                                        static_cast<Uint8>(rgb >> 8), static_cast<Uint8>(rgb));
                write_pixel(line, dx, surface->format->BytesPerPixel, value);
            }
        }
        rects_.push_back({dx0, dy0, dx1 - dx0, dy1 - dy0});
    }

    static void write_pixel(std::uint8_t* line, int x, int bytes, Uint32 value) {
        std::uint8_t* at = line + static_cast<std::ptrdiff_t>(x) * bytes;
        switch (bytes) {
            case 4:
                std::memcpy(at, &value, 4);
                break;
            case 2: {
                const auto half = static_cast<std::uint16_t>(value);
                std::memcpy(at, &half, 2);
                break;
            }
            default:
                std::memcpy(at, &value, static_cast<std::size_t>(bytes));
                break;
        }
    }

    SDL_Window* window_;
    host::Picture picture_;
    host::Picture drawn_;  // what the window shows
    bool whole_ = true;
    int surface_w_ = 0;
    int surface_h_ = 0;
    std::vector<SDL_Rect> rects_;
};

/// True when `renderer` is SDL's own software renderer, or draws through a
/// graphics library that itself rasterises on the processor (as under a
/// virtual X server, or without a graphics driver).
bool rasterises_in_software(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
    if ((info.flags & SDL_RENDERER_SOFTWARE) != 0) return true;
    if (std::string_view(info.name).substr(0, 6) != "opengl") return false;
    // The renderer's context is current on this thread.
    using GetString = const unsigned char* (*)(unsigned);
    void* address = SDL_GL_GetProcAddress("glGetString");
    if (address == nullptr) return false;
    GetString get_string = nullptr;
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

/// Gives the window the program's icon, for its title bar and the task
/// switcher; SDL keeps a copy. Without the memory for it the window has none.
void set_window_icon(SDL_Window* window) {
    constexpr int icon_size = 64;
    host::IconImage icon = host::draw_icon(icon_size);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        icon.rgba.data(), icon.size, icon.size, 32, icon.size * 4, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) return;
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}

/// SDL's video, the window, its renderer and the event that wakes the main
/// thread, made in that order. `problem` says what failed, if anything; the
/// parts are given back in the opposite order.
class Display {
  public:
    Display() {
        if (!video_.ok()) {
            problem_ = SDL_GetError();
            return;
        }
        int width = 0;
        int height = 0;
        initial_window_size(width, height);
        window_.reset(SDL_CreateWindow(window_title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       width, height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN));
        if (!window_) {
            problem_ = SDL_GetError();
            return;
        }
        // Where the graphics library could only draw on the processor, the
        // picture goes straight into the window's pixels: without loading
        // that library at all when the X server says so up front, else in a
        // window made again without it.
        bool software = std::string_view(SDL_GetCurrentVideoDriver()) == "x11" &&
                        !window::x11_may_render_directly();
        if (!software) {
            renderer_.reset(SDL_CreateRenderer(
                window_.get(), -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC));
            software = !renderer_ || rasterises_in_software(renderer_.get());
            if (software) {
                renderer_.reset();
                window_.reset(SDL_CreateWindow(window_title, SDL_WINDOWPOS_CENTERED,
                                               SDL_WINDOWPOS_CENTERED, width, height,
                                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN));
                if (!window_) {
                    problem_ = SDL_GetError();
                    return;
                }
            }
        }
        if (software) {
            // The window's own pixels, not a texture of a renderer.
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            if (SDL_GetWindowSurface(window_.get()) == nullptr) {
                problem_ = SDL_GetError();
                return;
            }
            screen_ = std::make_unique<SurfaceScreen>(window_.get());
        } else {
            screen_ = std::make_unique<RendererScreen>(window_.get(), renderer_.get());
        }
        wake_event_ = SDL_RegisterEvents(1);
        if (wake_event_ == static_cast<Uint32>(-1)) {
            problem_ = "no user events";
            return;
        }
        SDL_SetWindowMinimumSize(window_.get(), 320, 240);
        set_window_icon(window_.get());
    }

    /// Why there is no window; empty when there is one.
    const std::string& problem() const { return problem_; }
    SDL_Window* window() const { return window_.get(); }
    Screen& screen() const { return *screen_; }
    Uint32 wake_event() const { return wake_event_; }

    /// Closes the window (the video subsystem goes with the object).
    void close() {
        screen_.reset();
        renderer_.reset();
        window_.reset();
    }

  private:
    VideoSubsystem video_;
    WindowPtr window_;
    RendererPtr renderer_;
    std::unique_ptr<Screen> screen_;
    Uint32 wake_event_ = static_cast<Uint32>(-1);
    std::string problem_;
};

/// The window while the game plays, on the main thread: SDL's events and
/// keys in, pictures out, until the game has ended.
class WindowLoop {
  public:
    WindowLoop(const Display& display, Console& console, WindowOutput& output)
        : display_(display),
          console_(console),
          output_(output),
          screen_(display.screen()),
          frame_(frame_interval(display.window())),
          shown_(console.snapshot()) {}

    /// Runs until `game` has ended.
    void run(const host::GameThread& game) {
        while (!game.ended_yet()) {
            give_up_if_stuck();
            handle_events();
            if (game.ended_yet()) break;
            take_new_picture();
            draw_when_due();
        }
    }

  private:
    // --- events ---------------------------------------------------------

    /// Sleeps until an event, the next blink change or the next frame, then
    /// handles every event that is there.
    void handle_events() {
        const auto now = Steady::now();
        int timeout = -1;  // until an event
        if (const auto wake_at = wake_time(now))
            timeout = static_cast<int>(std::max<std::int64_t>(
                std::chrono::ceil<std::chrono::milliseconds>(*wake_at - now).count(), 0));
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, timeout)) handle(event);
        while (SDL_PollEvent(&event)) handle(event);
        // SDL queues the reports of one key together: a key still waiting
        // for its text has none.
        press(keys_.flush());
    }

    void handle(const SDL_Event& event) {
        if (event.type == display_.wake_event()) {
            output_.woken();
            return;
        }
        switch (event.type) {
            case SDL_QUIT:
                ask_to_stop();
                break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                    ask_to_stop();
                } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                           event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    screen_.forget();
                    dirty_ = true;
                }
                break;
            case SDL_KEYDOWN:
                key_down(event.key);
                break;
            case SDL_TEXTINPUT:
                press(keys_.text_input(event.text.text));
                break;
            case SDL_RENDER_TARGETS_RESET:
            case SDL_RENDER_DEVICE_RESET:
                screen_.forget();
                dirty_ = true;
                break;
            default:
                break;
        }
    }

    // --- keys -----------------------------------------------------------

    void key_down(const SDL_KeyboardEvent& key) {
        if (!window::is_full_screen_key(key.keysym)) {
            press(keys_.key_down(key.keysym));
            return;
        }
        if (key.repeat == 0) toggle_full_screen();
        keys_.key_down(key.keysym);  // swallows the key's text, if any
    }

    void press(const std::vector<KeyEvent>& keys) {
        for (const KeyEvent& key : keys) console_.press_key(key);
    }

    void toggle_full_screen() {
        full_screen_ = !full_screen_;
        SDL_SetWindowFullscreen(display_.window(),
                                full_screen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        SDL_ShowCursor(full_screen_ ? SDL_DISABLE : SDL_ENABLE);
        screen_.forget();
        dirty_ = true;
    }

    // --- drawing --------------------------------------------------------

    Micros since_start(Steady::time_point at) const {
        return std::chrono::duration_cast<std::chrono::microseconds>(at - started_).count();
    }

    /// When the loop must look again without an event: the next frame when
    /// one is due, the next change of what blinks, the end of the grace of a
    /// closed window; never, when nothing of that is ahead.
    std::optional<Steady::time_point> wake_time(Steady::time_point now) const {
        std::optional<Steady::time_point> wake_at;
        const auto no_later = [&wake_at](Steady::time_point at) {
            if (!wake_at || at < *wake_at) wake_at = at;
        };
        if (dirty_) no_later(next_frame_);
        if (stop_asked_) no_later(*stop_asked_ + stop_grace + std::chrono::milliseconds(1));
        const host::BlinkPhase blinking = host::blinking_parts(shown_, glyph_table());
        if (blinking.text_on || blinking.cursor_on)
            no_later(started_ + std::chrono::microseconds(
                                    host::next_blink_change(since_start(now), blinking)));
        return wake_at;
    }

    void take_new_picture() {
        if (!output_.take_screen_changed()) return;
        Snapshot latest = console_.snapshot();
        if (latest.generation == shown_.generation) return;
        shown_ = std::move(latest);
        dirty_ = true;
    }

    void draw_when_due() {
        const auto now = Steady::now();
        const host::BlinkPhase phase = host::blink_phase_at(since_start(now));
        const host::BlinkPhase parts = host::blinking_parts(shown_, glyph_table());
        if ((parts.text_on && phase.text_on != phase_drawn_.text_on) ||
            (parts.cursor_on && phase.cursor_on != phase_drawn_.cursor_on))
            dirty_ = true;
        if (!dirty_ || now < next_frame_) return;
        screen_.draw(shown_, phase);
        phase_drawn_ = phase;
        dirty_ = false;
        // At most one picture per refresh: a renderer that waits for the
        // refresh itself is not held back, one that does not is paced.
        next_frame_ = now + frame_ * 9 / 10;
    }

    // --- ending ---------------------------------------------------------

    /// Closing the window ends the program as Esc in the menu does.
    void ask_to_stop() {
        if (!stop_asked_) stop_asked_ = Steady::now();
        console_.request_stop();
    }

    /// A game that does not stop within the grace after the window closed
    /// is left behind: the program ends without it.
    void give_up_if_stuck() const {
        if (!stop_asked_ || Steady::now() - *stop_asked_ <= stop_grace) return;
        std::fprintf(stderr, "kavalorium: the game did not stop; ending it.\n");
        std::fflush(stderr);
        std::_Exit(0);
    }

    const Display& display_;
    Console& console_;
    WindowOutput& output_;
    Screen& screen_;
    window::KeyMapper keys_;
    const Steady::time_point started_ = Steady::now();
    const std::chrono::microseconds frame_;
    Steady::time_point next_frame_ = Steady::now();
    std::optional<Steady::time_point> stop_asked_;
    Snapshot shown_;
    host::BlinkPhase phase_drawn_{};
    bool dirty_ = true;
    bool full_screen_ = false;
};

}  // namespace

std::optional<int> run_in_window(const host::Game& game) {
    if (!display_available()) {
        say_unavailable("no display");
        return std::nullopt;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // A game that mostly waits for its players lets the desktop's screen
    // saver work as with any other window.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (const std::string drivers = video_drivers(); !drivers.empty())
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    Display display;
    if (!display.problem().empty()) {
        say_unavailable(display.problem());
        return std::nullopt;
    }

    host::RealClock clock;
    audio::AudioOutput sound(clock);
    WindowOutput output(display.wake_event(), sound);
    Console console(clock, output);

    SDL_ShowWindow(display.window());
    SDL_StartTextInput();
    host::GameThread thread(game, console, [&output] { output.wake(); });
    WindowLoop(display, console, output).run(thread);

    const host::GameEnd end = thread.join();
    sound.stop();
    SDL_StopTextInput();
    display.close();
    if (!sound.problem().empty()) std::fprintf(stderr, "%s\n", sound.problem().c_str());
    return host::report(end);
}

}  // namespace kav
