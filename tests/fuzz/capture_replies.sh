#!/usr/bin/env bash
# Captures what real terminals send to a program for the key decoder's seed
# corpus: their replies to the questions programs ask (device attributes,
# versions, mode and setting reports, colours, sizes, cursor positions),
# mouse and focus reports, bracketed pastes, and keys. Runs xterm on a
# private X server (Xvfb, on a display number that is free) and tmux on a
# private socket; writes reply-<terminal>-<what> and key-<terminal>-<what>
# into the corpus folder (by default the one beside this script). Needs
# xvfb, xterm, xdotool, x11-utils and tmux. Files that came back empty are
# not kept.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/corpus/key_decoder}
mkdir -p "$out"
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    tmux -L "kav-capture-$$" kill-server 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# The questions: name and the bytes that ask.
questions=(
    "da1" '\033[c'
    "da2" '\033[>c'
    "da3" '\033[=c'
    "xtversion" '\033[>0q'
    "cursor-position" '\033[12;40H\033[6n'
    "cursor-position-dec" '\033[?6n'
    "status" '\033[5n'
    "mode-2026" '\033[?2026$p'
    "mode-ansi-4" '\033[4$p'
    "mode-1049" '\033[?1049$p'
    "setting-sgr" '\033P$qm\033\\'
    "setting-margins" '\033P$qr\033\\'
    "setting-cursor-style" '\033P$q q\033\\'
    "termcap-name" '\033P+q544e\033\\'
    "termcap-colors" '\033P+q436f;524742\033\\'
    "osc-foreground" '\033]10;?\033\\'
    "osc-background" '\033]11;?\007'
    "osc-palette-1" '\033]4;1;?\007'
    "osc-cursor-colour" '\033]12;?\007'
    "window-pixels" '\033[14t'
    "cell-pixels" '\033[16t'
    "window-cells" '\033[18t'
    "window-title" '\033]2;kav\007\033[21t'
    "kitty-keyboard" '\033[?u\033[c'
    "kitty-graphics" '\033_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\033\\\033[c'
    "sixel-geometry" '\033[?2;1;0S'
    "colour-registers" '\033[?1;1;0S'
    "truecolor-readback" '\033[48;2;1;2;3m\033P$qm\033\\\033[0m'
)

# The script a terminal runs: each question in raw mode, what comes back
# within a moment written to a file. With "wait" as its argument it then
# waits for the keys and reports sent from outside, one file each.
cat >"$work/ask.sh" <<'EOF'
#!/usr/bin/env bash
out=$1; prefix=$2; shift 2
stty raw -echo
exec 3<&0  # for the reader in the background
while [ $# -ge 2 ]; do
    name=$1; query=$2; shift 2
    if [ "$name" = "--events" ]; then break; fi
    printf "$query"
    timeout --foreground 0.6 cat >"$out/reply-$prefix-$name" || true
done
# Events: each is a mode to turn on and a name; the outside sends it while
# this waits, and says it is done by touching a file.
while [ $# -ge 2 ]; do
    name=$1; mode=$2; shift 2
    printf "$mode"
    : >"$out/.ready-$name"
    timeout --foreground 3 cat <&3 >"$out/$name" &
    cat_pid=$!
    while [ ! -e "$out/.done-$name" ]; do sleep 0.05; done
    sleep 0.3
    kill "$cat_pid" 2>/dev/null
    wait "$cat_pid" 2>/dev/null
    rm -f "$out/.ready-$name" "$out/.done-$name"
done
stty sane
: >"$out/.finished"
EOF
chmod +x "$work/ask.sh"

# The keys sent, as xdotool names them, and what is pasted.
keys=(F1 F2 F5 F12 shift+F3 ctrl+F12 alt+F1 Up ctrl+Left shift+Right alt+Down Home End
    ctrl+End Insert Delete Prior Next shift+Tab alt+a alt+Return ctrl+c KP_5 BackSpace)

wait_file() {
    local i
    for i in $(seq 1 1200); do
        [ -e "$1" ] && return 0
        sleep 0.05
    done
    echo "timed out waiting for $1" >&2
    return 1
}

# Every event: a mode to turn on, then what to do once the terminal is ready.
event_args() {
    local prefix=$1
    for key in "${keys[@]}"; do printf '%s\n%s\n' "key-$prefix-$key" ''; done
    printf '%s\n%s\n' "reply-$prefix-mouse-x10" '\033[?9h'
    printf '%s\n%s\n' "reply-$prefix-mouse-normal" '\033[?9l\033[?1000h'
    printf '%s\n%s\n' "reply-$prefix-mouse-sgr" '\033[?1006h'
    printf '%s\n%s\n' "reply-$prefix-mouse-motion-sgr" '\033[?1003h'
    printf '%s\n%s\n' "key-$prefix-bracketed-paste" '\033[?1003l\033[?1006l\033[?1000l\033[?2004h'
}

send_event() {
    local kind=$1 name=$2
    case "$name" in
        key-*-bracketed-paste) $3 paste ;;
        reply-*-mouse-*) $3 mouse ;;
        key-*) $3 key "${name#key-"$kind"-}" ;;
    esac
}

xterm_send() {
    case "$1" in
        key) xdotool key "$2" ;;
        mouse) xdotool mousemove --window "$wid" 120 90 click 1 mousemove --window "$wid" 200 150 ;;
        paste)
            xprop -root -format CUT_BUFFER0 8s -set CUT_BUFFER0 $'pasted text\r1234\x03 and more'
            xdotool mousemove --window "$wid" 100 100 click 2
            ;;
    esac
}

tmux_send() {
    case "$1" in
        key)
            local k=$2
            k=${k//ctrl+/C-}; k=${k//alt+/M-}; k=${k//shift+/S-}
            case "$k" in
                Prior) k=PPage ;; Next) k=NPage ;; Insert) k=IC ;; Delete) k=DC ;;
                Return) k=Enter ;; M-Return) k=M-Enter ;; BackSpace) k=BSpace ;;
                S-Tab) k=BTab ;; KP_5) k=KP5 ;; C-c) k=C-c ;;
            esac
            tmux -L "kav-capture-$$" send-keys -t kav "$k"
            ;;
        mouse) ;;  # tmux reports a mouse only from a terminal that has one
        paste)
            tmux -L "kav-capture-$$" set-buffer $'pasted text\r1234\x03 and more'
            tmux -L "kav-capture-$$" paste-buffer -p -t kav
            ;;
    esac
}

run_events() {
    local prefix=$1 sender=$2 name
    while IFS= read -r name && IFS= read -r _mode; do
        wait_file "$out/.ready-$name"
        sleep 0.2
        send_event "$prefix" "$name" "$sender"
        : >"$out/.done-$name"
    done < <(event_args "$prefix")
    wait_file "$out/.finished"
    rm -f "$out/.finished"
}

ask_args() {
    local prefix=$1
    printf '%q %q ' "$out" "$prefix"
    for q in "${questions[@]}"; do printf '%q ' "$q"; done
    printf -- '--events x '
    while IFS= read -r line; do printf '%q ' "$line"; done < <(event_args "$prefix")
}

# --- xterm on a private X server -------------------------------------------
display=
for n in $(seq 140 199); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=:$n; break; fi
done
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 1 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
for variant in xterm xterm-vt340; do
    opts=(-geometry 80x25 -xrm 'XTerm*allowWindowOps: true' -xrm 'XTerm*disallowedWindowOps:')
    [ "$variant" = xterm-vt340 ] && opts+=(-ti vt340)
    eval "args=($(ask_args "$variant"))"
    xterm "${opts[@]}" -title "kav-$variant" -e "$work/ask.sh" "${args[@]}" &
    pids+=($!)
    wid=
    for _ in $(seq 1 100); do
        wid=$(xdotool search --name "^kav-$variant\$" 2>/dev/null | head -1) && [ -n "$wid" ] && break
        sleep 0.05
    done
    xdotool windowfocus --sync "$wid" 2>/dev/null || true
    run_events "$variant" xterm_send
done

# --- tmux on a private socket ----------------------------------------------
eval "args=($(ask_args tmux))"
tmux -L "kav-capture-$$" -f /dev/null new-session -d -s kav -x 80 -y 25 "$work/ask.sh" "${args[@]}"
run_events tmux tmux_send

find "$out" -maxdepth 1 -type f -empty -delete
ls "$out" | wc -l
