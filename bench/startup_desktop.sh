#!/usr/bin/env bash
# Start-up against the bare Qt window (bench_startup) in a desktop session of its own: GNOME
# Shell's, where the program and the bare window run on its Xwayland as a launcher leaves them,
# or KWin's on X11. The session is started and stopped here, in namespaces of its own
# (tests/support/desktop_session.sh).
#
#   startup_desktop.sh KIND BENCH_STARTUP PROGRAM BARE_WINDOW [RUNS]     KIND: gnome, kwin-x11
set -euo pipefail
kind=$1
bench_startup=$(realpath "$2")
program=$(realpath "$3")
bare=$(realpath "$4")
runs=${5:-41}

support=$(cd "$(dirname "$0")/../tests/support" && pwd)
source "$support/prelude.sh"
source "$support/desktop_session.sh"
desktop_isolate "$0" "$@"
make_work
fail_prefix="startup, $kind"
desktop_session_start "$kind" || fail "the $kind session did not start"
[[ $(desktop_platform) == x11 ]] || fail "no X11 in the $kind session"
# Qt alone takes Wayland where both are there, the program X11: the bare window is measured on
# the platform the program chooses.
export QT_QPA_PLATFORM=xcb
"$bench_startup" --name "startup, $kind" --desktop "$program" "$bare" "$runs"
