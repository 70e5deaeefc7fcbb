#!/usr/bin/env bash
# The terminal host's rooms include only downwards: drawing/ and keys/ need
# no other room, session/ may use drawing/, asking/ may use session/ and
# keys/ (and what they use), and the files at the top may use every room.
#     terminal_rooms_test.sh SOURCE_DIR
# Prints each include that goes sideways or up, and fails if there is one.
set -euo pipefail
cd "$1/host/terminal"
declare -A rank=([drawing]=1 [keys]=1 [session]=2 [asking]=3 [top]=4)
room_of() {
    local dir=${1%/*}
    [ "$dir" = "$1" ] || [ "$dir" = . ] && { echo top; return; }
    echo "${dir%%/*}"
}
status=0
while IFS= read -r file; do
    own=$(room_of "${file#./}")
    [ -n "${rank[$own]:-}" ] || { echo "$file: in no known room ($own)"; status=1; continue; }
    while IFS= read -r included; do
        room=$(room_of "${included#host/terminal/}")
        [ "$room" = "$own" ] && continue
        if [ "${rank[$room]:-9}" -ge "${rank[$own]}" ]; then
            echo "$file includes $included: $own may not use $room"
            status=1
        fi
    done < <(sed -n 's|^#include "\(host/terminal/[^"]*\)".*|\1|p' "$file")
done < <(find . -name '*.cpp' -o -name '*.hpp' | sort)
exit "$status"
