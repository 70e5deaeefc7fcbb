#pragma once

#include <SDL2/SDL.h>

namespace kav::window {

/// Takes Xlib's two error handlers for the program, before SDL opens the
/// display (SDL's own handler then passes X errors on to them), so that no
/// X fault ends the program through Xlib's defaults, which print a report
/// and exit with status 1:
/// - an X error about the program's window is the window destroyed by
///   another client (a task bar's close, `xdotool windowclose`): it ends
///   the program as closing the window does, quietly and with status 0;
///   every other X error is left to pass quietly, as SDL checks the results
///   it needs;
/// - the X server's death (or the connection's) ends the program at once
///   with one line on the error output and status 1.
/// Does nothing where SDL uses no X server.
void take_x_faults();

/// True once an X error said that the window is gone. SDL's wake-ups from
/// other threads travel as X events to the window, so with it gone the
/// window loop must look for the game's end by itself.
bool window_lost();

/// The window whose X errors mean that it has gone (SDL may replace its
/// first window while it sets up its renderer: the last one counts).
void watch_window(SDL_Window* window);

}  // namespace kav::window
