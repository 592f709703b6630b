#!/usr/bin/env bash
# Starts the real program under a real X server with a window manager, as a player would, and
# checks what the window manager and the player see: title, fixed size, no minimise or maximise,
# its taskbar entry (openbox leaves a window off the taskbar out of Alt+Tab), the icon, the
# colours on screen, and that "Roll" plays the cue and throws.
#
#   x11_window.sh PROGRAM [CUE.WAV]
#
# With CUE.WAV the cue is put in the program's working directory; without, the working directory
# is empty and the program must find its installed cue.
set -euo pipefail
program=$1
cue=${2:-}

here=$(cd "$(dirname "$0")" && pwd)
source "$here/support/prelude.sh"
need_tools Xvfb openbox xdotool xprop xmessage import convert compare
source "$here/support/x_session.sh"
load_layout

make_program_work

x_session_start openbox || fail "the X session did not start"
# The pointer starts in the middle of the screen, where openbox puts the window's Roll: away
# with it, so that the colours below are the window's own and not those of a control under it.
xdotool mousemove 0 0

mkdir "$work/cwd"
if [[ -n "$cue" ]]; then
    cp "$cue" "$work/cwd/HAR233.WAV"
fi
(cd "$work/cwd" && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/out.raw" exec "$program") \
    >"$work/stdout" 2>"$work/stderr" &
app=$!

window=$(find_window '^Quellmark Dice Rolling System') || fail "the window did not appear"
read -r width height <<<"${window_size[*]}"
read -r roll_x roll_y <<<"$(centre Command1)"
# The first paint has landed once the window shows its ground and the total's.
pixel() { convert "$1" -format "%[pixel:p{$2,$3}]" info:; }
painted() {
    import -window "$window" "$work/before.png" 2>/dev/null &&
        [[ "$(pixel "$work/before.png" 3 3)" == "srgb(192,192,255)" ]] &&
        [[ "$(pixel "$work/before.png" $((rect_Result[0] + 6)) $((rect_Result[1] + 6)))" == "srgb(255,255,255)" ]]
}
wait_until 10 painted || fail "the window was not painted within 10 s"

title=$(xprop -id "$window" -notype _NET_WM_NAME)
[[ "$title" == '_NET_WM_NAME = "Quellmark Dice Rolling System ã"' ]] || fail "title: $title"

hints=$(xprop -id "$window" WM_NORMAL_HINTS)
grep -q "minimum size: $width by $height" <<<"$hints" || fail "minimum size: $hints"
grep -q "maximum size: $width by $height" <<<"$hints" || fail "maximum size: $hints"

# _MOTIF_WM_HINTS = flags, functions, decorations, ...: no minimise (functions 8, decorations
# 0x20) and no maximise (functions 0x10, decorations 0x40).
motif=$(xprop -id "$window" -notype _MOTIF_WM_HINTS | sed 's/.*= //')
IFS=', ' read -r -a fields <<<"$motif"
(( (fields[0] & 1) && !(fields[1] & 0x18) )) || fail "motif functions: $motif"
(( (fields[0] & 2) && !(fields[2] & 0x60) )) || fail "motif decorations: $motif"

# openbox leaves a window that is off the taskbar out of Alt+Tab too: the window keeps its place.
state=$(xprop -id "$window" _NET_WM_STATE)
if grep -q '_NET_WM_STATE_SKIP_TASKBAR' <<<"$state"; then fail "taskbar: $state"; fi

icon=$(xprop -id "$window" _NET_WM_ICON | head -3)
grep -q 'Icon (32 x 32)' <<<"$icon" || fail "icon: $icon"

expect_pixel() {
    local what=$1 x=$2 y=$3 colour=$4 seen
    seen=$(pixel "$work/before.png" "$x" "$y")
    [[ $seen == "$colour" ]] || fail "$what at $x,$y: $seen, not $colour"
}
expect_pixel "window colour" 3 3 "srgb(192,192,255)"
expect_pixel "Result colour" $((rect_Result[0] + 6)) $((rect_Result[1] + 6)) "srgb(255,255,255)"
expect_pixel "Result border" "${rect_Result[0]}" $((rect_Result[1] + 32)) "srgb(0,0,0)"
expect_pixel "Roll colour" "$roll_x" $((rect_Command1[1] + 12)) "srgb(255,255,255)"

xdotool mousemove --window "$window" "$roll_x" "$roll_y" click 1
wait_until 5 test -s "$work/out.raw" || fail "no sound reached the audio device"
# The total changes with the first of its frames; the roll ends with the tenth.
changed() {
    import -window "$window" "$work/after.png" 2>/dev/null || return 1
    local count
    count=$(compare -metric AE -extract "$(inside Result)" "$work/before.png" "$work/after.png" null: 2>&1 || true)
    (( ${count%% *} > 0 ))
}
wait_until 10 changed || fail "Result did not change after Roll"
# The roll is over once the total has held still for half a second: its frames come a tenth of a
# second apart (two in a row alike now and then, five never but by a chance of 1 in 1,296).
settled() {
    cp "$work/after.png" "$work/previous.png"
    sleep 0.5
    import -window "$window" "$work/after.png" 2>/dev/null || return 1
    local count
    count=$(compare -metric AE "$work/previous.png" "$work/after.png" null: 2>&1 || true)
    (( ${count%% *} == 0 ))
}
wait_until 10 settled || fail "the roll did not end within 10 s"

# Closing the window ends the program: the window manager's close key, once the roll is over
# and the window has the focus from the click. The close during a roll is tested offscreen.
focused() {
    [[ "$(xdotool getwindowfocus 2>/dev/null)" == "$window" ]] &&
        xprop -root _NET_ACTIVE_WINDOW | grep -q "$(printf '0x%x' "$window")\$"
}
wait_until 5 focused || fail "the window did not have the focus after the click on Roll"
xdotool key alt+F4
x_expect_closed "$window" 10 "Alt+F4"
echo "PASS: window under X11"
