# Shared by ./play and ./test: installs the Debian packages that are missing
# and configures and builds one CMake preset. Sourced, not run.

kav_install_packages() {
    local missing=()
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q '^install ok installed'; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing missing Debian packages: ${missing[*]}" >&2
    if [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null 2>&1; then
        echo "These packages are missing and sudo is not available: ${missing[*]}" >&2
        echo "Install them as root with: apt-get install ${missing[*]}" >&2
        return 1
    fi
    kav_apt_get update -qq || return 1
    kav_apt_get install -y -qq --no-install-recommends "${missing[@]}" || return 1
}

# Runs apt-get with its arguments, through sudo when not root, without
# questions. While another package manager holds apt's or dpkg's lock (an
# unattended upgrade on a fresh desktop, another install) it says so once and
# waits for it, up to KAV_APT_LOCK_WAIT seconds (15 minutes), trying again
# every KAV_APT_LOCK_POLL seconds, instead of failing at once. apt-get takes
# the lock before it changes anything, so trying again is safe.
kav_apt_get() {
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    local limit=${KAV_APT_LOCK_WAIT:-900} poll=${KAV_APT_LOCK_POLL:-5}
    local start=$SECONDS status errors told='' holder
    errors=$(mktemp) || return 1
    while :; do
        status=0
        "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 apt-get "$@" 2>"$errors" ||
            status=$?
        if [ "$status" -eq 0 ] || ! grep -q 'Could not get lock' "$errors"; then
            cat "$errors" >&2
            rm -f "$errors"
            return "$status"
        fi
        if [ $((SECONDS - start)) -ge "$limit" ]; then
            cat "$errors" >&2
            echo "Gave up waiting for the package manager's lock after $((SECONDS - start)) s." >&2
            rm -f "$errors"
            return "$status"
        fi
        if [ -z "$told" ]; then
            holder=$(grep -o 'held by process [0-9]* ([^)]*)' "$errors" | head -n 1)
            echo "Another package manager is at work${holder:+ (the lock is $holder)};" \
                "waiting for it to finish, up to $((limit / 60)) minutes..." >&2
            told=yes
        fi
        sleep "$poll"
    done
}

kav_build_packages=(g++ make cmake pkg-config libsdl2-dev libxcb-sync-dev libgtest-dev libncurses-dev
    zlib1g-dev)
# What the tests need beyond the build: the terminal emulator library, a
# private X server with its key sender, the X client library they read
# the window with; the browsers the web page is tested in; and the real
# terminals the game is played in (the terminal matrix: xterm with its fixed
# fonts, kitty, alacritty and zutty on the software OpenGL renderer,
# rxvt-unicode, st, mlterm, konsole, xfce4-terminal, tmux, GNU screen and
# PuTTY's pterm; foot on sway's headless backend, its pictures by grim),
# every one in the test font, DejaVu Sans Mono, which fontconfig's fc-list
# finds for the tests; and the terminfo entries beyond the base ones
# (xterm-direct, tmux-direct).
kav_test_packages=(libvterm-dev xvfb xauth xdotool libxcb1-dev chromium firefox-esr xterm
    xfonts-base kitty libgl1-mesa-dri rxvt-unicode stterm mlterm alacritty konsole xfce4-terminal
    zutty tmux screen pterm fonts-dejavu-core fontconfig foot sway grim ncurses-term)
# The private session bus each X server of the tests comes with; node and npm
# for the web page's test: npm from Debian unless there is an npm already
# (Node's own packages carry one, and Debian's would conflict with them).
kav_test_packages+=(dbus-daemon nodejs)
command -v npm >/dev/null 2>&1 || kav_test_packages+=(npm)
# What the Debian package is built with (dpkg-shlibdeps reads its
# dependencies off the programs' shared libraries, through file) and what
# the tests check the installed files and the package with.
kav_package_packages=(dpkg-dev file)
kav_package_test_packages=(desktop-file-utils appstream appstream-util man-db mandoc lintian)
# The second compiler the tests are built with (the clang preset), with its
# sanitizer runtime, and the formatter the sources are checked with.
kav_clang_packages=(clang-14 libclang-rt-14-dev)
kav_format_packages=(clang-format-14)

# The option every configuration takes: with KAV_WARNINGS_AS_ERRORS set (CI
# sets it) every warning fails the build; users' builds only warn.
kav_warning_option() {
    if [ -n "${KAV_WARNINGS_AS_ERRORS:-}" ]; then
        echo -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
    fi
}

# Configures and builds one preset.
kav_build() {
    local preset=$1
    cmake --preset "$preset" $(kav_warning_option) >/dev/null || return 1
    cmake --build --preset "$preset" -j "$(nproc)" || return 1
}

# The browser build: Debian's emscripten (with its clang, binaryen and node
# modules) and Python for the quick-try server.
kav_web_packages=(emscripten cmake make python3)

# Builds the web page into build/web/site (index.html, kavalorium.js,
# kavalorium.wasm); quick when nothing changed.
kav_build_web() {
    emcmake cmake -S . -B build/web -DCMAKE_BUILD_TYPE=Release $(kav_warning_option) >/dev/null ||
        return 1
    cmake --build build/web -j "$(nproc)" || return 1
}

# The npm tools of the tests (package.json, package-lock.json) in
# node_modules/, installed again only when the lock file changed.
kav_npm_tools() {
    if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
        echo "Installing the npm tools of the tests" >&2
        npm ci --no-audit --no-fund --loglevel=error >&2 || return 1
    fi
}

# The source tree this file belongs to.
kav_source=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# The time the sources were last changed, in seconds since 1970, for files
# that carry a time (SOURCE_DATE_EPOCH, as Debian's reproducible builds
# read it): the last commit's in a git checkout, else the date of the
# change log's last entry, which a release tarball carries.
kav_source_date_epoch() {
    if [ "$(git -C "$kav_source" rev-parse --show-toplevel 2>/dev/null)" = "$kav_source" ]; then
        git -C "$kav_source" log -1 --format=%ct
    else
        date -d "$(sed -n 's/^ -- .*>  //p' "$kav_source/packaging/changelog" | head -n 1)" +%s
    fi
}

# Builds the Debian package into DIR (default build/package), as
# kavalorium_VERSION_ARCH.deb, as a distribution builds a game: with the
# distribution's own flags (dpkg-buildflags, with every hardening option:
# -O2, or -O0 with DEB_BUILD_OPTIONS=noopt; CMAKE_BUILD_TYPE=None adds none
# of its own), in /usr/games, stripped, every time in the files set to the
# last change of the sources, so that the same sources give the same bytes.
# Quick when nothing changed. Two test suites may build it at once (gcc's
# and clang's): they take turns, and the finished package is moved into
# place whole, so whoever reads it never sees half a file.
kav_build_package() {
    local dir=${1:-build/package}
    mkdir -p "$dir" && dir=$(cd "$dir" && pwd) || return 1
    (
        flock 9 || exit 1
        cd "$kav_source" || exit 1
        local flags
        flags=$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh) || exit 1
        eval "$flags"
        SOURCE_DATE_EPOCH=$(kav_source_date_epoch) || exit 1
        export SOURCE_DATE_EPOCH
        cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF \
            -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games \
            -DCMAKE_CXX_FLAGS="$CPPFLAGS $CXXFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" \
            $(kav_warning_option) >/dev/null || exit 1
        cmake --build "$dir" -j "$(nproc)" || exit 1
        cd "$dir" || exit 1
        cpack -G DEB -B cpack >/dev/null || exit 1
        mv -f cpack/kavalorium_*.deb . || exit 1
    ) 9>"$dir.lock"
}

# What the package test runs: builds the package into DIR when the tools it
# takes are installed, else says which are missing and exits with 77, which
# CTest reports as skipped.
kav_build_package_if_possible() {
    local tool missing=()
    for tool in dpkg-buildflags dpkg-shlibdeps file cpack; do
        command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "skipped: the package's tools are not installed: ${missing[*]} (dpkg-dev, file, cmake)"
        exit 77
    fi
    kav_build_package "$1"
}
