#!/usr/bin/env bash
# Bytes per race step and per second in each way of drawing the race at
# 80 x 25, and how many such frames a second real terminals take: xterm
# -ti vt340 (sixel and characters) and kitty (kitty images and characters)
# on a private X server. Needs the release build's race_bytes target, Xvfb,
# xterm and kitty (./test installs them).
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-20}
cmake --preset release >/dev/null
cmake --build --preset release --target race_bytes >/dev/null
bench=$PWD/build/release/bench/race_bytes
"$bench"

work=$(mktemp -d)
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 2>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -1 "$work/display")

play() {  # terminal mode
    local out="$work/$1-$2"
    if [ "$1" = xterm ]; then
        timeout 300 xterm -ti vt340 -b 0 -geometry 80x25+0+0 -e "$bench" --play "$2" "$rounds" "$out" || true
    else
        LIBGL_ALWAYS_SOFTWARE=1 timeout 300 kitty --config NONE -o remember_window_size=no \
            -o initial_window_width=80c -o initial_window_height=25c \
            "$bench" --play "$2" "$rounds" "$out" 2>/dev/null || true
    fi
    echo "$1 $(cat "$out" 2>/dev/null || echo "$2: no result")"
}
play xterm sixel
play xterm cells
play kitty kitty
play kitty cells
