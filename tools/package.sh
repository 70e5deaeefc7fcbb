#!/usr/bin/env bash
# Builds the Debian package and checks it with lintian:
#
#     tools/package.sh
#
# Writes build/package/kavalorium_VERSION_ARCH.deb, prints lintian's
# findings and fails on any error among them. Install the package with
# `sudo apt install ./build/package/kavalorium_*.deb`.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/setup.sh
kav_install_packages "${kav_build_packages[@]}" "${kav_package_packages[@]}" lintian
kav_build_package
package=$(ls build/package/kavalorium_*.deb)
echo "$package"
# lintian warns that it runs as root (CI does); its findings are the rest.
lintian --fail-on error --display-info "$package" 2> >(grep -v 'running with root privileges' >&2)
