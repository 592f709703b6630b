#!/usr/bin/env bash
# script/setup run by a user who is not root and has no sudo, with a package missing: one line
# that names the command to run as root (without recommendations, without a question), the
# script the user ran, and that it is to be run again; status 1, and nothing installed. Run as
# root, which becomes nobody for it; skipped otherwise, and where sudo is installed (nobody
# would ask it) or nobody cannot read the checkout.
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
"${as_nobody[@]}" test -r "$repo/script/setup" || { echo "skipped: nobody cannot read $repo"; exit 77; }
missing=quellmark-dice-no-such-package
failed=0
# name  directory  command as typed  the name it must give
while IFS='|' read -r name directory typed expected; do
    out=$(cd "$directory" && "${as_nobody[@]}" $typed "$missing" 2>&1)
    status=$?
    want="$expected: needs packages that only root can install; as root, run: apt-get update && apt-get install -y --no-install-recommends $missing; then run $expected again"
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
ROWS
exit "$failed"
