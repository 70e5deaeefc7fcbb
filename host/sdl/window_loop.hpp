#pragma once

#include <optional>
#include <vector>

#include "console/console.hpp"
#include "host/common/frame_pacer.hpp"
#include "host/common/game_thread.hpp"
#include "host/common/loop_output.hpp"
#include "host/sdl/display.hpp"
#include "host/sdl/event_wait.hpp"
#include "host/sdl/key_mapping.hpp"

namespace kav::window {

/// The window while the game plays, on the main thread: SDL's events and
/// keys in, pictures out, until the game has ended.
class WindowLoop {
  public:
    WindowLoop(const Display& display, EventWait& wait, Console& console, host::LoopOutput& output);

    /// Runs until `game` has ended.
    void run(const host::GameThread& game);

  private:
    // events
    void handle_events();
    void handle(const SDL_Event& event);
    // keys
    void key_down(const SDL_KeyboardEvent& key);
    void press(const std::vector<KeyEvent>& keys);
    void toggle_full_screen();
    /// Full screen where no window manager makes it: the window itself
    /// moved and sized to cover its display, and back to where it was.
    void cover_display(bool cover);
    // drawing
    void take_new_picture();
    void draw_when_due();
    // ending
    void ask_to_stop();
    void give_up_if_stuck() const;

    const Display& display_;
    EventWait& wait_;
    Console& console_;
    host::LoopOutput& output_;
    Screen& screen_;
    KeyMapper keys_;
    Snapshot shown_;
    host::BlinkPhase blinking_;  // what of `shown_` blinks
    Micros blink_origin_;
    host::FramePacer pacer_;
    std::optional<Micros> stop_asked_;
    bool full_screen_ = false;
    bool covering_ = false;  // full screen by `cover_display`
    SDL_Rect windowed_{};    // where the window was before it covered the display
};

}  // namespace kav::window
