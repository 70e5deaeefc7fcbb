#!/usr/bin/env bash
# Tries the Debian package on a fresh Debian 12 machine: makes a minimal
# bookworm root with debootstrap, installs the package there with apt (which
# pulls in what its Depends name), runs both programs, checks the installed
# files, then purges the package and checks that nothing of it is left:
#
#     sudo tools/try_package.sh [--cache DIR] [PACKAGE.deb]
#
# PACKAGE.deb defaults to build/package/kavalorium_*.deb, built when missing.
# With --cache DIR (e.g. build/fresh-root) the new root is kept as a tarball
# in DIR and unpacked again next time, so reruns skip debootstrap (remove
# DIR to make the root afresh). The programs are in /usr/games, which only
# users' PATH has, not root's; the checks use full paths. Needs
# root (debootstrap, chroot, mounts) and the Debian mirror. Exits 1 when a
# check fails, 2 when used wrongly.
set -euo pipefail

usage="usage: $0 [--cache DIR] [PACKAGE.deb]"
cache='' deb=''
while [ $# -gt 0 ]; do
    case $1 in
        --cache) [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }; cache=$2; shift 2 ;;
        -h|--help) echo "$usage"; exit 0 ;;
        -*) echo "$usage" >&2; exit 2 ;;
        *) [ -z "$deb" ] || { echo "$usage" >&2; exit 2; }; deb=$1; shift ;;
    esac
done
if [ "$(id -u)" -ne 0 ]; then
    echo "$0 must run as root (it uses debootstrap, chroot and mounts): sudo $0 $*" >&2
    exit 2
fi
[ -z "$deb" ] || deb=$(realpath "$deb")
[ -z "$cache" ] || { mkdir -p "$cache" && cache=$(realpath "$cache"); }
cd "$(dirname "$0")/.."
. tools/setup.sh

if [ -z "$deb" ]; then
    if ! ls build/package/kavalorium_*.deb >/dev/null 2>&1; then
        kav_install_packages "${kav_build_packages[@]}" "${kav_package_packages[@]}"
        kav_build_package
    fi
    deb=$(realpath build/package/kavalorium_*.deb)
fi
[ -f "$deb" ] || { echo "no such package: $deb" >&2; exit 2; }
kav_install_packages debootstrap

. tools/fresh_root.sh
work=$fresh_work
root=$fresh_root
packages() { in_root dpkg-query -W -f='${Package}\n' | sort; }

fresh_root_make "$cache"
made=$fresh_root_made
in_root apt-get update -qq
before=$(packages)
root_before=$(du -smx "$root" | cut -f1)
name=$(basename "$deb")
install -m 644 "$deb" "$root/tmp/$name"

# Install.
start=$(now)
if ! in_root sh -c "cd /tmp && apt-get install -y ./$name" >"$work/install.log" 2>&1; then
    tail -n 30 "$work/install.log"
    echo "FAIL  apt-get install ./$name"
    exit 1
fi
installed_in=$(since "$start")
echo "ok    apt-get install ./$name"
pulled=$(comm -13 <(echo "$before") <(packages) | grep -vx kavalorium || true)
listed=$(in_root dpkg -L kavalorium | grep -vx '/\.')  # '/.' heads the list of packages dpkg-deb built
root_after=$(du -smx "$root" | cut -f1)

# Run.
games=/usr/games
check "kavalorium --version" in_root $games/kavalorium --version
check "kavalorium-term --version" in_root $games/kavalorium-term --version
check "kavalorium-term --help" in_root $games/kavalorium-term --help
check "a user's login PATH finds kavalorium" \
    chroot --userspec=nobody:nogroup "$root" env -i HOME=/nonexistent sh -lc 'command -v kavalorium'
in_pty() {  # in_pty PROGRAM: runs it 3 s in an 80x25 pseudo-terminal, wants the title's prompt
    # --foreground keeps the game in the terminal's foreground process group;
    # in a group of its own it would stop (SIGTTOU) at its first terminal setting.
    local status=0
    in_root SDL_AUDIODRIVER=dummy TERM=xterm script -qec \
        "stty rows 25 cols 80; timeout --foreground -k 2 3 $1" /dev/null </dev/null >"$work/pty" 2>&1 ||
        status=$?
    if [ "$status" -ne 124 ] ||
        ! sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$work/pty" | grep -aq 'Premi un tasto per iniziare'; then
        echo "status $status (124: still running at 3 s and ended on SIGTERM); its output ends:"
        tail -c 500 "$work/pty" | cat -v
        return 1
    fi
}
check "kavalorium-term shows the title in a terminal" in_pty $games/kavalorium-term
check "kavalorium without a display plays in the terminal" in_pty $games/kavalorium
no_missing_library() { in_root ldd "$1" && ! in_root ldd "$1" | grep -q 'not found'; }
check "ldd finds every library of kavalorium" no_missing_library $games/kavalorium
check "ldd finds every library of kavalorium-term" no_missing_library $games/kavalorium-term
all_present() { local p; for p in $listed; do [ -e "$root$p" ] || { echo "missing $p"; return 1; }; done; }
check "every file dpkg -L lists is there" all_present
for f in applications/org.kavalorium.Kavalorium.desktop \
    applications/org.kavalorium.Kavalorium.Terminal.desktop \
    metainfo/org.kavalorium.Kavalorium.metainfo.xml; do
    check "/usr/share/$f" test -s "$root/usr/share/$f"
done
manual() {
    if in_root sh -c 'command -v man' >/dev/null; then
        in_root man -l "/usr/share/man/man6/$1.6.gz" | grep -q .
    else
        zcat "$root/usr/share/man/man6/$1.6.gz" | grep -q '^\.TH'
    fi
}
check "manual page kavalorium(6)" manual kavalorium
check "manual page kavalorium-term(6)" manual kavalorium-term

# Remove.
start=$(now)
check "apt-get purge -y kavalorium" in_root apt-get purge -y kavalorium
check "apt-get autoremove --purge -y" in_root apt-get autoremove --purge -y
purged_in=$(since "$start")
none_left() {
    local p left=0
    for p in $listed; do
        if [ -d "$root$p" ] && [ ! -L "$root$p" ]; then
            in_root dpkg-query -S "$p" >/dev/null 2>&1 || { echo "left: $p/"; left=1; }
        elif [ -e "$root$p" ] || [ -L "$root$p" ]; then
            echo "left: $p"
            left=1
        fi
    done
    return $left
}
check "no file of the package is left" none_left
unknown_to_dpkg() {
    ! in_root dpkg-query -s kavalorium && ! ls "$root"/var/lib/dpkg/info/kavalorium.*
}
check "dpkg no longer knows kavalorium" unknown_to_dpkg
check "the dependencies are removed again" diff <(echo "$before") <(packages)

echo
echo "Package:        $name ($(du -k "$deb" | cut -f1) KiB)"
echo "Fresh root:     $made, $root_before MB"
echo "Install:        $installed_in; root grew by $((root_after - root_before)) MB;" \
    "kavalorium itself $(dpkg-deb -f "$deb" Installed-Size) KiB in $(echo "$listed" | grep -c .) paths"
echo "Pulled in:      $(echo "$pulled" | grep -c .) packages: $(echo "$pulled" | tr '\n' ' ')"
echo "Purge:          $purged_in"
if [ "$failures" -eq 0 ]; then
    echo "All checks passed."
else
    echo "$failures check(s) FAILED."
    exit 1
fi
