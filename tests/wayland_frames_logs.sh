#!/usr/bin/env bash
# The frame reader (support/wayland_frames.sh) on what compositors logged of the real program
# (WAYLAND_DEBUG=server, cut to a roll or a few: wayland_logs/): weston, mutter and KWin, with
# the program on Wayland and on Xwayland, rolls of a six-sided die (frames alike the one before,
# which commit nothing), of one face (one commit in three rolls), and a roll across the wrap of
# libwayland's 32-bit time stamps. For each, the window's surface, its size, the times of the
# total's frames and the frames each gap spans. (For the wrap, weston's realtime clock was set
# forward by a preloaded library, so that its stamps wrapped during the roll; the log is weston's
# own.) weston-drag.log is weston.log with, in the middle of the roll, the lines of a drag's
# cursor that weston's shell made in a loaded run of wayland_window, its buffer given the id of
# one of the window's: the log's ids are each client's own, and the shell's cursor must not pass
# for the window's size.
#
#   wayland_frames_logs.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/support/prelude.sh"
source "$here/support/wayland_frames.sh"
logs=$here/wayland_logs

# The total was 153 x 97 at 384, 88 of the client area when the logs were made; in the surface it
# is where the client area is: below the program's own title bar of 24 rows on Wayland, inside
# mutter's frame (a column of border on the left, 38 rows of title bar) on its Xwayland, at 0, 0
# on KWin's Xwayland, whose toplevel is the window itself.
#
# fixture | window: xdg, or x11 and the toplevel's size | surface and size | first line | the
# total in the surface | frame times | gaps: milliseconds and frames spanned
rows=(
    "weston.log|xdg|wl_surface@16 553 314|1|384 112 153 97|2838882.8 2838983.2 2839083.6 2839284.3 2839384.9 2839485.4 2839586.0 2839686.6 2839787.1|100 1,100 1,201 2,101 1,100 1,101 1,101 1,100 1"
    "mutter.log|xdg|wl_surface@23 553 314|1|384 112 153 97|2770471.5 2770570.1 2770670.5 2770770.7 2770871.0 2770971.1 2771071.4 2771171.9 2771372.5|99 1,100 1,100 1,100 1,100 1,100 1,100 1,201 2"
    "mutter-xwayland.log|x11 555 329|wl_surface@35 555 329|1|385 126 153 97|2770613.4 2770813.9 2770914.2 2771014.5 2771115.0 2771315.8 2771416.3|200 2,100 1,100 1,100 1,201 2,100 1"
    "kwin-xwayland.log|x11 553 290|wl_surface@33 553 290|1|384 88 153 97|2769988.9 2770290.2 2770390.6 2770591.3 2770691.8|301 3,100 1,201 2,100 1"
    "kwin-d1.log|xdg|wl_surface@15 553 314|1|384 112 153 97|2747405.9|"
    "kwin-d1.log|xdg|wl_surface@15 553 314|50|384 112 153 97||"
    "weston-drag.log|xdg|wl_surface@16 553 314|1|384 112 153 97|2838882.8 2838983.2 2839083.6 2839284.3 2839384.9 2839485.4 2839586.0 2839686.6 2839787.1|100 1,100 1,201 2,101 1,100 1,101 1,101 1,100 1"
    "weston-wrap.log|xdg|wl_surface@16 553 314|1|384 112 153 97|4294476.6 4294777.6 4294878.2 4294978.5 4295279.3|301 3,101 1,100 1,301 3"
)

failures=0
check() { # WHAT EXPECTED SEEN
    if [[ "$2" != "$3" ]]; then
        echo "FAIL: $1: expected \"$2\", read \"$3\""
        failures=$((failures + 1))
    fi
}
for row in "${rows[@]}"; do
    IFS='|' read -r fixture window surface_expected first total times_expected gaps_expected <<<"$row"
    log=$logs/$fixture
    [[ -f $log ]] || fail "no fixture $log"
    read -r kind toplevel_width toplevel_height <<<"$window"
    if [[ $kind == xdg ]]; then
        surface=$(wayland_main_surface "$log")
    else
        # Xwayland makes no xdg_surface: the toplevel is found by its size alone.
        check "$fixture: an xdg_surface" "" "$(wayland_main_surface "$log")"
        surface=$(wayland_x11_surface "$log" "$toplevel_width" "$toplevel_height")
    fi
    check "$fixture: the surface" "$surface_expected" "$surface $(wayland_surface_size "$log" "$surface")"
    read -r x y width height <<<"$total"
    times=$(wayland_frame_times "$log" "$surface" "$first" "$x" "$y" "$width" "$height" | paste -sd ' ')
    check "$fixture from line $first: the frames" "$times_expected" "$times"
    gaps=$(wayland_frame_times "$log" "$surface" "$first" "$x" "$y" "$width" "$height" |
        wayland_frame_gaps 100 | paste -sd ',')
    check "$fixture from line $first: the gaps" "$gaps_expected" "$gaps"
done
((failures == 0)) || exit 1
echo "PASS: the frames of ${#rows[@]} logs read"
