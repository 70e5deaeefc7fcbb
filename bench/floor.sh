#!/usr/bin/env bash
# Every figure of the game at rest and at its start, for the three hosts,
# each next to a reference measured in the same run and the ratio of the two:
#
#   terminal  every wait with nothing due (the title, the instructions, each
#             question of a round, the start prompt, the question after a
#             race, and the two counted waits: the name message's 5400 pause
#             passes and the standings' 10000 reads, with their wake-ups at
#             their end and their length) against a bare poll(-1) and other
#             terminal games at their first screen; the blinking menu against
#             the blink's 3.75 redraws a second, with the wake-ups a redraw;
#             resident memory at the title against those games and the 4 MB
#             bound; --version against /bin/true; the start to the title's
#             last line, the terminal answering, against /bin/echo to its
#             line in the same pty;
#   window    every wait (title, the blinking menu, the instructions, a
#             question with its blinking cursor, the start prompt) under
#             Xvfb, with `xclock -update 1` and an idle SDL_WaitEvent window
#             on the same server at the same time: the menu against xclock
#             over the same seconds, the waits against the idle window;
#   page      every wait (title, menu, instructions, a question, a name
#             typed, the start line) in headless Chromium against a page that
#             blinks a canvas of the picture's size at the rate the game's
#             page drew, in one browser: at a blinking wait the two take
#             turns, for the whole browser and for each page's renderer; at a
#             still one both are shown and each renderer measured over the
#             same slices (bench/web_wait_cost.mjs, its own turns: PAGE_RUNS,
#             default 6, of PAGE_SECONDS, default 3).
#
#   bench/floor.sh            builds the release programs and the page, then
#                             measures them
#   bench/floor.sh DIR        measures the programs kept in DIR (kavalorium,
#                             kavalorium-term and the page in DIR/site), as
#                             copied from an earlier build, to set figures
#                             side by side
#
# RUNS (default 3) runs of each figure, IDLE_SECONDS (default 10) seconds
# each, STARTS (default 20) starts a run; PARTS (default
# "start,terminal,window,page") picks what to measure; WINDOW_SCREEN (default
# 800x600x24) is the window's Xvfb screen, and WINDOW_FULL_SCREEN=1 measures
# the window full screen there (Alt+Enter at the title). Wake-ups count every
# thread (/proc/PID/task/*/schedstat), switches the context switches. A full
# run takes about a quarter of an hour; the machine should be otherwise quiet.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
. tools/setup.sh
kav_install_packages "${kav_build_packages[@]}" "${kav_web_packages[@]}" libvterm-dev xvfb xauth \
    xdotool x11-apps chromium
parts=${PARTS:-start,terminal,window,page}

log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { kav_build release && cmake --build build/release -j "$(nproc)" --target floor sdl_wait &&
    { [ $# -gt 0 ] || [[ $parts != *page* ]] || kav_build_web; } &&
    { [[ $parts != *page* ]] || kav_npm_tools; }; } >"$log" 2>&1; then
    cat "$log" >&2
    exit 1
fi
programs=${1:-build/release}
site=$programs/site
[ $# -gt 0 ] || site=build/web/site
echo "Measuring $programs/kavalorium-term, $programs/kavalorium and the page in $site"
PARTS=$parts build/release/bench/floor "$programs/kavalorium-term" "$programs/kavalorium" \
    build/release/bench/sdl_wait
if [[ $parts == *page* ]]; then
    echo
    echo "== page (headless Chromium, software compositing)"
    RUNS=${PAGE_RUNS:-6} SLICE_SECONDS=${PAGE_SECONDS:-3} node bench/web_wait_cost.mjs "$site"
fi
