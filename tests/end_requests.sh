#!/usr/bin/env bash
# The system asking the real program to end: SIGTERM, SIGINT and SIGHUP end it as its close box
# does, with status 0, when idle, during a roll (at its next event pump) and during the cue
# (once the cue has ended).
#
#   end_requests.sh PROGRAM CUE.WAV
set -euo pipefail
program=$1
cue=$2

for tool in Xvfb xdotool; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is not installed"
        exit 77
    fi
done

here=$(cd "$(dirname "$0")" && pwd)
source "$here/support/x_session.sh"

work=$(mktemp -d)
app=""
cleanup() {
    [[ -n "$app" ]] && { kill -KILL "$app" 2>/dev/null || true; wait "$app" 2>/dev/null || true; }
    x_session_stop
    rm -rf "$work"
}
fail() {
    echo "FAIL: $*"
    [[ -s "$work/stderr" ]] && { echo "--- the program's stderr:"; head -c 4000 "$work/stderr"; }
    exit 1
}

export LC_ALL=C.UTF-8
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR" "$work/cwd"
cp "$cue" "$work/cwd/HAR233.WAV"

x_session_start "" 800x600x24 || fail "the X session did not start"
trap cleanup EXIT

now_ms() { date +%s%3N; }

# signal  when: idle, roll (half-way through the frames), cue (while it plays) or message (while
# the box that says why a throw stopped is open)
run() {
    local signal=$1 when=$2 window status=0 sent ended
    rm -f "$work/out.raw"
    (cd "$work/cwd" && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/out.raw" exec "$program") \
        >/dev/null 2>"$work/stderr" &
    app=$!
    window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Quellmark' | head -1 || true)
    [[ -n "$window" ]] || fail "$signal $when: the window did not appear"
    if [[ "$when" == message ]]; then
        # An empty count field, chosen with "Other": the throw stops with a message box.
        xdotool mousemove --window "$window" 48 249 click 1 key ctrl+a BackSpace
        xdotool mousemove --window "$window" 64 228 click 1
    fi
    if [[ "$when" != idle ]]; then
        xdotool mousemove --window "$window" 296 136 click 1
        for _ in $(seq 200); do [[ -s "$work/out.raw" ]] && break; sleep 0.01; done
        [[ -s "$work/out.raw" ]] || fail "$signal $when: the cue did not start"
        # The cue lasts half a second; the ten frames take one second after it.
        [[ "$when" == roll ]] && sleep 1
    fi
    if [[ "$when" == message ]]; then
        local boxes=0
        for _ in $(seq 100); do
            boxes=$(xdotool search --onlyvisible --name '^Quellmark' | wc -l)
            ((boxes == 2)) && break
            sleep 0.05
        done
        ((boxes == 2)) || fail "$signal $when: no message box appeared"
    fi
    sent=$(now_ms)
    kill -"$signal" "$app"
    for _ in $(seq 300); do kill -0 "$app" 2>/dev/null || break; sleep 0.01; done
    ended=$(now_ms)
    kill -0 "$app" 2>/dev/null && fail "$signal $when: the program did not end"
    wait "$app" || status=$?
    app=""
    ((status == 0)) || fail "$signal $when: the program ended with status $status"
    # A roll notices at its next pump, a tenth of a second away; the cue has at most half a
    # second left.
    local bound=$([[ "$when" == cue ]] && echo 1500 || echo 1000)
    (( ended - sent < bound )) || fail "$signal $when: it took $((ended - sent)) ms to end"
    echo "ok: $signal $when, ended after $((ended - sent)) ms"
}

for signal in TERM INT HUP; do
    run "$signal" idle
    run "$signal" roll
done
run TERM cue
run TERM message
echo "PASS: end requests"
