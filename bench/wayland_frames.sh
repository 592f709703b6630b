#!/usr/bin/env bash
# The frames of rolls as a Wayland compositor receives them: the real program under weston (in an
# X session of its own), rolled ROLLS times with 1000 dice of a million sides (no two frames
# alike), and the gaps between the arrivals of each roll's ten frames read from weston's
# WAYLAND_DEBUG=server log. Prints, as script/bench's figures:
#
#   wayland frames, weston: worst gap W ms of ROLLS rolls (least L ms, A frames alike the one
#   before, goal LEAST to MOST ms)
#
# and exits 1 when a roll reached weston with other than ten frames, or a gap is off the goal. A
# frame alike the one before sends no commit: the gap over it is counted as the frames it spans.
#
#   wayland_frames.sh PROGRAM WINDOW_LAYOUT.sh [ROLLS]
set -euo pipefail
program=$1
export DICE_LAYOUT=$2
rolls=${3:-30}
goal_least=85
goal_most=115

here=$(cd "$(dirname "$0")/../tests" && pwd)
source "$here/support/prelude.sh"
need_tools Xvfb weston xdotool import convert
source "$here/support/x_session.sh"
source "$here/support/weston.sh"
source "$here/support/wayland_frames.sh"
load_layout

make_program_work
x_session_start "" 900x640x24 || fail "the X session did not start"
weston_start --protocol-log || fail "weston did not start within 20 s"
env -u DISPLAY -u QT_QPA_PLATFORM WAYLAND_DISPLAY=wayland-dice SDL_AUDIODRIVER=dummy \
    "$program" >/dev/null 2>"$work/stderr" &
app=$!
shown() { weston_find_window && [[ "$width x $height" == "${window_size[0]} x ${window_size[1]}" ]]; }
wait_until 20 shown || fail "the window did not appear"
surface=$(wayland_main_surface "$work/weston")
[[ -n $surface ]] || fail "weston's log names no window surface"
# The program's own title bar is in the surface, above the client area and as wide.
read -r surface_width surface_height <<<"$(wayland_surface_size "$work/weston" "$surface")"
((surface_width == window_size[0])) || fail "the surface is $surface_width pixels wide, not ${window_size[0]}"
total_x=${rect_Result[0]}
total_y=$((surface_height - window_size[1] + rect_Result[1]))

click_control() { # NAME
    local x y
    read -r x y <<<"$(centre "$1")"
    weston_click $((left + x)) $((top + y))
}
click_control KEz_8
click_control Text2
xdotool key ctrl+a
xdotool type --delay 30 1000
click_control Tip_0
click_control Text1
xdotool key ctrl+a
xdotool type --delay 30 1000000
sleep 0.3

worst=0
least=1000000
alike=0
bad=()
for ((roll = 1; roll <= rolls; roll++)); do
    first=$(($(wc -l <"$work/weston") + 1))
    click_control Command1
    # Without a sound device the cue is silent but still takes its length; the frames follow it.
    frames() { wayland_frame_times "$work/weston" "$surface" "$first" "$total_x" "$total_y" "${rect_Result[2]}" "${rect_Result[3]}"; }
    ten() { (($(frames | wc -l) >= 10)); }
    wait_until 10 ten || true
    sleep 0.5
    # A frame whose total is the one before sends no commit: its gap counts for each frame it
    # spans, and the frames are ten with it (none is alike with these dice, but a roll of few
    # faces has some).
    count=$(($(frames | wc -l) > 0))
    while read -r gap spans; do
        count=$((count + spans))
        each=$(((gap + spans / 2) / spans))
        ((spans == 1)) || alike=$((alike + spans - 1))
        ((each > worst)) && worst=$each
        ((each < least)) && least=$each
        ((each >= goal_least && each <= goal_most)) || bad+=("roll $roll: a gap of $gap ms")
    done < <(frames | wayland_frame_gaps 100)
    ((count == 10)) || bad+=("roll $roll: $count frames")
done
echo "wayland frames, weston: worst gap $worst ms of $rolls rolls (least $least ms, $alike frames alike the one before, goal $goal_least to $goal_most ms)"
if ((${#bad[@]})); then
    printf 'missed: %s\n' "${bad[@]}" >&2
    exit 1
fi
