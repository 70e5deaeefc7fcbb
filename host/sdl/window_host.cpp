// The game in an SDL window: events and drawing on the main thread, the game
// on a thread of its own. The game publishes whole pictures through
// `Console::snapshot`; the main thread takes a copy and draws it without any
// lock held, so it never shows half an update.
#include "host/sdl/window_host.hpp"

#include <SDL2/SDL.h>

#include <cstdio>
#include <string>

#include "console/console.hpp"
#include "host/audio/audio_output.hpp"
#include "host/common/command_line.hpp"
#include "host/common/game_thread.hpp"
#include "host/common/loop_output.hpp"
#include "host/common/real_clock.hpp"
#include "host/common/shown_text.hpp"
#include "host/sdl/desktop_identity.hpp"
#include "host/sdl/display.hpp"
#include "host/sdl/event_wait.hpp"
#include "host/sdl/video_drivers.hpp"
#include "host/sdl/window_loop.hpp"
#include "host/sdl/x_faults.hpp"

namespace kav {

namespace {

void say_unavailable(const std::string& reason) {
    std::fprintf(stderr, "%s: no window (%s); playing in the terminal.\n",
                 host::program_name().data(), host::shown_text(reason).c_str());
}

}  // namespace

std::optional<int> run_in_window(const host::Game& game) {
    if (!window::display_available()) {
        say_unavailable("no display");
        return std::nullopt;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // A game that mostly waits for its players lets the desktop's screen
    // saver work as with any other window.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (const std::string drivers = window::video_drivers(); !drivers.empty())
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    window::name_window_by_desktop_id();
    window::take_x_faults();
    window::Display display;
    if (!display.problem().empty()) {
        say_unavailable(display.problem());
        return std::nullopt;
    }

    host::RealClock clock;
    audio::AudioOutput sound(clock);
    window::EventWait wait(display.window(), display.wake_event());
    host::LoopOutput output(sound, [&wait] { return wait.wake(); });
    Console console(clock, output);

    SDL_ShowWindow(display.window());
    SDL_StartTextInput();
    host::GameThread thread(game, console, [&output] { output.wake(); });
    window::WindowLoop(display, wait, console, output).run(thread);

    const host::GameEnd end = thread.join();
    sound.stop();
    SDL_StopTextInput();
    display.close();
    if (!sound.problem().empty())
        std::fprintf(stderr, "%s\n", host::shown_text(sound.problem()).c_str());
    return host::report(end);
}

}  // namespace kav
