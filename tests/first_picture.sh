#!/usr/bin/env bash
# The first picture of the window that a compositor shows is the window as it has drawn itself:
# the real program started again and again, and each picture the compositor showed from the
# start on read back: under xfwm4 with its compositor from the screen, as fast as the server
# answers (support/compositor_frames.cpp); under KWin's Wayland, the program on its Xwayland,
# through KWin's ScreenShot2, frame by frame (support/kwin_frames.cpp), over a backdrop window of
# a colour of its own, since KWin draws no frame round the window here. Once any of the window
# shows, its client area is the settled one, never the black or the desktop that a window mapped
# before it has drawn itself holds. Under xfwm4 that holds from the first picture of its frame
# on. KWin draws its frame round an Xwayland window before Xwayland has handed it the window's
# first picture, whatever the window does (a bare Qt window's shows black meanwhile, this
# program's shows nothing), so there the client area alone is judged.
#
#   first_picture.sh PROGRAM PROBE KIND [STARTS]     KIND: xfwm4, kwin-xwayland
set -euo pipefail
program=$(realpath "$1")
probe=$(realpath "$2")
kind=$3
starts=${4:-5}

here=$(cd "$(dirname "$0")" && pwd)
source "$here/support/prelude.sh"
case $kind in
xfwm4) need_tools Xvfb xfwm4 dbus-daemon xdotool xwininfo xprop ;;
kwin-xwayland) need_tools kwin_wayland Xwayland dbus-send xdotool xwininfo xprop xmessage ;;
*) echo "no compositor named $kind"; exit 2 ;;
esac
if [[ $kind == xfwm4 ]]; then
    source "$here/support/x_session.sh"
else
    source "$here/support/desktop_session.sh"
    desktop_isolate "$0" "$@"
fi
load_layout
fail_prefix=$kind
make_program_work
if [[ $kind == xfwm4 ]]; then
    x_session_start xfwm4-compositing 1280x800x24 || fail "the X session did not start"
else
    desktop_session_start "$kind" || fail "the $kind session did not start"
    # KWin's desktop is black, as the window's own pixmap is before it is drawn.
    xmessage -bg '#40a040' -geometry 1280x760+0+0 backdrop >/dev/null 2>&1 &
    at_exit "kill $! 2>/dev/null"
    sleep 1
fi

# Where the window goes: each desktop puts a new window in the same place each time, on a screen
# with no other.
(exec "$program") >"$work/stdout" 2>"$work/stderr" &
app=$!
id=$(find_window '^Quellmark Dice Rolling System') || fail "the window did not appear"
sleep 0.5 # placed
read -r x y width height <<<"$(xwininfo -id "$id" | sed -n -e 's/^ *Absolute upper-left X: *//p' \
    -e 's/^ *Absolute upper-left Y: *//p' -e 's/^ *Width: *//p' -e 's/^ *Height: *//p' | tr '\n' ' ')"
# _NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom
top=$(xprop -id "$id" _NET_FRAME_EXTENTS | sed -n 's/.* = [0-9]*, [0-9]*, \([0-9]*\), .*/\1/p')
top=${top:-0}
if [[ $kind == xfwm4 ]]; then
    ((top > 0)) || fail "xfwm4 gave the window no frame above it"
fi
read -r want_width want_height <<<"${window_size[*]}"
[[ "$width $height" == "$want_width $want_height" ]] || fail "the client area is $width x $height"
echo "the client area at $x,$y, $top rows of frame above it"
stop_process "$app" "the program"
app=""
gone() { ! xdotool search --onlyvisible --name '^Quellmark Dice Rolling System' >/dev/null 2>&1; }

frame_counts=0
[[ $kind == xfwm4 ]] && frame_counts=1
ignore=$(IFS=,; echo "${rect_Text2[*]}")
for ((start = 1; start <= starts; start++)); do
    wait_until 10 gone || fail "start $start: the last window stayed"
    sleep 0.5 # the compositor's last picture of it
    "$probe" "$program" 1.5 "$x" "$y" "$width" "$height" "$top" "$ignore" >"$work/frames" ||
        fail "start $start: the screen could not be read, or no compositor runs"
    # MS FRAME CLIENT UNSETTLED, one line for each picture that differs from the one before.
    # The client area counts as shown once more than a row of it has changed: a frame drawn
    # round it can reach into its edge (KWin's, by a few dozen pixels).
    verdict=$(awk -v area="$((width * height))" -v row="$width" -v frame="$frame_counts" '
        $2 > 0 && !framed { framed = $1 }
        ((frame && $2 > 0) || $3 > row) && !shown { shown = $1 }
        ((frame && $2 > 0) || $3 > row) && $4 > 0 && !bad { bad = $0 }
        END {
            if (!shown) { print "the window never showed"; exit }
            if ($3 < area / 2) { print "the window did not stay shown"; exit }
            if (bad) {
                split(bad, f, " ")
                printf "at %s ms the compositor showed the window with %d pixels of its client area not yet drawn (%d of its frame, %d of its client area shown)\n", f[1], f[4], f[2], f[3]
                exit
            }
            printf "ok %s", shown
            if (framed && framed < shown) printf " (its frame alone from %s ms on)", framed
            printf "\n"
        }' "$work/frames")
    [[ $verdict == ok* ]] || fail "start $start: $verdict; every picture: $(tr '\n' ';' <"$work/frames" | cut -c1-600)"
    read -r _ shown_ms framed <<<"$verdict"
    echo "ok: start $start, the window first shown $shown_ms ms after the start, drawn${framed:+ $framed}"
done
echo "PASS: the first picture under a compositor"
