#!/usr/bin/env bash
# Takes the README's pictures from the game's real window: a two-player game
# played on a private X server, the window photographed at the title, the
# menu, the betting round, the race and the final standings, and the first
# race recorded from the start figures to the finish as an animated GIF.
#
#     tools/screenshots.sh [output directory [game binary]]
#
# Writes title.png, menu.png, betting.png, race.png, race.gif and
# standings.png, by default into docs/ from the release build (built first).
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/setup.sh
kav_install_packages "${kav_build_packages[@]}" xvfb xauth xdotool imagemagick x11-apps gifsicle

out=${1:-docs}
binary=${2:-}
if [ -z "$binary" ]; then
    kav_build release >&2
    binary=build/release/kavalorium
fi
mkdir -p "$out"
work=$(mktemp -d)
server=""
game=""
cleanup() {
    [ -n "$game" ] && kill "$game" 2>/dev/null || true
    [ -n "$server" ] && kill "$server" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A private X server on a display of its own choosing. At 800 x 600 the
# window opens at 720 x 540 with the picture at 40,30 and 640 x 480.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
server=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
DISPLAY=":$(head -n1 "$work/display")"
# No session bus: given a display and none, the game would start one that
# outlives this script.
DBUS_SESSION_BUS_ADDRESS=disabled:
export DISPLAY DBUS_SESSION_BUS_ADDRESS

SDL_AUDIODRIVER=dummy "$binary" 2>"$work/stderr" &
game=$!
window=$(timeout 30 xdotool search --sync --name '^Kavalorium$' | head -n1)
xdotool windowfocus --sync "$window"

fail() {
    echo "screenshots: $*" >&2
    cat "$work/stderr" >&2
    exit 1
}

# The colour (RRGGBB) of the one pixel in ImageMagick's text on the input.
txt_colour() { tail -n1 | grep -o '#[0-9A-F]\{6\}' | tr -d '#'; }
# The colour at pixel x, y of the window.
pixel() { import -window "$window" -crop "1x1+$1+$2" +repage -depth 8 txt:- | txt_colour; }
# Window pixel of the top-left pixel of text cell row, column (80 columns),
# or of graphics pixel x, y.
cell_x() { echo $((40 + ($2 - 1) * 8)); }
cell_y() { echo $((30 + (($1 - 1) * 8 * 24 + 12) / 10)); }
# Waits until cell row, column shows colour; gives up after seconds.
wait_cell() {
    local row=$1 column=$2 colour=$3 seconds=${4:-30}
    local until=$((SECONDS + seconds))
    while [ "$(pixel "$(cell_x "$row" "$column")" "$(cell_y "$row" "$column")")" != "$colour" ]; do
        kill -0 "$game" 2>/dev/null || fail "the game ended early"
        [ $SECONDS -lt $until ] || fail "cell $row,$column never showed $colour"
        sleep 0.1
    done
}
# Takes the picture once row shows colour somewhere between two columns
# (a blinking text, taken in its visible phase).
shot_when_row_shows() {
    local name=$1 row=$2 first=$3 last=$4 colour=$5
    local x y width until=$((SECONDS + 10))
    x=$(cell_x "$row" "$first")
    y=$(cell_y "$row" 1)
    width=$(((last - first + 1) * 8))
    while :; do
        import -window "$window" "$work/candidate.png"
        convert "$work/candidate.png" -crop "${width}x18+$x+$((y - 1))" +repage -depth 8 txt:- \
            >"$work/row.txt"
        grep -q "#$colour" "$work/row.txt" && break
        [ $SECONDS -lt $until ] || fail "row $row never showed $colour"
    done
    mv "$work/candidate.png" "$out/$name.png"
    echo "$out/$name.png"
}
# The colour at pixel x, y of a picture file.
file_pixel() { convert "$1" -crop "1x1+$2+$3" +repage -depth 8 txt:- | txt_colour; }
shot() { import -window "$window" "$out/$1.png"; echo "$out/$1.png"; }
keys() { xdotool key --delay 60 "$@"; }
line() { xdotool type --delay 60 "$1"; keys Return; }

blue=0000AA brown=AA5500 magenta=AA00AA black=000000 green=00AA00 light_green=55FF55

wait_cell 2 40 $brown
sleep 0.5
shot title

keys space
wait_cell 2 2 $blue
sleep 0.5
shot_when_row_shows menu 5 25 59 $light_green  # the title line blinks: take it lit

keys F2
wait_cell 2 2 $brown
line 2
line Anna
line Bruno
wait_cell 4 2 $blue
line 3
line 1
line 100
line 50
wait_cell 14 6 $magenta
sleep 0.3
shot betting

# Records the race: from the key that starts it until the winner's screen
# the window is read every few hundredths of a second and each picture that
# differs from the one before is kept (frame-N.xwd) with the time it was
# first seen (microseconds, in frames.txt); the race's pictures are those
# whose bottom right corner below the course (graphics pixel 316, 195) shows
# the light green ground.
record_race() {
    local previous="" sum now count=0 until=$((SECONDS + 120))
    : >"$work/frames.txt"
    while :; do
        now=${EPOCHREALTIME//[^0-9]/}
        if ! xwd -id "$window" -silent >"$work/poll.xwd" 2>"$work/xwd.txt"; then
            kill -0 "$game" 2>/dev/null || fail "the game ended early"
            fail "the window could not be read: $(cat "$work/xwd.txt")"
        fi
        sum=$(md5sum <"$work/poll.xwd")
        if [ "$sum" != "$previous" ]; then
            previous=$sum
            if [ "$(file_pixel "$work/poll.xwd" 672 500)" = $light_green ]; then
                count=$((count + 1))
                mv "$work/poll.xwd" "$work/frame-$count.xwd"
                echo "frame-$count.xwd $now" >>"$work/frames.txt"
            elif [ $count -gt 0 ]; then
                echo "end $now" >>"$work/frames.txt"
                return
            fi
        fi
        kill -0 "$game" 2>/dev/null || fail "the game ended early"
        [ $SECONDS -lt $until ] || fail "the race never ended"
        sleep 0.02
    done
}
# Makes race.gif of the recording: each picture shown as long as it was on
# the screen (the start messages 3 s and 1 s, each step 0.4 s), the finish
# held 3 s before it loops. A picture seen for less than 0.2 s was caught
# while the next one was being drawn: it is left out and its time given to
# the next. race.png is the picture on the screen 10 s after the key (the
# start takes about 4.4 s; by then the horses have spread out), or the last.
# The GIF keeps the 640 x 480 picture whole: the screen's few colours need
# no more than GIF has, and only what changes from step to step is stored.
make_race_pictures() {
    local key_time=$1 file delay frames=0 arguments=()
    awk -v still_time=$((key_time + 10000000)) '
        BEGIN { n = 0 }
        $1 == "end" { end = $2; next }
        { file[n] = $1; start[n] = $2; n++ }
        END {
            shown = 0
            for (i = 0; i < n; i++) {
                next_start = i + 1 < n ? start[i + 1] : end
                if (next_start - start[i] < 200000) {
                    if (!held) { held = 1; from = start[i] }
                    continue
                }
                begin = held ? from : start[i]
                held = 0
                if (shown) print kept, int((begin - kept_start + 5000) / 10000)
                kept = file[i]; kept_start = begin; shown = 1
                if (begin <= still_time) still = file[i]
            }
            if (shown) print kept, 300
            print "still", still
        }' "$work/frames.txt" >"$work/delays.txt"
    while read -r file delay; do
        [ "$file" = still ] && continue
        arguments+=(-delay "$delay" "$work/$file")
        frames=$((frames + 1))
    done <"$work/delays.txt"
    # The start figures, the two messages and twenty steps at the least.
    [ $frames -ge 15 ] || fail "the race recording has only $frames pictures"
    convert "${arguments[@]}" -crop 640x480+40+30 +repage -loop 0 "$work/race.gif"
    gifsicle -O3 --no-comments "$work/race.gif" -o "$out/race.gif"
    echo "$out/race.gif"
    file=$(awk '$1 == "still" { print $2 }' "$work/delays.txt")
    convert "$work/$file" "$out/race.png"
    echo "$out/race.png"
}

key_time=${EPOCHREALTIME//[^0-9]/}
keys space
record_race
make_race_pictures "$key_time"

# After the race and its result the next round begins; a 0 ends the game.
wait_cell 4 2 $blue 180
line 0
wait_cell 11 30 $black
wait_cell 19 30 $green 30  # the second player's money box
sleep 0.5
shot standings

# The falling run of tones and the 3 s pause that follows it throw away any
# key pressed before they end; a key after them leaves the standings.
sleep 5
keys space
wait_cell 2 2 $blue
keys Escape
wait "$game" || fail "the game ended with status $?"
game=""
