#!/usr/bin/env bash
# Start-up against the bare Qt window as the compositor shows it: the time from the exec to the
# first frame the desktop's compositor shows of the window with its settled picture, in a desktop
# session of its own (tests/support/desktop_session.sh), the two windows in turn, one warm-up each
# and RUNS (41) of each. Prints, as script/bench's figures:
#
#   startup at the compositor, KIND time: T ms (R x the bare window's B ms, goal G x; median of
#   RUNS, quartiles ... against ...)
#
# and exits 1 when the ratio of the medians is above the goal (compositorStartupRatio in
# Goals.h).
#
# KIND  what tells the first frame
# gnome, gnome-wayland,  the compositor's own answer to the window's first picture: the frame
# kwin-wayland           callback of the first buffer committed to the window's surface (on
#                        Xwayland, the surface of the window's X toplevel), which the compositor
#                        sends once it has shown that frame, read from its WAYLAND_DEBUG=server
#                        log. mutter's own first-frame signal comes before Xwayland's first
#                        commit of the window at times, and KWin's window added at the buffer's
#                        arrival, before the frame that shows it: neither is what was shown.
# kwin-x11               KWin compositing (OpenGL): the total read from the screen, which is
#                        what KWin composited, by bench_startup --compositor
#
#   startup_compositor.sh KIND BENCH_STARTUP PROGRAM BARE_WINDOW [RUNS]
set -euo pipefail
kind=$1
bench_startup=$(realpath "$2")
program=$(realpath "$3")
bare=$(realpath "$4")
runs=${5:-41}
goal=$(sed -n 's/^constexpr double compositorStartupRatio = \(.*\);/\1/p' \
    "$(dirname "$0")/Goals.h")

support=$(cd "$(dirname "$0")/../tests/support" && pwd)
source "$support/prelude.sh"
source "$support/desktop_session.sh"
source "$support/wayland_frames.sh"
desktop_isolate "$0" "$@"
make_work
name="startup at the compositor, $kind"
fail_prefix=$name
# kwin_x11 composites with OpenGL only when asked by its number (llvmpipe here). The Wayland
# compositors log what their clients ask and what they answer.
case $kind in
kwin-x11) desktop_kwin_x11_compose=O2 ;;
gnome | gnome-wayland | kwin-wayland) export WAYLAND_DEBUG=server ;;
*) fail "no desktop named $kind" ;;
esac
desktop_session_start "$kind" || fail "the $kind session did not start"
unset WAYLAND_DEBUG
# Qt alone takes Wayland where both are there, the program X11: the bare window is measured on
# the platform the program chooses.
[[ $(desktop_platform) == wayland ]] || export QT_QPA_PLATFORM=xcb

if [[ $kind == kwin-x11 ]]; then
    "$bench_startup" --name "$name" --compositor "$program" "$bare" "$runs" | tee "$work/report"
    ratio=$(sed -n 's/.* time: .* (\([0-9.]*\) x the bare window.*/\1/p' "$work/report")
    [[ -n $ratio ]] || fail "bench_startup printed no time"
    awk -v r="$ratio" -v g="$goal" 'BEGIN { exit !(r <= g) }'
    exit
fi

# The compositor's log of every request and event (WAYLAND_DEBUG=server, in the session's log),
# from the line where a start began: the window's first picture, the first commit of a buffer to
# its surface (on Wayland the toplevel's surface; on Xwayland the first surface shown with a
# buffer of at least 200 x 200 pixels, Xwayland's cursors being smaller), and the done of the frame
# callback asked for with that commit, which the compositor sends once it has shown that frame.
# Prints the time of the done, in the log's milliseconds.
first_shown() { # FIRST_LINE wayland|x11
    tail -n "+$1" "$desktop_log" | grep '^\[' | awk -v platform="$2" "$wayland_buffer_sizes"'
        {
            t = $0; sub(/^\[ */, "", t); t += 0
            if (seen && t + wraps < previous - 2147483.648) wraps += 4294967.296
            t += wraps; previous = t; seen = 1
        }
        function object(text, kind) { sub(".*" kind "@", "", text); sub(/[^0-9].*/, "", text); return text }
        /\] xdg_wm_base@[0-9]*\.get_xdg_surface\(/ && surface == "" && platform == "wayland" {
            surface = object($0, "wl_surface")
        }
        /\] wl_surface@[0-9]*\./ {
            n = object($0, "wl_surface")
            if ($0 ~ /\.attach\(wl_buffer@/) { shown[n] = size[object($0, "wl_buffer")]; fresh[n] = 1 }
            if ($0 ~ /\.frame\(new id wl_callback@/) callback[n] = object($0, "wl_callback")
            if ($0 ~ /\.commit\(\)/) {
                split(shown[n], wh, " ")
                mine = surface != "" ? n == surface : platform == "x11" && wh[1] >= 200 && wh[2] >= 200
                if (mine && fresh[n] && callback[n] != "" && want == "") { surface = n; want = callback[n] }
                fresh[n] = 0; callback[n] = ""
            }
        }
        want != "" && index($0, "-> wl_callback@" want ".done(") { printf "%.3f\n", t; exit }'
}
run_once() { # PROGRAM: prints the milliseconds from the exec to the first frame shown
    local first start pid at=""
    first=$(($(wc -l <"$desktop_log") + 1))
    start=${EPOCHREALTIME/[.,]/}
    "$1" >/dev/null 2>&1 &
    pid=$!
    _shown() { at=$(first_shown "$first" "$(desktop_platform)") && [[ -n $at ]]; }
    wait_until 10 _shown || { kill "$pid"; fail "no first frame of $1 within 10 s"; }
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    # The log's stamps are the realtime clock's microseconds modulo 2^32, in milliseconds.
    awk -v a="$((start % 4294967296))" -v b="$at" 'BEGIN { d = b - a / 1000
        if (d < -2147483.648) d += 4294967.296
        printf "%.3f\n", d }'
}

run_once "$program" >/dev/null
run_once "$bare" >/dev/null
: >"$work/program" && : >"$work/bare"
for ((i = 0; i < runs; i++)); do
    run_once "$program" >>"$work/program"
    run_once "$bare" >>"$work/bare"
done
# Median and quartiles of a file of numbers.
stats() { sort -g "$1" | awk '{ v[NR] = $1 } END {
    n = NR
    printf "%s %s %s\n", v[int((n + 1) / 2)], v[int((n + 3) / 4)], v[n + 1 - int((n + 3) / 4)] }'; }
read -r median q1 q3 <<<"$(stats "$work/program")"
read -r bare_median bare_q1 bare_q3 <<<"$(stats "$work/bare")"
ratio=$(awk -v a="$median" -v b="$bare_median" 'BEGIN { printf "%.3f", a / b }')
line="%s time: %.1f ms (%s x the bare window's %.1f ms, goal %s x; median of %d,"
line+=" quartiles %.1f to %.1f against %.1f to %.1f)\n"
printf "$line" "$name" "$median" "$ratio" "$bare_median" "$goal" "$runs" "$q1" "$q3" "$bare_q1" \
    "$bare_q3"
awk -v r="$ratio" -v g="$goal" 'BEGIN { exit !(r <= g) }'
