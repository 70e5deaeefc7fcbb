#!/usr/bin/env bash
# What the real programs cost while they wait and how fast they answer: the
# idle cost at every key wait (share of a core, wake-ups a second, all
# threads and per thread, with and without a sound device), key to screen,
# start to the title, the race's timed waits, and the window at the blinking
# menu (core, wake-ups, resident memory), each as min / median / max of
# several runs, next to bare poll() loops measured in the same run.
#
#   bench/rest_bench.sh [build-dir]
#
# Builds the optimised programs and the bench in build-dir (default
# build/bench), installing what is missing first (libvterm, Xvfb, xdotool).
# RUNS (default 3) runs of each; every idle figure is taken over REST_SECONDS
# (default 5) seconds; PRESSES (default 15) keys per run and kind; STARTS
# (default 20) starts of each audio setting; PARTS (default
# "reference,terminal,window"; "start" for the starts alone) picks what to
# measure. A full run takes about twelve minutes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/bench}
. "$root/tools/setup.sh"
kav_install_packages "${kav_build_packages[@]}" libvterm-dev xvfb xauth xdotool

log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKAV_SANITIZE=OFF -DBUILD_TESTING=OFF &&
    cmake --build "$build" -j 4 --target kavalorium kavalorium-term rest_bench; } >"$log" 2>&1; then
    cat "$log" >&2
    exit 1
fi
exec "$build/bench/rest_bench" "$build/kavalorium-term" "$build/kavalorium"
