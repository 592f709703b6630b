#!/usr/bin/env bash
# Runs a command on an X server of its own (Xvfb, no window manager); exits 77 when Xvfb is
# missing, else with the command's status.
#
#   under_x.sh COMMAND [ARGUMENT...]
set -uo pipefail
if ! command -v Xvfb >/dev/null; then
    echo "skipped: Xvfb is not installed"
    exit 77
fi
source "$(dirname "$0")/x_session.sh"
x_session_start "" 800x600x24 || exit 1
"$@"
