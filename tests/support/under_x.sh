#!/usr/bin/env bash
# Runs a command on an X server of its own (Xvfb, no window manager); exits 77 when Xvfb is
# missing, else with the command's status. The screen is 800 x 600 unless DICE_X_SCREEN says
# otherwise (WIDTHxHEIGHTxDEPTH).
#
#   under_x.sh COMMAND [ARGUMENT...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/prelude.sh"
need_tools Xvfb
source "$here/x_session.sh"
x_session_start "" "${DICE_X_SCREEN:-800x600x24}" || exit 1
"$@"
