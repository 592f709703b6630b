#!/usr/bin/env bash
# script/setup run by a user who is not root and has no sudo, with a package missing: one line
# that names the commands to run as root (without recommendations, without a question), the
# script the user ran, and that it is to be run again; status 1, and nothing installed. Run as
# root, which becomes nobody for it; skipped otherwise, and where sudo is installed (nobody
# would ask it). Where nobody cannot read the checkout (one under /root), it runs a copy of what
# it needs of it, laid out as in the checkout, in a folder nobody can read. The checkout's own
# debian/control is met on
# a machine that has built the program; a copy of script/setup beside a debian/control that names
# packages no machine has shows that building's and running's are read from that file.
#
#   setup_message.sh
#   setup_message.sh --through PACKAGE     (as one of the checkout's scripts that calls it)
set -uo pipefail
if [[ ${1:-} == --through ]]; then
    "$(dirname "$0")/../script/setup" "$2"
    exit
fi
repo=$(cd "$(dirname "$0")/.." && pwd)
((EUID == 0)) || { echo "skipped: not root"; exit 77; }
command -v sudo >/dev/null && { echo "skipped: sudo is installed"; exit 77; }
as_nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
copy=""
trap 'rm -rf ${copy:+"$copy"} ${scratch:+"$scratch"}' EXIT
if ! "${as_nobody[@]}" test -r "$repo/script/setup"; then
    copy=$(mktemp -d /tmp/quellmark-dice-setup-message.XXXXXX) || exit 1
    mkdir "$copy/script" "$copy/tests" "$copy/debian"
    cp -p "$repo/script/setup" "$copy/script/"
    cp -p "$repo/tests/setup_message.sh" "$copy/tests/"
    cp -p "$repo/debian/control" "$copy/debian/"
    chmod -R go+rX "$copy"
    echo "nobody cannot read $repo: the test runs a copy of what it needs of it in $copy"
    repo=$copy
fi
missing=quellmark-dice-no-such-package
install="apt-get install -y --no-install-recommends $missing"

# A checkout whose debian/control nothing meets: a build dependency and a run dependency of its
# own, beside the substitutions and a relation that every machine meets. It is made in /tmp, not
# in TMPDIR, whose run folder only root may enter, and removed at the end.
scratch=$(mktemp -d /tmp/quellmark-dice-setup-message.XXXXXX) || exit 1
mkdir "$scratch/script" "$scratch/debian"
cp "$repo/script/setup" "$scratch/script/"
cat >"$scratch/debian/control" <<'CONTROL'
Source: quellmark-dice
Build-Depends: bash,
               quellmark-dice-no-such-build-dependency (>= 1),

Package: quellmark-dice
Architecture: any
Depends: ${misc:Depends},
         ${shlibs:Depends},
         quellmark-dice-no-such-run-dependency (>= 2), bash,
CONTROL
chmod -R go+rX "$scratch"
scratch_steps="apt-get build-dep -y --no-install-recommends $scratch && apt-get satisfy -y --no-install-recommends 'quellmark-dice-no-such-run-dependency (>= 2), bash'"

failed=0
# name  directory  command as typed  the name it must give  the commands before the install
while IFS='|' read -r name directory typed expected steps; do
    out=$(cd "$directory" && "${as_nobody[@]}" $typed "$missing" 2>&1)
    status=$?
    want="$expected: needs packages that only root can install; as root, run: apt-get update && ${steps:+$steps && }$install; then run $expected again"
    if ((status != 1)) || [[ $out != "$want" ]]; then
        echo "FAIL: $name: status $status:"
        printf '%s\n' "$out"
        echo "expected: $want"
        failed=1
    else
        echo "ok: $name"
    fi
done <<ROWS
from the checkout|$repo|script/setup|script/setup
from elsewhere, by its path|/|$repo/script/setup|$repo/script/setup
through bash|$repo/script|bash ./setup|./setup
called by a script of the checkout|$repo|tests/setup_message.sh --through|tests/setup_message.sh
what building and running need, from debian/control|$scratch|script/setup|script/setup|$scratch_steps
ROWS
exit "$failed"
