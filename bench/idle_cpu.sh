#!/bin/sh
# Measures the processor time the game takes while it waits for a key: the
# optimised terminal program runs in a pseudo-terminal (given by `script`),
# first at the title, then, after a key, at the menu, and the user plus system
# time of its process (all threads, from /proc/PID/stat) is taken over each
# wait and printed as a percentage of one core.
#
#   bench/idle_cpu.sh [build-dir]
#
# Builds `kavalorium-term` in build-dir (default build/bench). Each wait lasts
# IDLE_SECONDS (default 10) seconds.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/bench}
seconds=${IDLE_SECONDS:-10}

work=$(mktemp -d)
script_pid=
cleanup() {
    [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null || true
    [ -n "$script_pid" ] && kill "$script_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

if ! { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKAV_SANITIZE=OFF &&
    cmake --build "$build" -j 4 --target kavalorium-term; } >"$work/build.log" 2>&1; then
    cat "$work/build.log" >&2
    exit 1
fi
binary=$build/kavalorium-term

# The keys go to the game through a fifo; what it draws goes to a file.
mkfifo "$work/keys"
script -qfec "stty cols 80 rows 25; TERM=xterm-256color exec '$binary'" /dev/null \
    <"$work/keys" >"$work/screen" 2>&1 &
script_pid=$!
exec 3>"$work/keys"

pid=
for _ in $(seq 100); do
    pid=$(pgrep -P "$script_pid" -x kavalorium-term || true)
    [ -n "$pid" ] && break
    sleep 0.1
done
if [ -z "$pid" ]; then
    echo "idle_cpu: the game did not start" >&2
    exit 1
fi

ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
hertz=$(getconf CLK_TCK)

# measure NAME: the share of one core over the next `seconds` seconds.
measure() {
    start=$(ticks)
    sleep "$seconds"
    end=$(ticks)
    awk -v name="$1" -v t="$((end - start))" -v hz="$hertz" -v s="$seconds" \
        'BEGIN { printf "%-6s %5.2f %% of one core (%d ticks of 1/%d s in %d s)\n", name, 100 * t / hz / s, t, hz, s }'
}

sleep 1
grep -q "Premi un tasto" "$work/screen" || { echo "idle_cpu: no title screen" >&2; exit 1; }
measure title
printf x >&3
sleep 1
grep -q "Premi:" "$work/screen" || { echo "idle_cpu: no menu" >&2; exit 1; }
measure menu

# Esc in the menu ends the game; the fifo stays open until it has.
printf '\033' >&3
for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    echo "idle_cpu: the game did not end on Esc" >&2
    kill "$pid" 2>/dev/null || true
    exit 1
fi
exec 3>&-
wait "$script_pid" || true
script_pid=
