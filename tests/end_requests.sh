#!/usr/bin/env bash
# The system asking the real program to end: SIGTERM, SIGINT and SIGHUP end it as its close box
# does, with status 0, when idle, during a roll (at its next event pump) and during the cue
# (once the cue has ended).
#
#   end_requests.sh PROGRAM CUE.WAV
set -euo pipefail
program=$1
cue=$2

here=$(cd "$(dirname "$0")" && pwd)
source "$here/support/prelude.sh"
need_tools Xvfb xdotool
source "$here/support/x_session.sh"
load_layout

make_program_work
mkdir "$work/cwd"
cp "$cue" "$work/cwd/HAR233.WAV"

x_session_start "" 800x600x24 || fail "the X session did not start"
read -r roll_x roll_y <<<"$(centre Command1)"
read -r other_x other_y <<<"$(centre KEz_8)"
text2_x=$((rect_Text2[0] + 8))
text2_y=$((rect_Text2[1] + rect_Text2[3] / 2))

now_ms() { date +%s%3N; }

# signal  when: idle, roll (half-way through the frames), cue (while it plays) or message (while
# the box that says why a throw stopped is open)
run() {
    local signal=$1 when=$2 window status=0 sent ended
    rm -f "$work/out.raw"
    (cd "$work/cwd" && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/out.raw" exec "$program") \
        >/dev/null 2>"$work/stderr" &
    app=$!
    window=$(find_window '^Quellmark') || fail "$signal $when: the window did not appear"
    if [[ "$when" == message ]]; then
        # An empty count field, chosen with "Other": the throw stops with a message box.
        xdotool mousemove --window "$window" "$text2_x" "$text2_y" click 1 key ctrl+a BackSpace
        xdotool mousemove --window "$window" "$other_x" "$other_y" click 1
    fi
    if [[ "$when" != idle ]]; then
        xdotool mousemove --window "$window" "$roll_x" "$roll_y" click 1
        wait_until 5 test -s "$work/out.raw" || fail "$signal $when: the cue did not start"
        # The cue lasts half a second; the ten frames take one second after it.
        [[ "$when" == roll ]] && sleep 1
    fi
    if [[ "$when" == message ]]; then
        two_windows() { (($(xdotool search --onlyvisible --name '^Quellmark' 2>/dev/null | wc -l) == 2)); }
        wait_until 5 two_windows || fail "$signal $when: no message box appeared"
    fi
    sent=$(now_ms)
    kill -"$signal" "$app"
    while kill -0 "$app" 2>/dev/null && (($(now_ms) - sent < 3000)); do sleep 0.01; done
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
