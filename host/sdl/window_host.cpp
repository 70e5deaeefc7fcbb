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
        renderer_.reset(SDL_CreateRenderer(window_.get(), -1,
                                           SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC));
        if (!renderer_)
            renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE));
        if (!renderer_) {
            problem_ = SDL_GetError();
            return;
        }
        wake_event_ = SDL_RegisterEvents(1);
        if (wake_event_ == static_cast<Uint32>(-1)) {
            problem_ = "no user events";
            return;
        }
        SDL_SetWindowMinimumSize(window_.get(), 320, 240);
    }

    /// Why there is no window; empty when there is one.
    const std::string& problem() const { return problem_; }
    SDL_Window* window() const { return window_.get(); }
    SDL_Renderer* renderer() const { return renderer_.get(); }
    Uint32 wake_event() const { return wake_event_; }

    /// Closes the window (the video subsystem goes with the object).
    void close() {
        renderer_.reset();
        window_.reset();
    }

  private:
    VideoSubsystem video_;
    WindowPtr window_;
    RendererPtr renderer_;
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
          screen_(display.window(), display.renderer()),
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
        const auto wait_ms = std::chrono::ceil<std::chrono::milliseconds>(wake_time(now) - now);
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event,
                                 static_cast<int>(std::max<std::int64_t>(wait_ms.count(), 0))))
            handle(event);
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
                dirty_ = true;
                break;
            case SDL_RENDER_DEVICE_RESET:
                screen_.forget_texture();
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
        dirty_ = true;
    }

    // --- drawing --------------------------------------------------------

    Micros since_start(Steady::time_point at) const {
        return std::chrono::duration_cast<std::chrono::microseconds>(at - started_).count();
    }

    /// When the loop must look again without an event: the next frame when
    /// one is due, the next change of what blinks, at most half a second.
    Steady::time_point wake_time(Steady::time_point now) const {
        auto wake_at = now + std::chrono::milliseconds(500);
        if (dirty_) wake_at = std::min(wake_at, next_frame_);
        const host::BlinkPhase blinking = host::blinking_parts(shown_, glyph_table());
        if (blinking.text_on || blinking.cursor_on)
            wake_at =
                std::min(wake_at, started_ + std::chrono::microseconds(host::next_blink_change(
                                                 since_start(now), blinking)));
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
    Screen screen_;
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
    if (sound.silent() && !sound.problem().empty())
        std::fprintf(stderr, "%s\n", sound.problem().c_str());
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
    return host::report(end);
}

}  // namespace kav
