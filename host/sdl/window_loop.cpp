#include "host/sdl/window_loop.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "console/glyphs.hpp"
#include "host/common/command_line.hpp"
#include "host/common/picture.hpp"
#include "host/sdl/display_probe.hpp"
#include "host/sdl/window_size.hpp"
#include "host/sdl/x_faults.hpp"

namespace kav::window {

namespace {

/// How long a closed window waits for the game to end before the program
/// ends without it.
constexpr Micros stop_grace = 5 * micros_per_second;

/// The loop's time: the steady clock, in microseconds.
Micros steady_now() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

/// At most one picture per refresh: a renderer that waits for the refresh
/// itself is not held back, one that does not is paced.
Micros frame_spacing(SDL_Window* window) {
    return frame_interval(window).count() * 9 / 10;
}

}  // namespace

WindowLoop::WindowLoop(const Display& display, EventWait& wait, Console& console,
                       host::LoopOutput& output)
    : display_(display),
      wait_(wait),
      console_(console),
      output_(output),
      screen_(display.screen()),
      shown_(console.snapshot()),
      blinking_(host::blinking_parts(shown_, glyph_table())),
      // The blink counts from the window's start.
      blink_origin_(steady_now()),
      pacer_(frame_spacing(display.window()), blink_origin_, blink_origin_) {
    // The console's first picture, drawn at once.
    pacer_.set_blinking(blinking_);
    pacer_.picture_changed();
}

void WindowLoop::run(const host::GameThread& game) {
    while (!game.ended_yet()) {
        give_up_if_stuck();
        handle_events();
        if (game.ended_yet()) break;
        take_new_picture();
        draw_when_due();
    }
}

// --- events -------------------------------------------------------------

/// Sleeps until an event, the pacer's next time or the end of the grace of
/// a closed window, then handles every event that is there.
void WindowLoop::handle_events() {
    const Micros now = steady_now();
    std::optional<Micros> wake_at = pacer_.wake_at(now);
    if (stop_asked_) {
        const Micros give_up = *stop_asked_ + stop_grace + 1000;
        wake_at = wake_at ? std::min(*wake_at, give_up) : give_up;
    }
    // No wake-up from the game reaches a window that another client
    // destroyed: until the game has ended, the loop looks for itself.
    if (window_lost()) wake_at = wake_at ? std::min(*wake_at, now + 10'000) : now + 10'000;
    int timeout = -1;  // until an event
    if (wake_at) timeout = static_cast<int>((std::max<Micros>(*wake_at - now, 0) + 999) / 1000);
    const EventWait::Woken woken = wait_.wait(timeout, now);
    if (woken.wake) output_.woken();
    if (woken.events) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) handle(event);
    }
    // SDL queues the reports of one key together: a key still waiting for
    // its text has none.
    press(keys_.flush());
}

void WindowLoop::handle(const SDL_Event& event) {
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
                pacer_.shown_lost(false);
            }
            break;
        case SDL_KEYDOWN:
            wait_.key_seen(steady_now());
            key_down(event.key);
            break;
        case SDL_KEYUP:
        case SDL_TEXTEDITING:
            wait_.key_seen(steady_now());
            break;
        case SDL_TEXTINPUT:
            wait_.key_seen(steady_now());
            press(keys_.text_input(event.text.text));
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            screen_.forget();
            pacer_.shown_lost(false);
            break;
        default:
            break;
    }
}

// --- keys ---------------------------------------------------------------

void WindowLoop::key_down(const SDL_KeyboardEvent& key) {
    if (!is_full_screen_key(key.keysym)) {
        press(keys_.key_down(key.keysym));
        return;
    }
    if (key.repeat == 0) toggle_full_screen();
    keys_.key_down(key.keysym);  // swallows the key's text, if any
}

void WindowLoop::press(const std::vector<KeyEvent>& keys) {
    for (const KeyEvent& key : keys) console_.press_key(key);
}

void WindowLoop::toggle_full_screen() {
    full_screen_ = !full_screen_;
    SDL_Window* window = display_.window();
    // Without a window manager to make it so, a window asked to be full
    // screen would stay as large as it was while SDL took it for the
    // screen's size.
    if (full_screen_ && !x11_full_screen_by_window_manager(window))
        cover_display(true);
    else if (covering_)
        cover_display(false);
    else
        SDL_SetWindowFullscreen(window, full_screen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    SDL_ShowCursor(full_screen_ ? SDL_DISABLE : SDL_ENABLE);
    screen_.forget();
    pacer_.shown_lost(false);
}

void WindowLoop::cover_display(bool cover) {
    SDL_Window* window = display_.window();
    SDL_Rect bounds{};
    if (cover &&
        SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window), 0), &bounds) != 0) {
        full_screen_ = false;
        return;
    }
    if (cover) {
        SDL_GetWindowPosition(window, &windowed_.x, &windowed_.y);
        SDL_GetWindowSize(window, &windowed_.w, &windowed_.h);
    } else {
        bounds = windowed_;
    }
    covering_ = cover;
    SDL_SetWindowPosition(window, bounds.x, bounds.y);
    SDL_SetWindowSize(window, bounds.w, bounds.h);
    if (cover) SDL_RaiseWindow(window);
}

// --- drawing ------------------------------------------------------------

void WindowLoop::take_new_picture() {
    if (!output_.take_picture()) return;
    Snapshot latest = console_.snapshot();
    if (latest.generation == shown_.generation) return;
    shown_ = std::move(latest);
    blinking_ = host::blinking_parts(shown_, glyph_table());
    pacer_.set_blinking(blinking_);
    pacer_.picture_changed();
}

void WindowLoop::draw_when_due() {
    const Micros now = steady_now();
    const auto phase = pacer_.frame(now);
    if (!phase) return;
    screen_.draw(shown_, host::only_parts(*phase, blinking_));
    pacer_.drawn(now, *phase);
    // The display may make the next turns of the blink by itself.
    pacer_.turns_ahead(screen_.turn_ahead(shown_, blinking_, blink_origin_, now));
}

// --- ending -------------------------------------------------------------

/// Closing the window ends the program as Esc in the menu does.
void WindowLoop::ask_to_stop() {
    if (!stop_asked_) stop_asked_ = steady_now();
    console_.request_stop();
}

/// A game that does not stop within the grace after the window closed is
/// left behind: the program ends without it.
void WindowLoop::give_up_if_stuck() const {
    if (!stop_asked_ || steady_now() - *stop_asked_ <= stop_grace) return;
    std::fprintf(stderr, "%s: the game did not stop; ending it.\n", host::program_name().data());
    std::fflush(stderr);
    std::_Exit(0);
}

}  // namespace kav::window
