#!/usr/bin/env bash
# The set-up's package installs wait for a package manager that holds apt's
# lock, saying so once, and give up after their limit; any other failure of
# apt-get is passed on at once. apt-get, dpkg-query and sudo are stand-ins
# on PATH that play out each case.
set -euo pipefail
source_dir=${1:?the source folder}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
# dpkg-query: nothing is installed. sudo: runs its command. apt-get: fails
# as a held lock makes it fail while $work/locked-runs counts down, then
# does what $work/then says.
cat >"$work/bin/dpkg-query" <<'STUB'
#!/bin/sh
exit 1
STUB
cat >"$work/bin/sudo" <<'STUB'
#!/bin/sh
exec "$@"
STUB
cat >"$work/bin/apt-get" <<STUB
#!/bin/sh
echo "apt-get \$*" >>"$work/calls"
left=\$(cat "$work/locked-runs")
if [ "\$left" -gt 0 ]; then
    echo \$((left - 1)) >"$work/locked-runs"
    echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" >&2
    echo "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?" >&2
    exit 100
fi
case \$1-\$(cat "$work/then") in
    install-fail) echo "E: Unable to locate package no-such-package" >&2; exit 100 ;;
    *) exit 0 ;;
esac
STUB
chmod +x "$work/bin/"*
failures=0
expect() {  # expect WHAT CONDITION...
    local what=$1
    shift
    if "$@"; then echo "ok    $what"; else echo "FAIL  $what"; failures=$((failures + 1)); fi
}
install() {  # install LOCKED-RUNS THEN LIMIT: runs kav_install_packages, sets status and err
    echo "$1" >"$work/locked-runs"
    echo "$2" >"$work/then"
    : >"$work/calls"
    status=0
    (PATH=$work/bin:$PATH KAV_APT_LOCK_WAIT=$3 KAV_APT_LOCK_POLL=0.1 &&
        cd "$source_dir" && . tools/setup.sh && kav_install_packages some-package) \
        2>"$work/err" || status=$?
    err=$(cat "$work/err")
}

install 3 succeed 60
expect "waits out a held lock and installs: status 0" test "$status" -eq 0
expect "says once that it waits, naming the holder" eval \
    '[ "$(grep -c "waiting for it to finish" <<<"$err")" -eq 1 ] && grep -q "held by process 4242 (apt-get)" <<<"$err"'
expect "tries the update again, then installs once" eval \
    '[ "$(grep -c update "$work/calls")" -eq 4 ] && [ "$(grep -c install "$work/calls")" -eq 1 ]'

install 1000 succeed 0
expect "gives up after its limit: a failure, apt's message and why" eval \
    '[ "$status" -ne 0 ] && grep -q "Could not get lock" <<<"$err" && grep -q "Gave up waiting" <<<"$err"'

install 0 fail 60
expect "passes any other failure on at once, without a word of a lock" eval \
    '[ "$status" -ne 0 ] && [ "$(grep -c . "$work/calls")" -eq 2 ] && grep -q no-such-package <<<"$err" &&
     ! grep -qi lock <<<"$err"'
[ "$failures" -eq 0 ]
