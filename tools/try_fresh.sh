#!/usr/bin/env bash
# Tries the README's commands on a fresh Debian 12 machine: makes a minimal
# bookworm root with debootstrap, gives it what an installed Debian 12 has
# beyond that and a user needs to fetch the sources (sudo, git, the
# certificates, with those this machine trusts beyond Debian's and its npm
# settings), clones HEAD there and runs `./test`, `./play --help` and
# `./web --build` in the clone, first as an ordinary user with sudo rights
# (whose commands install every package through sudo) and then, in a clone
# of its own, as root:
#
#     sudo tools/try_fresh.sh [--cache DIR] [--logs DIR]
#
# While the user's first install runs, another process holds dpkg's lock
# for 20 s, as an unattended upgrade on a fresh desktop would: the install
# must wait for it, saying so. With --cache DIR (e.g. build/fresh-root) the
# debootstrapped root is kept as a tarball and unpacked again next time.
# Each command's output goes to DIR/<who>-<command>.log (--logs, by default
# build/fresh-logs). Needs root (debootstrap, chroot, mounts), the Debian
# mirror and the npm registry, and some 20 minutes. Exits 1 when a check
# fails, 2 when used wrongly.
set -euo pipefail

usage="usage: $0 [--cache DIR] [--logs DIR]"
cache='' logs=build/fresh-logs
while [ $# -gt 0 ]; do
    case $1 in
        --cache) [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }; cache=$2; shift 2 ;;
        --logs) [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }; logs=$2; shift 2 ;;
        -h|--help) echo "$usage"; exit 0 ;;
        *) echo "$usage" >&2; exit 2 ;;
    esac
done
if [ "$(id -u)" -ne 0 ]; then
    echo "$0 must run as root (it uses debootstrap, chroot and mounts): sudo $0 $*" >&2
    exit 2
fi
[ -z "$cache" ] || { mkdir -p "$cache" && cache=$(realpath "$cache"); }
mkdir -p "$logs" && logs=$(realpath "$logs")
cd "$(dirname "$0")/.."
. tools/setup.sh
kav_install_packages debootstrap git perl
. tools/fresh_root.sh

head=$(git rev-parse --short HEAD)
git bundle create -q "$fresh_work/kavalorium.bundle" HEAD
started=$(now)
fresh_root_make "$cache"
# /dev is bound without what is mounted under it; the browser wants shared memory.
mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$fresh_root/dev/shm"
in_root apt-get update -qq
in_root apt-get install -y -qq sudo git ca-certificates >"$logs/root-setup.log" 2>&1 ||
    { tail -n 20 "$logs/root-setup.log" >&2; exit 1; }
# The machine's own way out, as on any machine of its network: the
# certificates it trusts beyond Debian's (a proxy's) and npm's settings.
if ls /usr/local/share/ca-certificates/*.crt >/dev/null 2>&1; then
    cp /usr/local/share/ca-certificates/*.crt "$fresh_root/usr/local/share/ca-certificates/"
    in_root update-ca-certificates >/dev/null
fi
[ ! -f /etc/npmrc ] || cp /etc/npmrc "$fresh_root/etc/npmrc"
in_root useradd --create-home --shell /bin/bash --groups sudo player
echo 'player ALL=(ALL:ALL) NOPASSWD: ALL' >"$fresh_root/etc/sudoers.d/player"
chmod 440 "$fresh_root/etc/sudoers.d/player"
install -m 644 "$fresh_work/kavalorium.bundle" "$fresh_root/tmp/kavalorium.bundle"

as_user() {
    in_machine runuser -u player -- env HOME=/home/player USER=player LOGNAME=player \
        sh -c 'cd "$HOME" && "$@"' sh "$@"
}
as_root() { in_machine sh -c 'cd "$HOME" && "$@"' sh "$@"; }
# Holds dpkg's lock as apt does (a write lock through fcntl) for SECONDS.
hold_dpkg_lock() {
    in_root perl -e 'use Fcntl; open(my $f, ">>", "/var/lib/dpkg/lock-frontend") or die;
        my $lock = pack("s s x4 q q i x4", F_WRLCK, 0, 0, 0, 0);
        fcntl($f, F_SETLKW, $lock) or die "lock: $!";
        sleep $ARGV[0]' "$1"
}

declare -A took
step() {  # step WHO WHAT COMMAND...: runs COMMAND in WHO's clone, logs and times it
    local who=$1 what=$2 start status=0
    shift 2
    local log="$logs/$who-${what//[^a-z]/}.log"
    start=$(now)
    "as_$who" sh -c 'cd kavalorium && "$@"' sh "$@" >"$log" 2>&1 || status=$?
    took[$who $what]=$(since "$start")
    if [ "$status" -eq 0 ]; then
        echo "ok    as $who: $what (${took[$who $what]})"
    else
        echo "FAIL  as $who: $what: status $status after ${took[$who $what]}; $log ends:"
        tail -n 30 "$log" | sed 's/^/      | /'
        failures=$((failures + 1))
    fi
}

for who in user root; do
    "as_$who" git -c advice.detachedHead=false clone -q /tmp/kavalorium.bundle kavalorium
    if [ "$who" = user ]; then
        hold_dpkg_lock 20 &
        holder=$!
        sleep 1
    fi
    step "$who" ./test ./test
    [ "$who" = user ] && wait "$holder"
    step "$who" './play --help' ./play --help
    step "$who" './web --build' ./web --build
    check "as $who: ./play --help printed the usage" grep -q '^Usage: kavalorium ' "$logs/$who-playhelp.log"
    check "as $who: ./web --build made the page" \
        test -s "$fresh_root$(as_$who sh -c 'echo $HOME')/kavalorium/build/web/site/kavalorium.wasm"
done
check "the user's install waited for the held lock, saying so" \
    grep -q 'waiting for it to finish' "$logs/user-test.log"

echo
echo "HEAD:           $head"
echo "Fresh root:     $fresh_root_made"
echo "As the user:    ./test ${took[user ./test]}, ./play --help ${took[user ./play --help]}," \
    "./web --build ${took[user ./web --build]} (the first run installs the packages)"
echo "As root:        ./test ${took[root ./test]}, ./play --help ${took[root ./play --help]}," \
    "./web --build ${took[root ./web --build]}"
echo "Packages:       $(in_root dpkg-query -W -f='${Package}\n' | wc -l) in the root at the end"
echo "Whole run:      $(since "$started"); the logs are in $logs"
if [ "$failures" -eq 0 ]; then
    echo "All checks passed."
else
    echo "$failures check(s) FAILED."
    exit 1
fi
