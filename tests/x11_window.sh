#!/usr/bin/env bash
# Starts the real program under a real X server with a window manager, as a player would, and
# checks what the window manager and the player see: title, fixed size, no minimise or maximise,
# no taskbar entry, the icon, the colours on screen, and that "Roll" plays the cue and throws.
#
#   x11_window.sh PROGRAM [CUE.WAV]
#
# With CUE.WAV the cue is put in the program's working directory; without, the working directory
# is empty and the program must find its installed cue.
set -euo pipefail
program=$1
cue=${2:-}

for tool in Xvfb openbox xdotool xprop import convert compare; do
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
    wait "${pids[@]}" 2>/dev/null || true
    x_session_stop
    rm -rf "$work"
}
fail() {
    echo "FAIL: $*"
    if [[ -s "$work/stderr" ]]; then
        echo "--- the program's stderr:"
        head -c 20000 "$work/stderr"
    fi
    exit 1
}

export LC_ALL=C.UTF-8
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

x_session_start openbox || fail "the X session did not start"
trap cleanup EXIT

mkdir "$work/cwd"
if [[ -n "$cue" ]]; then
    cp "$cue" "$work/cwd/HAR233.WAV"
fi
(cd "$work/cwd" && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/out.raw" exec "$program") \
    >"$work/stdout" 2>"$work/stderr" &
app=$!
pids+=($app)

window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Quellmark Dice Rolling System' | head -1 || true)
[[ -n "$window" ]] || fail "the window did not appear"
sleep 0.5 # let the first paint land

title=$(xprop -id "$window" -notype _NET_WM_NAME)
[[ "$title" == '_NET_WM_NAME = "Quellmark Dice Rolling System ã"' ]] || fail "title: $title"

hints=$(xprop -id "$window" WM_NORMAL_HINTS)
grep -q 'minimum size: 553 by 290' <<<"$hints" || fail "minimum size: $hints"
grep -q 'maximum size: 553 by 290' <<<"$hints" || fail "maximum size: $hints"

# _MOTIF_WM_HINTS = flags, functions, decorations, ...: no minimise (functions 8, decorations
# 0x20) and no maximise (functions 0x10, decorations 0x40).
motif=$(xprop -id "$window" -notype _MOTIF_WM_HINTS | sed 's/.*= //')
IFS=', ' read -r -a fields <<<"$motif"
(( (fields[0] & 1) && !(fields[1] & 0x18) )) || fail "motif functions: $motif"
(( (fields[0] & 2) && !(fields[2] & 0x60) )) || fail "motif decorations: $motif"

state=$(xprop -id "$window" _NET_WM_STATE)
grep -q '_NET_WM_STATE_SKIP_TASKBAR' <<<"$state" || fail "taskbar: $state"

icon=$(xprop -id "$window" _NET_WM_ICON | head -3)
grep -q 'Icon (32 x 32)' <<<"$icon" || fail "icon: $icon"

pixel() { convert "$1" -format "%[pixel:p{$2,$3}]" info:; }
import -window "$window" "$work/before.png"
[[ "$(pixel "$work/before.png" 3 3)" == "srgb(192,192,255)" ]] || fail "window colour $(pixel "$work/before.png" 3 3)"
[[ "$(pixel "$work/before.png" 390 94)" == "srgb(255,255,255)" ]] || fail "Result colour $(pixel "$work/before.png" 390 94)"
[[ "$(pixel "$work/before.png" 384 120)" == "srgb(0,0,0)" ]] || fail "Result border $(pixel "$work/before.png" 384 120)"
[[ "$(pixel "$work/before.png" 296 100)" == "srgb(255,255,255)" ]] || fail "Roll colour $(pixel "$work/before.png" 296 100)"

xdotool mousemove --window "$window" 296 136 click 1
for _ in $(seq 100); do [[ -s "$work/out.raw" ]] && break; sleep 0.05; done
[[ -s "$work/out.raw" ]] || fail "no sound reached the audio device"
sleep 2.5 # the cue and ten frames
import -window "$window" "$work/after.png"
changed=$(compare -metric AE -extract 153x97+384+88 "$work/before.png" "$work/after.png" null: 2>&1 || true)
(( ${changed%% *} > 0 )) || fail "Result did not change after Roll"

# Closing the window ends the program.
xdotool windowactivate --sync "$window" key alt+F4
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.05; done
if kill -0 "$app" 2>/dev/null; then fail "the program did not end when its window was closed"; fi
wait "$app" || fail "the program ended with status $?"
echo "PASS: window under X11"
