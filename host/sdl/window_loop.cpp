#include "host/sdl/window_loop.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "console/glyphs.hpp"
#include "host/common/picture.hpp"
#include "host/sdl/window_size.hpp"

namespace kav::window {

namespace {

/// How long a closed window waits for the game to end before the program
/// ends without it.
constexpr auto stop_grace = std::chrono::seconds(5);

}  // namespace

WindowLoop::WindowLoop(const Display& display, Console& console, WindowOutput& output)
    : display_(display),
      console_(console),
      output_(output),
      screen_(display.screen()),
      frame_(frame_interval(display.window())),
      shown_(console.snapshot()) {}

/// Runs until `game` has ended.
void WindowLoop::run(const host::GameThread& game) {
    while (!game.ended_yet()) {
        give_up_if_stuck();
        handle_events();
        if (game.ended_yet()) break;
        take_new_picture();
        draw_when_due();
    }
}

// --- events ---------------------------------------------------------

/// Sleeps until an event, the next blink change or the next frame, then
/// handles every event that is there.
void WindowLoop::handle_events() {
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
    SDL_SetWindowFullscreen(display_.window(), full_screen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    SDL_ShowCursor(full_screen_ ? SDL_DISABLE : SDL_ENABLE);
    screen_.forget();
    dirty_ = true;
}

// --- drawing --------------------------------------------------------

Micros WindowLoop::since_start(Steady::time_point at) const {
    return std::chrono::duration_cast<std::chrono::microseconds>(at - started_).count();
}

/// When the loop must look again without an event: the next frame when
/// one is due, the next change of what blinks, the end of the grace of a
/// closed window; never, when nothing of that is ahead.
std::optional<WindowLoop::Steady::time_point> WindowLoop::wake_time(Steady::time_point now) const {
    std::optional<Steady::time_point> wake_at;
    const auto no_later = [&wake_at](Steady::time_point at) {
        if (!wake_at || at < *wake_at) wake_at = at;
    };
    if (dirty_) no_later(next_frame_);
    if (stop_asked_) no_later(*stop_asked_ + stop_grace + std::chrono::milliseconds(1));
    const host::BlinkPhase blinking = host::blinking_parts(shown_, glyph_table());
    if (blinking.text_on || blinking.cursor_on)
        no_later(started_ +
                 std::chrono::microseconds(host::next_blink_change(since_start(now), blinking)));
    return wake_at;
}

void WindowLoop::take_new_picture() {
    if (!output_.take_screen_changed()) return;
    Snapshot latest = console_.snapshot();
    if (latest.generation == shown_.generation) return;
    shown_ = std::move(latest);
    dirty_ = true;
}

void WindowLoop::draw_when_due() {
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
void WindowLoop::ask_to_stop() {
    if (!stop_asked_) stop_asked_ = Steady::now();
    console_.request_stop();
}

/// A game that does not stop within the grace after the window closed
/// is left behind: the program ends without it.
void WindowLoop::give_up_if_stuck() const {
    if (!stop_asked_ || Steady::now() - *stop_asked_ <= stop_grace) return;
    std::fprintf(stderr, "kavalorium: the game did not stop; ending it.\n");
    std::fflush(stderr);
    std::_Exit(0);
}

}  // namespace kav::window
