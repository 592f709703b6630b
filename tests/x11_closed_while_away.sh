#!/usr/bin/env bash
# A window minimised out of sight comes back by being withdrawn and mapped anew, once the window
# manager has let go of it. Asked to end in that moment, the program still ends, with status 0.
# The window manager here is the test's own, on an X server of its own: it names itself on the
# root window, takes the window off the screen as a minimise does (unmapped, WM_STATE Iconic)
# and then never lets go, which holds that moment open.
#
#   x11_closed_while_away.sh PROGRAM WM_STATE_TOOL     (the tool: tests/support/wm_state.cpp)
set -euo pipefail
program=$1
wm_state=$2

here=$(cd "$(dirname "$0")" && pwd)
source "$here/support/prelude.sh"
need_tools Xvfb xdotool xprop xwininfo
source "$here/support/x_session.sh"

make_program_work
x_session_start "" || fail "the X session did not start"
root=$(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')
xprop -root -f _NET_SUPPORTING_WM_CHECK 32x -set _NET_SUPPORTING_WM_CHECK "$root"

mkdir "$work/cwd"
(cd "$work/cwd" && SDL_AUDIODRIVER=dummy exec "$program") >"$work/stdout" 2>"$work/stderr" &
app=$!
window=$(find_window '^Quellmark Dice Rolling System') || fail "the window did not appear"

# As a window manager minimises it: off the screen, then iconic.
minimise() {
    "$wm_state" "$window" 1
    xdotool windowunmap --sync "$window"
    "$wm_state" "$window" 3
}
mapped() { local info; info=$(xwininfo -id "$window") && grep -q "Map State: IsViewable" <<<"$info"; }
wait_until 10 mapped || fail "the window was not mapped"

# Left alone, it waits for the window manager, and comes back a moment later all the same.
minimise
sleep 0.3
! mapped || fail "the window was mapped again while the window manager still held it"
wait_until 10 mapped || fail "the window did not come back after the window manager kept it"

# Asked to end in that moment.
minimise
sleep 0.3
! mapped || fail "the window was mapped again while the window manager still held it"
end_by_signal TERM
echo "PASS: closed while away"
