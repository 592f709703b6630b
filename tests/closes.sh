#!/usr/bin/env bash
# The real program started and closed again and again, as a player closes it, on one window
# system: each start ends with status 0 and nothing on stderr, whatever the toolkit's teardown
# would have done with its connection. Every other close is by the close box, the rest by the
# keyboard where the desktop has a close key (Alt+F4 under openbox), or with the focus in the
# window, by SIGTERM where it has none (weston).
#
#   closes.sh PROGRAM openbox|weston COUNT
set -euo pipefail
program=$1
system=$2
count=$3

here=$(cd "$(dirname "$0")" && pwd)
source "$here/support/prelude.sh"
need_tools Xvfb xdotool xprop xwininfo import convert
[[ $system == weston ]] && need_tools weston
[[ $system == openbox ]] && need_tools openbox
source "$here/support/x_session.sh"
source "$here/support/weston.sh"
load_layout
fail_prefix="$system, closes"

make_program_work
read -r width_designed height_designed <<<"${window_size[*]}"

if [[ $system == weston ]]; then
    x_session_start "" 900x640x24 || fail "the X session did not start"
    fail_logs+=("$work/weston")
    weston_start || fail "weston did not start within 20 s"
else
    x_session_start openbox 1024x768x24 || fail "the X session did not start"
fi

start() {
    if [[ $system == weston ]]; then
        env -u DISPLAY -u QT_QPA_PLATFORM WAYLAND_DISPLAY=wayland-dice SDL_AUDIODRIVER=dummy \
            "$program" >/dev/null 2>"$work/stderr" &
    else
        SDL_AUDIODRIVER=dummy "$program" >/dev/null 2>"$work/stderr" &
    fi
    app=$!
}

# weston: the client area found in a screenshot by its ground; its own title bar is above it.
shown_on_weston() {
    weston_find_window
    [[ "$width x $height" == "$width_designed x $height_designed" ]]
}
# openbox: the window, with the focus, as the player has it before a close key.
window=""
focused_on_x() {
    [[ "$(xdotool getwindowfocus 2>/dev/null)" == "$window" ]] &&
        xprop -root _NET_ACTIVE_WINDOW | grep -q "$(printf '0x%x' "$window")\$"
}

close_once() {
    local n=$1 how
    how=$([[ $((n % 2)) == 0 ]] && echo "close box" || echo keyboard)
    start
    if [[ $system == weston ]]; then
        wait_until 20 shown_on_weston || fail "start $n: the window did not appear"
        if [[ $how == "close box" ]]; then
            weston_click $((left + width_designed - 12)) $((top - 12))
        else
            how=SIGTERM
            kill -TERM "$app"
        fi
    else
        window=$(find_window '^Quellmark Dice Rolling System') ||
            fail "start $n: the window did not appear"
        wait_until 5 focused_on_x || fail "start $n: the window did not get the focus"
        if [[ $how == "close box" ]]; then
            # openbox's close button ends its title bar, above the client area's right end.
            local extents x y
            extents=$(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //')
            IFS=', ' read -r -a extents <<<"$extents"
            x=$(xwininfo -id "$window" | sed -n 's/.*Absolute upper-left X: *//p')
            y=$(xwininfo -id "$window" | sed -n 's/.*Absolute upper-left Y: *//p')
            x=$((x + width_designed - 10))
            y=$((y - extents[2] / 2))
            xdotool mousemove "$x" "$y" click 1
        else
            xdotool key alt+F4
        fi
    fi
    # Told apart: a close that never reached the program, and an end that never came.
    if [[ $system == openbox ]]; then
        x_expect_closed "$window" 10 "start $n, closed by the $how"
    else
        if ! wait_until 10 eval '! kill -0 "$app" 2>/dev/null'; then
            shown_on_weston && fail "start $n, closed by the $how: the window is still there after 10 s"
            program_stacks
            fail "start $n, closed by the $how: the window is gone, the program still runs after 10 s"
        fi
        expect_end 0 "start $n, closed by the $how"
    fi
    [[ ! -s $work/stderr ]] || fail "start $n, closed by the $how: the program wrote to stderr"
    # weston shows an ended client's last frame for a moment: the next start must not find it.
    if [[ $system == weston ]]; then
        wait_until 10 eval '! shown_on_weston' || fail "start $n: the window stayed on the screen"
    fi
}

for ((n = 1; n <= count; n++)); do
    close_once "$n"
done
echo "PASS: $count closes on $system, each with status 0 and nothing on stderr"
