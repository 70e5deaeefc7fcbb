#!/usr/bin/env bash
# Makes the release tarball of the sources: every file git tracks at HEAD,
# and nothing else, under kavalorium-VERSION/, as
#
#     tools/release.sh [--check]        writes build/kavalorium-VERSION.tar.xz
#
# The files carry the last commit's time, so the same commit gives the same
# bytes. With --check the tarball is then unpacked in a new folder, built as
# a distribution builds it (CMAKE_BUILD_TYPE=None, its own flags from
# dpkg-buildflags) and its tests run there with ctest; the folder is
# removed afterwards. Exits 1 when something fails, 2 when used wrongly.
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
cmake -S . -B obj -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS="$CPPFLAGS $CXXFLAGS" \
    -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" >/dev/null
cmake --build obj -j "$(nproc)" >/dev/null
cd obj
ctest -j "$(nproc)" --output-on-failure
echo "$name: unpacked, built and tested on its own"
