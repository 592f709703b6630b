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
# gnome, gnome-wayland   mutter's own signal, first-frame of the window's actor, which it emits
#                        once it has painted the window for the first time
# kwin-wayland           KWin's own signal that the window joined the workspace, which it does
#                        at the window's first buffer, the picture the program drew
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
desktop_isolate "$0" "$@"
make_work
name="startup at the compositor, $kind"
fail_prefix=$name
# kwin_x11 composites with OpenGL only when asked by its number (llvmpipe here).
[[ $kind != kwin-x11 ]] || desktop_kwin_x11_compose=O2
desktop_session_start "$kind" || fail "the $kind session did not start"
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

# The times of the compositor's signals, in the realtime clock's microseconds (bash's
# EPOCHREALTIME is the same clock), one a line with the process id: "PID MICROSECONDS".
case $kind in
gnome | gnome-wayland)
    gnome_eval "(() => { globalThis.diceShown = {};
        global.display.connect('window-created', (display, w) => {
            const actor = w.get_compositor_private();
            actor.connect('first-frame', () => {
                globalThis.diceShown[w.get_pid()] = String(GLib.get_real_time());
            });
        });
        return ''; })()" >/dev/null || fail "mutter took no watch of its windows"
    shown_at() { # PID
        local t
        t=$(gnome_eval "globalThis.diceShown[$1] || ''") && [[ -n $t ]] && echo "$t"
    }
    ;;
kwin-wayland)
    cat >"$work/shown.js" <<EOF
workspace.clientAdded.connect(function (w) { print('dice-shown ' + w.pid + ' ' + Date.now() * 1000); });
EOF
    id=$(dbus-send --session --print-reply --dest=org.kde.KWin /Scripting \
        org.kde.kwin.Scripting.loadScript "string:$work/shown.js" string:dice-shown |
        sed -n 's/^ *int32 //p')
    [[ -n $id ]] && dbus-send --session --print-reply --dest=org.kde.KWin "/$id" \
        org.kde.kwin.Script.run >/dev/null || fail "KWin did not take the script"
    shown_at() { # PID
        local t
        t=$(sed -n "s/.*js: dice-shown $1 //p" "$desktop_log" | head -1) && [[ -n $t ]] && echo "$t"
    }
    ;;
*) fail "no desktop named $kind" ;;
esac

run_once() { # PROGRAM: prints the milliseconds from the exec to the first frame
    local start pid at=""
    start=$EPOCHREALTIME
    "$1" >/dev/null 2>&1 &
    pid=$!
    _shown() { at=$(shown_at "$pid"); }
    wait_until 10 _shown || { kill "$pid"; fail "no first frame of $1 within 10 s"; }
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    awk -v a="$start" -v b="$at" 'BEGIN { printf "%.3f\n", (b / 1e6 - a) * 1000 }'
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
