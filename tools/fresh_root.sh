# A fresh minimal Debian 12 root for the scripts that try the project on a
# new machine (tools/try_package.sh, tools/try_fresh.sh). Sourced, not run;
# needs root (debootstrap, chroot, mounts) and the Debian mirror.
#
#     fresh_root_make CACHE    makes $fresh_root (CACHE: a folder that keeps
#                              the debootstrapped root as a tarball, or '')
#     in_root COMMAND...       runs a command in it as root, with a clean
#                              environment
#     check WHAT COMMAND...    runs a command, says ok or FAIL, counts failures
#
# The root lives in $fresh_work, a new folder under /tmp, which is unmounted
# and removed when the script exits however it ends.

fresh_mirror=http://deb.debian.org/debian
fresh_work=$(mktemp -d /tmp/kav-fresh.XXXXXX)
fresh_root=$fresh_work/root
fresh_mounts=(proc sys dev dev/pts)
failures=0

fresh_mounted_under_root() { findmnt -rn -o TARGET | grep "^$fresh_root/" | sort -r; }
fresh_cleanup() {  # unmounts whatever is mounted in the root (deepest first), then removes it
    local m
    for m in $(fresh_mounted_under_root); do umount "$m" || umount -l "$m" || true; done
    if [ -n "$(fresh_mounted_under_root)" ]; then
        echo "still mounted under $fresh_root; left $fresh_work in place" >&2
    else
        rm -rf --one-file-system "$fresh_work"
    fi
}
trap fresh_cleanup EXIT
trap 'exit 130' INT TERM HUP

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f s", b - a }'; }

in_root() {
    chroot "$fresh_root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
        DEBIAN_FRONTEND=noninteractive "$@"
}

# Runs a command in the root as on a machine of its own: in a mount
# namespace whose root the fresh root is (pivot_root, not chroot), so that
# what the kernel refuses inside a chroot, a browser's user-namespace
# sandbox for one, works as on any machine. The environment is clean.
in_machine() {
    unshare --mount --fork sh -ec '
        root=$1
        shift
        mount --make-rprivate /
        mount --rbind "$root" "$root"
        cd "$root"
        mkdir -p .old-root
        pivot_root . .old-root
        umount -l /.old-root
        rmdir /.old-root
        exec /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"
    ' in_machine "$fresh_root" "$@"
}

check() {  # check DESCRIPTION COMMAND...: runs the command, reports, counts failures
    local what=$1
    shift
    if "$@" >"$fresh_work/out" 2>&1; then
        echo "ok    $what"
    else
        echo "FAIL  $what"
        sed 's/^/      | /' "$fresh_work/out" | tail -n 20
        failures=$((failures + 1))
    fi
}

# Makes the root: minbase with the suites a Debian 12 install has, the
# machine's name server, and /proc, /sys and /dev mounted. Sets
# fresh_root_made to how it was made and how long it took.
fresh_root_make() {
    local cache=$1 start
    start=$(now)
    mkdir "$fresh_root"
    if [ -n "$cache" ] && [ -f "$cache/bookworm-minbase.tar" ]; then
        tar -C "$fresh_root" --numeric-owner -xpf "$cache/bookworm-minbase.tar"
        fresh_root_made="unpacked from $cache/bookworm-minbase.tar"
    else
        debootstrap --variant=minbase bookworm "$fresh_root" "$fresh_mirror" \
            >"$fresh_work/debootstrap.log" 2>&1 ||
            { tail -n 20 "$fresh_work/debootstrap.log" >&2; return 1; }
        cat >"$fresh_root/etc/apt/sources.list" <<EOF
deb $fresh_mirror bookworm main
deb $fresh_mirror bookworm-updates main
deb ${fresh_mirror%/debian}/debian-security bookworm-security main
EOF
        in_root apt-get clean
        if [ -n "$cache" ]; then
            tar -C "$fresh_root" --numeric-owner -cf "$cache/bookworm-minbase.tar.new" .
            mv "$cache/bookworm-minbase.tar.new" "$cache/bookworm-minbase.tar"
        fi
        fresh_root_made="made by debootstrap"
    fi
    fresh_root_made="$fresh_root_made in $(since "$start")"
    cp /etc/resolv.conf "$fresh_root/etc/resolv.conf"
    local m
    for m in "${fresh_mounts[@]}"; do mount --bind "/$m" "$fresh_root/$m"; done
}
