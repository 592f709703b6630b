#!/usr/bin/env bash
# The real program under one X11 window manager, as a player meets it: the Motif hints say
# exactly move and close; a maximise, a full screen and resizes, asked for by the window
# manager's own keys or by other programs, leave the window at 553 x 290; keys typed as soon as
# the window has appeared land in Text2; SIGTERM ends the program with status 0.
#
#   window_manager.sh PROGRAM WINDOW_MANAGER
set -euo pipefail
program=$1
wm=$2

for tool in Xvfb "$wm" xdotool xprop wmctrl import convert compare; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is not installed"
        exit 77
    fi
done

here=$(cd "$(dirname "$0")" && pwd)
source "$here/support/x_session.sh"

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    x_session_stop
    rm -rf "$work"
}
fail() {
    echo "FAIL ($wm): $*"
    if [[ -s "$work/stderr" ]]; then
        echo "--- the program's stderr:"
        head -c 4000 "$work/stderr"
    fi
    exit 1
}

export LC_ALL=C.UTF-8
export XDG_RUNTIME_DIR="$work/runtime"
export HOME="$work/home" # the window managers write their settings here, not in the user's
mkdir -m 700 "$XDG_RUNTIME_DIR" "$HOME"

x_session_start "$wm" 1024x768x24 || fail "the X session did not start"
trap cleanup EXIT

# As a launcher starts it, with a startup notification id.
startup_id="window-manager-test_TIME0"
DESKTOP_STARTUP_ID="$startup_id" SDL_AUDIODRIVER=dummy "$program" >"$work/stdout" 2>"$work/stderr" &
app=$!
pids+=($app)

window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Quellmark Dice Rolling System' | head -1 || true)
[[ -n "$window" ]] || fail "the window did not appear"

# Typing at once: the keyboard focus must reach the window by itself, with no click.
for _ in $(seq 60); do
    [[ "$(xdotool getwindowfocus 2>/dev/null)" == "$window" ]] && break
    sleep 0.05
done
[[ "$(xdotool getwindowfocus)" == "$window" ]] || fail "the window did not get the keyboard focus"
sleep 0.3 # the first paint
# Text2, in window pixels: Frame1 at 16,16, the field at 16,224 in it, 65 x 19.
text2="63x17+33+241"
import -window "$window" "$work/before.png"
xdotool type --delay 30 "55"
sleep 0.3
import -window "$window" "$work/typed.png"
changed=$(compare -metric AE -extract "$text2" "$work/before.png" "$work/typed.png" null: 2>&1 || true)
(( ${changed%% *} > 0 )) || fail "the keys typed at start did not reach Text2"
outside=$(compare -metric AE -extract "400x80+140+0" "$work/before.png" "$work/typed.png" null: 2>&1 || true)
(( ${outside%% *} == 0 )) || fail "the keys typed at start changed something besides Text2"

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
    local attempt=$1 _
    for _ in $(seq 40); do
        if [[ "$(size)" == "553x290" ]] && ! grep -q 'MAXIMIZED\|FULLSCREEN' <<<"$(states)"; then
            break
        fi
        sleep 0.05
    done
    sleep 0.3
    kill -0 "$app" 2>/dev/null || fail "$attempt: the program ended"
    [[ "$(size)" == "553x290" ]] || fail "$attempt: the window is $(size)"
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

# Asked to end, the program ends as its close box would end it.
kill -TERM "$app"
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.05; done
kill -0 "$app" 2>/dev/null && fail "SIGTERM did not end the program"
status=0
wait "$app" || status=$?
((status == 0)) || fail "SIGTERM ended the program with status $status"
echo "PASS: window under $wm"
