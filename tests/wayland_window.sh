#!/usr/bin/env bash
# The real program on Wayland alone, under weston (its X11 back end, inside Xvfb, so that xdotool
# can click into it): every control of the window's frame is clicked, and the window stays alive
# at 553 x 290; then a roll and a close through the close box.
#
#   wayland_window.sh PROGRAM CUE.WAV
set -euo pipefail
program=$1
cue=$2

for tool in Xvfb weston xdotool import convert compare; do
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
    echo "FAIL: $*"
    for log in weston stderr; do
        if [[ -s "$work/$log" ]]; then
            echo "--- $log:"
            tail -c 4000 "$work/$log"
        fi
    done
    exit 1
}

export LC_ALL=C.UTF-8
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

x_session_start "" 900x640x24 || fail "the X session did not start"
trap cleanup EXIT

# No on-screen keyboard: weston's would cover the window whenever a field has the focus.
printf '[core]\nidle-time=0\n[input-method]\npath=/bin/true\n' >"$work/weston.ini"
weston --config="$work/weston.ini" --backend=x11-backend.so --use-pixman --width=860 \
    --height=600 --socket=wayland-dice >"$work/weston" 2>&1 &
pids+=($!)
for _ in $(seq 200); do [[ -S "$XDG_RUNTIME_DIR/wayland-dice" ]] && break; sleep 0.05; done
[[ -S "$XDG_RUNTIME_DIR/wayland-dice" ]] || fail "weston did not start"
# weston follows the pointer only once it has entered weston's window: start it outside.
xdotool mousemove 890 630

mkdir "$work/cwd"
cp "$cue" "$work/cwd/HAR233.WAV"
# Under AddressSanitizer, leaks are not checked here: Qt's Wayland plugin leaves its keyboard
# state and display queues to the end of the process (LeakSanitizer cannot name the frames once
# the plugin is gone). The program's own leaks are checked offscreen and on X11.
(cd "$work/cwd" && exec env -u DISPLAY -u QT_QPA_PLATFORM WAYLAND_DISPLAY=wayland-dice \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/out.raw" "$program") \
    >"$work/stdout" 2>"$work/stderr" &
app=$!
pids+=($app)

# The client area on screen: the pixels of the window's ground, found in a screenshot.
ground=""
find_window() {
    import -window root "$work/screen.png"
    ground=$(convert "$work/screen.png" -fill black +opaque 'rgb(192,192,255)' -trim \
        -format '%w %h %X %Y' info: 2>/dev/null || true)
    read -r width height left top <<<"$ground" || true
    left=${left#+}
    top=${top#+}
}
for _ in $(seq 100); do
    find_window
    [[ "${width:-0}" -gt 100 ]] && break
    sleep 0.1
done
[[ "${width:-0}" -gt 100 ]] || fail "the window did not appear"
sleep 0.3

check() {
    if ! kill -0 "$app" 2>/dev/null; then
        local status=0
        wait "$app" || status=$?
        fail "$1: the program ended with status $status"
    fi
    find_window
    [[ "$width x $height" == "553 x 290" ]] || fail "$1: the client area is $width x $height"
}
check "start"
if grep -qi "fatal\|error" "$work/stderr"; then fail "start: the program reported an error"; fi

# weston takes the pointer's place from motion events: move first, then press.
click_at() {
    xdotool mousemove "$1" "$2"
    sleep 0.15
    xdotool click "${@:3}"
}

title_y=$((top - 12))
title_x=$((left + 150))
# Everything the frame offers, one after the other: a click, a double click (maximises in Qt's
# own title bar), a right click, and the places where Qt draws its minimise and maximise boxes.
click_at "$title_x" "$title_y" 1
sleep 0.4; check "a click on the title"
click_at "$title_x" "$title_y" --repeat 2 --delay 80 1
sleep 0.6; check "a double click on the title"
click_at "$title_x" "$title_y" 3
sleep 0.4; xdotool key Escape; check "a right click on the title"
for offset in 36 60; do
    click_at $((left + 553 - offset)) "$title_y" 1
    sleep 0.6; check "a click $offset pixels left of the title bar's right end"
done
# A drag moves the window and changes nothing else.
before_left=$left
xdotool mousemove "$title_x" "$title_y"
sleep 0.15
xdotool mousedown 1
sleep 0.15
direction=$(( left > 150 ? -1 : 1 )) # towards the middle, so the window stays on screen whole
for step in 10 20 30 40; do
    xdotool mousemove $((title_x + direction * step)) $((title_y + step))
    sleep 0.05
done
xdotool mouseup 1
sleep 0.5; check "a drag of the title"
(( left != before_left )) || fail "a drag of the title did not move the window"

# A roll: the cue plays and the total changes.
convert "$work/screen.png" -crop "153x97+$((left + 384))+$((top + 88))" "$work/before.png"
click_at $((left + 296)) $((top + 136)) 1
sleep 2.8
check "a roll"
[[ -s "$work/out.raw" ]] || fail "no sound reached the audio device"
convert "$work/screen.png" -crop "153x97+$((left + 384))+$((top + 88))" "$work/after.png"
changed=$(compare -metric AE "$work/before.png" "$work/after.png" null: 2>&1 || true)
(( ${changed%% *} > 0 )) || fail "Result did not change after Roll"

# The close box, at the right end of the title bar, ends the program.
click_at $((left + 553 - 12)) $((top - 12)) 1
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.05; done
kill -0 "$app" 2>/dev/null && fail "the close box did not end the program"
status=0
wait "$app" || status=$?
((status == 0)) || fail "the program ended with status $status after its close box"
echo "PASS: window under weston"
