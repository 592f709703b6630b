#!/usr/bin/env bash
# The real program under one X11 window manager, as a player meets it: the Motif hints say
# exactly move and close; a maximise, a full screen and resizes, asked for by the window
# manager's own keys or by other programs, leave the window at 553 x 290; a minimise brings it
# straight back, shown and with the focus; Alt+Tab from another window reaches it, and it is off
# the taskbar where that leaves it in Alt+Tab; keys typed as soon as the window has appeared land
# in Text2; SIGTERM ends the program with status 0.
#
#   window_manager.sh PROGRAM WINDOW_MANAGER
set -euo pipefail
program=$1
wm=$2

here=$(cd "$(dirname "$0")" && pwd)
source "$here/support/prelude.sh"
need_tools Xvfb "$wm" xdotool xprop xwininfo xmessage wmctrl import convert compare
source "$here/support/x_session.sh"
load_layout
fail_prefix=$wm

make_program_work
export HOME="$work/home" # the window managers write their settings here, not in the user's
mkdir -m 700 "$HOME"

x_session_start "$wm" 1024x768x24 || fail "the X session did not start"

# As a launcher starts it, with a startup notification id.
startup_id="window-manager-test_TIME0"
DESKTOP_STARTUP_ID="$startup_id" SDL_AUDIODRIVER=dummy "$program" >"$work/stdout" 2>"$work/stderr" &
app=$!

window=$(find_window '^Quellmark Dice Rolling System') || fail "the window did not appear"
designed="${window_size[0]}x${window_size[1]}"

# Typing at once: the keyboard focus must reach the window by itself, with no click.
focused() { [[ "$(xdotool getwindowfocus 2>/dev/null)" == "$window" ]]; }
wait_until 3 focused || fail "the window did not get the keyboard focus"
# The first paint: the window's ground, and Text2's white, are on the screen.
pixel() { convert "$1" -format "%[pixel:p{$2,$3}]" info:; }
painted() {
    import -window "$window" "$work/before.png" 2>/dev/null &&
        [[ "$(pixel "$work/before.png" 3 3)" == "srgb(192,192,255)" ]] &&
        [[ "$(pixel "$work/before.png" $((rect_Text2[0] + 3)) $((rect_Text2[1] + 3)))" == "srgb(255,255,255)" ]]
}
wait_until 10 painted || fail "the window was not painted within 10 s"
text2=$(inside Text2 1)
differs() { # AREA: whether typed.png differs from before.png there
    local count
    count=$(compare -metric AE -extract "$1" "$work/before.png" "$work/typed.png" null: 2>&1 || true)
    (( ${count%% *} > 0 ))
}
typed() { import -window "$window" "$work/typed.png" 2>/dev/null && differs "$text2"; }
xdotool type --delay 30 "55"
wait_until 5 typed || fail "the keys typed at start did not reach Text2"
# Above the groups, where nothing but the window's ground is: unchanged by the typing.
above="$((rect_Result[0] + rect_Result[2] - rect_Frame2[0]))x$((rect_Result[1]))+${rect_Frame2[0]}+0"
if differs "$above"; then fail "the keys typed at start changed something besides Text2"; fi

motif=$(xprop -id "$window" -notype _MOTIF_WM_HINTS | sed 's/.*= //')
[[ "$motif" == "0x3, 0x24, 0x1a, 0x0, 0x0" ]] || fail "Motif hints: $motif"

launch=$(xprop -id "$window" _NET_STARTUP_ID)
[[ "$launch" == "_NET_STARTUP_ID(UTF8_STRING) = \"$startup_id\"" ]] || fail "startup id: $launch"

name=$(xprop -id "$window" WM_NAME)
[[ "$name" == 'WM_NAME(STRING) = "Quellmark Dice Rolling System ã"' ]] || fail "WM_NAME: $name"

size() { xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p'; }
states() { xprop -id "$window" _NET_WM_STATE; }
# After each attempt the window must be back at its size, in no forced state, and stay so.
expect_designed() {
    local attempt=$1
    designed_now() {
        [[ "$(size)" == "$designed" ]] && ! grep -q 'MAXIMIZED\|FULLSCREEN' <<<"$(states)"
    }
    wait_until 2 designed_now || true
    # ... and stays so: a window manager that gave in late would show it now.
    sleep 0.3
    kill -0 "$app" 2>/dev/null || fail "$attempt: the program ended"
    [[ "$(size)" == "$designed" ]] || fail "$attempt: the window is $(size)"
    if grep -q 'MAXIMIZED\|FULLSCREEN' <<<"$(states)"; then fail "$attempt: $(states)"; fi
}

focus() { xdotool windowactivate --sync "$window" 2>/dev/null || true; }
focus; xdotool key alt+F10; expect_designed "the window manager's maximise key (Alt+F10)"
focus; xdotool key alt+F11; expect_designed "the window manager's full-screen key (Alt+F11)"
focus; xdotool key super+Up; expect_designed "the window manager's maximise key (Super+Up)"
wmctrl -i -r "$window" -b add,maximized_vert,maximized_horz
expect_designed "a maximise asked by another program"
wmctrl -i -r "$window" -b add,fullscreen
expect_designed "a full screen asked by another program"
wmctrl -i -r "$window" -e 0,-1,-1,800,600
expect_designed "a resize asked through the window manager"
xdotool windowsize "$window" 700 500
expect_designed "a resize of the window itself"

# Minimised anyway, the window must be back at once: mapped, in the normal state, neither
# iconic nor hidden, and the active window with the keyboard focus; and stay so.
active() { xprop -root _NET_ACTIVE_WINDOW | grep -q "$(printf '0x%x' "$window")\(,\|\$\)"; }
shown() {
    xprop -id "$window" WM_STATE | grep -q 'window state: Normal' &&
        xwininfo -id "$window" | grep -q 'Map State: IsViewable' &&
        ! grep -q '_NET_WM_STATE_HIDDEN' <<<"$(states)" && active && focused
}
expect_shown() {
    local attempt=$1
    # A window manager that minimises it does so at once.
    sleep 0.2
    wait_until 2 shown || true
    sleep 0.3
    kill -0 "$app" 2>/dev/null || fail "$attempt: the program ended"
    shown || fail "$attempt: $(xprop -id "$window" WM_STATE | grep state:), $(xwininfo -id "$window" |
        grep 'Map State'), $(states), $(xprop -root _NET_ACTIVE_WINDOW), focus $(xdotool getwindowfocus)"
}
xdotool windowminimize "$window"
expect_shown "a minimise asked by another program (WM_CHANGE_STATE)"
# fluxbox's minimise key; the others have none by default, or none that minimises this window.
xdotool key alt+F9
expect_shown "the window manager's minimise key (Alt+F9)"

# Always reachable by the keyboard: from an ordinary window beside it, Alt+Tab brings it back.
# It asks to be off the taskbar and the pager only where the window manager's Alt+Tab still
# lists such a window (openbox leaves out a window off the taskbar, xfwm4 one off either).
case $wm in
fluxbox | icewm) skips=2 ;;
*) skips=0 ;;
esac
skipped=$(grep -c '_NET_WM_STATE_SKIP_\(TASKBAR\|PAGER\)' <<<"$(states | tr ',' '\n')" || true)
((skipped == skips)) || fail "taskbar and pager under $wm: $(states)"
xmessage -title "another window" -geometry +0+0 "another window" >/dev/null 2>&1 &
other_pid=$!
at_exit 'stop_process "$other_pid" "the other window" 5'
other=$(find_window '^another window$') || fail "the other window did not appear"
other_active() {
    xprop -root _NET_ACTIVE_WINDOW | grep -q "$(printf '0x%x' "$other")\(,\|\$\)"
}
xdotool windowactivate --sync "$other" 2>/dev/null || true
wait_until 2 other_active || fail "the other window did not become active"
xdotool key alt+Tab
wait_until 2 eval 'active && focused' ||
    fail "Alt+Tab from another window did not reach the window: $(xprop -root _NET_ACTIVE_WINDOW)"
stop_process "$other_pid" "the other window" 5

end_by_signal TERM
echo "PASS: window under $wm"
