#!/usr/bin/env bash
# Runs a test of the web page with node when all it needs is there:
#     web_e2e.sh SOURCE_DIR SITE TEST.mjs [BROWSER]
# (BROWSER the program the test drives, chromium unless named), in the
# private desktop without_survivors --folder gives it (HOME, XDG folders,
# TMPDIR, where the browser's profile goes, the test font, a bus of its own)
# and otherwise reports it skipped (status 77, CTest's SKIP_RETURN_CODE),
# saying what is missing.
set -euo pipefail
source_dir=$1 site=$2 test=$3 browser=${4:-chromium}
skip() {
    echo "skipped: $*"
    exit 77
}
command -v node >/dev/null || skip "node is not installed"
command -v "$browser" >/dev/null || skip "$browser is not installed"
[ -f "$site/index.html" ] ||
    skip "no built page in $site (./web --build makes build/web/site; KAV_WEB_BUILD names the build)"
(cd "$source_dir" && node --input-type=module -e "await import('puppeteer-core')" 2>/dev/null) ||
    skip "the npm tools of the tests are not installed (npm ci in $source_dir)"
exec node "$test"
