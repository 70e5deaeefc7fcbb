#!/bin/sh
# Measures how closely the sound device follows the tone clock: plays the
# game's sounds in real time through SDL's disk audio driver and compares
# the tone starts and lengths in the written stream with their schedule.
#
#   bench/sound_timing.sh [build-dir]
#
# Builds the optimised `sound_timing` program in build-dir (default
# build/bench) and runs it twice: with the game's buffer of 256 frames, which
# the disk driver paces a few per cent fast and unevenly (so the stream must
# follow a device clock that is off and wanders), and with 240 frames paced
# every 5 ms, which it runs a few per cent slow. Each run takes about 27 s:
# the game's sounds, then three tones after silences that close the device.
# The captured output of the game's sounds in the first run is kept as a WAV
# file.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/bench}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

if ! { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKAV_SANITIZE=OFF &&
       cmake --build "$build" -j 4 --target sound_timing; } >"$work/build.log" 2>&1; then
    cat "$work/build.log"
    exit 1
fi

echo "== 256 frames, rendering 20 ms behind the clock (the game's setting)"
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/a.raw" \
    "$build/bench/sound_timing" 256 20 "$build/sound_timing.wav"
echo
echo "== 240 frames, the driver pacing every 5 ms"
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/b.raw" SDL_DISKAUDIODELAY=5 \
    "$build/bench/sound_timing" 240 20
echo
echo "(captured output of the first run: $build/sound_timing.wav)"
