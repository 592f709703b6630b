#!/usr/bin/env bash
# The program started at the very moment its window manager starts, as a session's autostart
# entry starts it: openbox 3.6 loses a window mapped between taking the screen (it announces
# itself with _NET_SUPPORTING_WM_CHECK) and finishing its own start-up, until another event
# wakes it. The stretch is held open here: openbox is stopped as soon as it announces itself,
# the program asks for its map meanwhile, and openbox goes on. The window must still be framed
# and shown, and the program end normally.
#
#   window_manager_starting.sh PROGRAM
set -euo pipefail
program=$1
# The test's process group orphaned, as a detached runner leaves it: the test runs in a session
# of its own (setsid execs it in place, ctest's child leading no group).
[[ -n ${DICE_OWN_SESSION:-} ]] || DICE_OWN_SESSION=1 exec setsid "$0" "$@"

here=$(cd "$(dirname "$0")" && pwd)
source "$here/support/prelude.sh"
need_tools Xvfb openbox xdotool xprop xwininfo python3
source "$here/support/x_session.sh"

make_program_work
openbox_pid=""
# Continued first: a stopped process ignores SIGTERM until it runs again.
at_exit '[[ -z $openbox_pid ]] || { kill -CONT "$openbox_pid" 2>/dev/null; stop_process "$openbox_pid" openbox; }'

export HOME=$work/home
mkdir -m 700 "$HOME"
x_session_start "" 1024x768x24 || fail "the X server did not start"

# In a session of its own: stopped, openbox would otherwise be a stopped member of the process
# group the test runs in, with the other tests of the run. When that group is orphaned (no member
# has its parent elsewhere in the session, as under nohup or a detached runner), any process
# that leaves it and ends with a child still in it makes the kernel hang the whole group up
# (SIGHUP, then SIGCONT), and openbox takes SIGHUP as its cue to exit (status 1). In a session
# of its own, it is in no group that the rest of the run can orphan. (setsid execs openbox in
# place, the test's shell leading no group: $! stays its pid.)
setsid openbox --sm-disable > >(sed -u 's/^/[openbox] /' >&2) 2>&1 &
openbox_pid=$!
# Polled closely: the stretch lasts a few milliseconds.
deadline=$((SECONDS + 20))
until x_session_wm_announced; do
    ((SECONDS <= deadline)) || fail "openbox did not announce itself"
    sleep 0.001
done
kill -STOP "$openbox_pid"
# What any process of the run may do meanwhile: leave the test's group for one of its own and end
# with a child still in it. The kernel then hangs up every group this orphans that holds a
# stopped process.
python3 -c '
import os, time
if os.fork() == 0:
    time.sleep(0.2)
    os._exit(0)
os.setpgid(0, 0)'

SDL_AUDIODRIVER=dummy "$program" >"$work/stdout" 2>"$work/stderr" &
app=$!
# The program has asked for the map once its window carries the hints it sets just before (the
# map request follows in the next flush); a moment more lets that request reach the server.
named() {
    window=$(xdotool search --name '^Quellmark Dice Rolling System' 2>/dev/null | head -1 || true)
    [[ -n $window ]] &&
        xprop -id "$window" -notype _MOTIF_WM_HINTS 2>/dev/null | grep -q '= 0x3, 0x24, 0x1a'
}
wait_until 20 named || fail "the program did not create its window"
sleep 0.5
if ! kill -CONT "$openbox_pid" 2>/dev/null; then
    status=0
    wait "$openbox_pid" || status=$?
    ((status > 128)) && status="signal $(kill -l $((status - 128)))" || status="status $status"
    fail "openbox ended while it was stopped ($status): nothing left to go on"
fi

framed() {
    xprop -id "$window" WM_STATE 2>/dev/null | grep -q 'window state: Normal' &&
        xwininfo -id "$window" | grep -q 'Map State: IsViewable'
}
# The program asks again a second after its show: a lost map is mended within moments, not
# whenever the window manager next wakes.
wait_until 5 framed ||
    fail "openbox never framed the window: $(xwininfo -id "$window" | grep 'Map State')"

end_by_signal TERM
echo "PASS: the window is shown by a window manager that started with it"
