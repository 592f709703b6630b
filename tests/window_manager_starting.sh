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

here=$(cd "$(dirname "$0")" && pwd)
source "$here/support/prelude.sh"
need_tools Xvfb openbox xdotool xprop xwininfo
source "$here/support/x_session.sh"

make_program_work
openbox_pid=""
# Continued first: a stopped process ignores SIGTERM until it runs again.
at_exit '[[ -z $openbox_pid ]] || { kill -CONT "$openbox_pid" 2>/dev/null; stop_process "$openbox_pid" openbox; }'

export HOME=$work/home
mkdir -m 700 "$HOME"
x_session_start "" 1024x768x24 || fail "the X server did not start"

openbox --sm-disable > >(sed -u 's/^/[openbox] /' >&2) 2>&1 &
openbox_pid=$!
# Polled closely: the stretch lasts a few milliseconds.
deadline=$((SECONDS + 20))
until x_session_wm_announced; do
    ((SECONDS <= deadline)) || fail "openbox did not announce itself"
    sleep 0.001
done
kill -STOP "$openbox_pid"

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
kill -CONT "$openbox_pid"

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
