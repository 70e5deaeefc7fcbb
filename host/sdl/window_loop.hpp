#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "console/console.hpp"
#include "host/common/blink.hpp"
#include "host/common/game_thread.hpp"
#include "host/sdl/display.hpp"
#include "host/sdl/key_mapping.hpp"
#include "host/sdl/window_output.hpp"

namespace kav::window {

/// The window while the game plays, on the main thread: SDL's events and
/// keys in, pictures out, until the game has ended.
class WindowLoop {
  public:
    WindowLoop(const Display& display, Console& console, WindowOutput& output);

    /// Runs until `game` has ended.
    void run(const host::GameThread& game);

  private:
    using Steady = std::chrono::steady_clock;

    // events
    void handle_events();
    void handle(const SDL_Event& event);
    // keys
    void key_down(const SDL_KeyboardEvent& key);
    void press(const std::vector<KeyEvent>& keys);
    void toggle_full_screen();
    // drawing
    Micros since_start(Steady::time_point at) const;
    std::optional<Steady::time_point> wake_time(Steady::time_point now) const;
    void take_new_picture();
    void draw_when_due();
    // ending
    void ask_to_stop();
    void give_up_if_stuck() const;

    const Display& display_;
    Console& console_;
    WindowOutput& output_;
    Screen& screen_;
    KeyMapper keys_;
    const Steady::time_point started_ = Steady::now();
    const std::chrono::microseconds frame_;
    Steady::time_point next_frame_ = Steady::now();
    std::optional<Steady::time_point> stop_asked_;
    Snapshot shown_;
    host::BlinkPhase phase_drawn_{};
    bool dirty_ = true;
    bool full_screen_ = false;
};

}  // namespace kav::window
