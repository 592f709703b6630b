#!/usr/bin/env bash
# The window of the Windows build on the windows platform at one DPI, under Wine on a private X
# server with openbox, in a Wine prefix of its own whose LogPixels is that DPI:
# - the real program: a client area of 553 x 290 times the scale, and the Motif hints that Wine
#   derives from the Win32 styles the same as on Linux (functions move and close; decorations
#   border, title and menu); then, with the frame Wine draws as Windows would, a screenshot,
#   windows-window-DPI.png in the build folder;
# - the frame test (styles, system menu, maximise and size requests) and the look test's measure
#   of every caption, the total and the fields shown whole, on the windows platform.
#
#   windows_window.sh BUILD_DIR DPI PROGRAM FRAME_TEST LOOK_TEST
set -euo pipefail
build=$(cd "$1" && pwd)
dpi=$2
program=$3
frame_test=$4
look_test=$5
title='Quellmark Dice Rolling System'

for tool in Xvfb openbox xdotool xprop xwininfo import; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is not installed"
        exit 77
    fi
done

here=$(cd "$(dirname "$0")" && pwd)
source "$here/support/x_session.sh"

# wine-run sets the prefix up at its first run; the DPI is set in it before any window opens.
export DICE_WINEPREFIX=$build/wine-prefix-$dpi
work=$(mktemp -d)
app=
cleanup() {
    [[ -z $app ]] || kill "$app" 2>/dev/null || true
    WINEPREFIX=$DICE_WINEPREFIX wineserver -k 2>/dev/null || true # this prefix's server only
    [[ -z $app ]] || wait "$app" 2>/dev/null || true
    x_session_stop
    rm -rf "$work"
}
fail() {
    echo "FAIL at $dpi DPI: $*"
    exit 1
}

export LC_ALL=C.UTF-8
# Room for the window at twice the size, with its frame.
x_session_start openbox 1600x1200x24 || fail "the X session did not start"
trap cleanup EXIT
"$build/wine-run" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
    >/dev/null || fail "the DPI could not be set"

scaled() { echo $(((($1 * dpi * 2 + 96) / 96) / 2)); } # rounded to the nearest pixel
# The window's size as the build's layout tool reads it from the real window.
[[ -n ${DICE_LAYOUT:-} && -f $DICE_LAYOUT ]] || fail "DICE_LAYOUT does not name window_layout.sh"
source "$DICE_LAYOUT"
expected="$(scaled "${window_size[0]}")x$(scaled "${window_size[1]}")"

# Starts the program and waits for its window, whose X id it puts in $window.
start_program() {
    "$build/wine-run" "$program" >"$work/program.log" 2>&1 &
    app=$!
    window=$(find_window "^$title" 30) || fail "the window did not appear"
    sleep 1 # let the first paint land
}
# Closes the window as a player would, and waits for the program to end.
close_program() {
    xdotool windowactivate --sync "$window" key alt+F4
    for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$app" 2>/dev/null; then fail "the program did not end when its window was closed"; fi
    wait "$app" || fail "the program ended with status $?"
    app=
}
x_size() {
    xwininfo -id "$1" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'
}

echo "-- the program at $dpi DPI, framed by the window manager"
start_program
size=$(x_size "$window")
[[ $size == "$expected" ]] || fail "client area: $size, not $expected"
# flags (functions and decorations given), functions, decorations, input mode, status.
motif=$(xprop -id "$window" -notype _MOTIF_WM_HINTS | sed 's/.*= //')
echo "_MOTIF_WM_HINTS: $motif"
IFS=', ' read -r -a fields <<<"$motif"
# Functions move 0x4 and close 0x20; decorations border 0x2, title 0x8 and menu 0x10.
[[ ${fields[0]:-} == 0x3 && ${fields[1]:-} == 0x24 && ${fields[2]:-} == 0x1a ]] \
    || fail "Motif hints: $motif, not 0x3, 0x24, 0x1a"
close_program

# Wine draws the frame itself, as Windows would, when told the window manager must not: the
# screenshot shows the window as a player on Windows sees it.
echo "-- the program at $dpi DPI, framed by Wine"
"$build/wine-run" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f \
    >/dev/null || fail "Wine's own frame could not be chosen"
start_program
import -window "$window" "$build/windows-window-$dpi.png" 2>/dev/null || fail "no screenshot"
echo "screenshot: $build/windows-window-$dpi.png, $(x_size "$window") with the frame"
close_program
"$build/wine-run" reg delete 'HKCU\Software\Wine\X11 Driver' /v Decorated /f >/dev/null

echo "-- the frame test at $dpi DPI"
DICE_DPI=$dpi "$build/wine-run" "$frame_test" -platform windows \
    || fail "the frame test failed"
echo "-- the look test at $dpi DPI"
"$build/wine-run" "$look_test" -platform windows textsWhole || fail "the look test failed"
echo "PASS: the window at $dpi DPI"
