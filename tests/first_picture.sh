#!/usr/bin/env bash
# The first picture of the window that a compositor shows is the window as it has drawn itself:
# the real program started again and again under xfwm4 with its compositor, and the screen read
# from the start on, as fast as the server answers (support/compositor_frames.cpp). Once any of
# the window shows, frame or client area, its client area is the settled one, never the black or
# the desktop that a window mapped before it has drawn itself holds.
#
#   first_picture.sh PROGRAM COMPOSITOR_FRAMES [STARTS]
set -euo pipefail
program=$(realpath "$1")
frames=$(realpath "$2")
starts=${3:-5}

here=$(cd "$(dirname "$0")" && pwd)
source "$here/support/prelude.sh"
need_tools Xvfb xfwm4 dbus-daemon xdotool xwininfo xprop
source "$here/support/x_session.sh"
load_layout
make_program_work
x_session_start xfwm4-compositing 1280x800x24 || fail "the X session did not start"

# Where the window goes: xfwm4 puts a new window in the same place each time, on a screen with
# no other.
(exec "$program") >"$work/stdout" 2>"$work/stderr" &
app=$!
id=$(find_window '^Quellmark Dice Rolling System') || fail "the window did not appear"
read -r x y width height <<<"$(xwininfo -id "$id" | sed -n -e 's/^ *Absolute upper-left X: *//p' \
    -e 's/^ *Absolute upper-left Y: *//p' -e 's/^ *Width: *//p' -e 's/^ *Height: *//p' | tr '\n' ' ')"
# _NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom
top=$(xprop -id "$id" _NET_FRAME_EXTENTS | sed -n 's/.* = [0-9]*, [0-9]*, \([0-9]*\), .*/\1/p')
[[ -n $top ]] && ((top > 0)) || fail "xfwm4 gave the window no frame above it (${top:-no extents})"
read -r want_width want_height <<<"${window_size[*]}"
[[ "$width $height" == "$want_width $want_height" ]] || fail "the client area is $width x $height"
stop_process "$app" "the program"
app=""
gone() { ! xdotool search --onlyvisible --name '^Quellmark Dice Rolling System' >/dev/null 2>&1; }

ignore=$(IFS=,; echo "${rect_Text2[*]}")
for ((start = 1; start <= starts; start++)); do
    wait_until 10 gone || fail "start $start: the last window stayed"
    sleep 0.5 # the compositor's last picture of it
    "$frames" "$program" 1.5 "$x" "$y" "$width" "$height" "$top" "$ignore" >"$work/frames" ||
        fail "start $start: the screen could not be read, or no compositor runs"
    # MS FRAME CLIENT UNSETTLED, one line for each picture that differs from the one before.
    verdict=$(awk -v area="$((width * height))" '
        ($2 > 0 || $3 > 0) && !shown { shown = $1 }
        ($2 > 0 || $3 > 0) && $4 > 0 && !bad { bad = $0 }
        END {
            if (!shown) { print "the window never showed"; exit }
            if ($3 < area / 2) { print "the window did not stay shown"; exit }
            if (bad) {
                split(bad, f, " ")
                printf "at %s ms the compositor showed the window with %d pixels of its client area not yet drawn (%d of its frame, %d of its client area shown)\n", f[1], f[4], f[2], f[3]
                exit
            }
            printf "ok %s\n", shown
        }' "$work/frames")
    [[ $verdict == ok* ]] || fail "start $start: $verdict; every picture: $(tr '\n' ';' <"$work/frames" | cut -c1-600)"
    echo "ok: start $start, the window first shown ${verdict#ok } ms after the start, drawn"
done
echo "PASS: the first picture under a compositor"
