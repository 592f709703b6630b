#!/usr/bin/env bash
# A display that is named but cannot be reached: one line that names it, and status 1.
#
#   unreachable_display.sh PROGRAM
set -euo pipefail
program=$1
source "$(dirname "$0")/support/prelude.sh"
make_work
runtime=$work/runtime
mkdir -m 700 "$runtime"

failed=0
# name  the line must contain  environment
while IFS='|' read -r name expected environment; do
    status=0
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$runtime" \
        $environment "$program" 2>&1) || status=$?
    lines=$(printf '%s\n' "$out" | wc -l)
    if ((status != 1)) || ((lines != 1)) || [[ "$out" != *"$expected"* ]]; then
        echo "FAIL: $name: status $status, $lines lines:"
        printf '%s\n' "$out" | head -20
        failed=1
    else
        echo "ok: $name: $out"
    fi
done <<'ROWS'
no X server on the display|":65531"|DISPLAY=:65531
no X server, platform chosen|":65531"|DISPLAY=:65531 QT_QPA_PLATFORM=xcb
no compositor on the socket|"no-such-compositor"|WAYLAND_DISPLAY=no-such-compositor
no compositor, platform chosen|"no-such-compositor"|WAYLAND_DISPLAY=no-such-compositor QT_QPA_PLATFORM=wayland
both set: X11 is taken, as under XWayland|":65531"|DISPLAY=:65531 WAYLAND_DISPLAY=no-such-compositor
neither set|no display|
ROWS
exit "$failed"
