#!/usr/bin/env bash
# Makes the release tarball of the sources: every file git tracks at HEAD,
# and nothing else, under kavalorium-VERSION/, as
#
#     tools/release.sh [--check]        writes build/kavalorium-VERSION.tar.xz
#
# The files carry the last commit's time, so the same commit gives the same
# bytes. With --check the tarball is then unpacked in a new folder, built as
# a distribution builds it (CMAKE_BUILD_TYPE=None, its own flags from
# dpkg-buildflags, BUILD_TESTING=ON) and its tests run there with plain
# ctest as a distribution's check runs them: as an unprivileged user (run as
# root, the script hands the folder to "nobody") and without a network (a
# namespace of its own, where unshare may make one); the folder is removed
# afterwards; KAV_JOBS (the number of processors) says how many jobs the
# build and the tests run at once. Exits 1 when something fails, 2 when used
# wrongly.
set -euo pipefail
cd "$(dirname "$0")/.."
check=no
case ${1:-} in
    '') ;;
    --check) check=yes ;;
    -h|--help) echo "usage: $0 [--check]"; exit 0 ;;
    *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac
version=$(sed -n 's/^project(kavalorium .*VERSION \([0-9.]*\)).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "$0: no version in CMakeLists.txt" >&2; exit 1; }
name=kavalorium-$version
mkdir -p build
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
    echo "$0: note: changes not committed are not in the tarball (it holds HEAD)" >&2
fi
git archive --format=tar --prefix="$name/" HEAD | xz -9 -T1 >"build/$name.tar.xz.new"
mv "build/$name.tar.xz.new" "build/$name.tar.xz"
echo "build/$name.tar.xz: $(git ls-files | wc -l) files, $(du -k "build/$name.tar.xz" | cut -f1) KiB," \
    "sha256 $(sha256sum "build/$name.tar.xz" | cut -d' ' -f1)"
[ "$check" = yes ] || exit 0

work=$(mktemp -d /tmp/kav-release.XXXXXX)
trap 'rm -rf "$work"' EXIT
tar -C "$work" -xJf "build/$name.tar.xz"
cd "$work/$name"
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
cmake -S . -B obj -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=ON -DCMAKE_CXX_FLAGS="$CPPFLAGS $CXXFLAGS" \
    -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" >/dev/null
jobs=${KAV_JOBS:-$(nproc)}
cmake --build obj -j "$jobs" >/dev/null
cd obj
as=()
if [ "$(id -u)" -eq 0 ]; then
    chown -R nobody:nogroup "$work"
    # The namespace's loopback up, where the page's tests serve it.
    as=(unshare -n sh -c 'ip link set lo up 2>/dev/null; exec "$@"' sh
        setpriv --reuid=nobody --regid=nogroup --clear-groups --reset-env --)
    how="as nobody, without a network"
elif unshare --map-current-user -n true 2>/dev/null; then
    as=(unshare --map-current-user -n)
    how="as $(id -un), without a network"
else
    how="as $(id -un), with the network (no namespace of its own could be made)"
fi
start=$SECONDS
"${as[@]}" env PATH="$PATH" ctest -j "$jobs" --output-on-failure
echo "$name: unpacked, built and tested on its own ($how) in $((SECONDS - start)) s"
