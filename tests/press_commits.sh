#!/usr/bin/env bash
# The Roll button's looks as the Wayland compositor receives them: for a press and a release
# 100 ms apart, as a hand makes them, and for both close together, as a virtual pointer sends
# them, the button's pressed look and its released look each reach the compositor while the cue
# that the click starts still plays, in that order: each in the first half of the wait between
# its event and the roll's first total, which follows the cue and the first pause. A look held
# back by the cue reaches the compositor with the first total. Read from the compositor's
# WAYLAND_DEBUG=server log, where the button events it sends and the commits it receives stand
# with the times it sent and received them. The times themselves are printed; how soon they
# come on a machine at rest is a figure for measurements.md, not a bound here, where a loaded
# machine's scheduling alone can hold a program back for tens of milliseconds.
#
#   press_commits.sh PROGRAM CUE.WAV KIND      KIND: weston, gnome-wayland, kwin-wayland
set -euo pipefail
program=$(realpath "$1")
cue=$(realpath "$2")
kind=$3

here=$(cd "$(dirname "$0")" && pwd)
source "$here/support/prelude.sh"
case $kind in
weston) need_tools Xvfb weston xdotool import convert ;;
gnome-wayland) need_tools gnome-shell gdbus gsettings convert ;;
kwin-wayland) need_tools kwin_wayland dbus-send convert ;;
*) echo "no compositor named $kind"; exit 2 ;;
esac
if [[ $kind != weston ]]; then
    source "$here/support/desktop_session.sh"
    desktop_isolate "$0" "$@"
fi
source "$here/support/wayland_frames.sh"
load_layout
fail_prefix=$kind
make_program_work

# The compositor, logging what it receives and sends; its log, and the screen as it shows it.
if [[ $kind == weston ]]; then
    source "$here/support/x_session.sh"
    source "$here/support/weston.sh"
    x_session_start "" 900x640x24 || fail "the X session did not start"
    weston_start --protocol-log || fail "weston did not start within 20 s"
    export WAYLAND_DISPLAY=wayland-dice
    fail_logs+=("$work/weston")
    log=$work/weston
    screenshot() { import -window root "$1"; }
else
    WAYLAND_DEBUG=server desktop_session_start "$kind" || fail "the $kind session did not start"
    log=$desktop_log
    screenshot() { desktop_screenshot "$1"; }
fi

mkdir "$work/cwd"
cp "$cue" "$work/cwd/HAR233.WAV"
(cd "$work/cwd" && exec env -u DISPLAY -u QT_QPA_PLATFORM -u WAYLAND_DEBUG \
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/out.raw" "$program") \
    >"$work/stdout" 2>"$work/stderr" &
app=$!

# The window's ground on the screen, its extent the client area's: left and top of the client
# area, below the window's own title bar.
read -r width_designed height_designed <<<"${window_size[*]}"
found() {
    screenshot "$work/screen.png" 2>/dev/null || return 1
    local ground
    ground=$(convert "$work/screen.png" -alpha off -fill black +opaque 'rgb(192,192,255)' \
        -bordercolor black -border 1 -trim -format '%w %h %X %Y' info: 2>/dev/null) || return 1
    read -r width height left top <<<"$ground"
    left=$((${left#+} - 1))
    top=$((${top#+} - 1))
    [[ "$width x $height" == "$width_designed x $height_designed" ]]
}
wait_until 20 found || fail "the window was not shown whole within 20 s"
kill -0 "$app" 2>/dev/null || fail "the program ended at start"
surface=$(wayland_main_surface "$log")
[[ -n $surface ]] || fail "the compositor's log names no window surface"
read -r roll_x roll_y <<<"$(centre Command1)"
roll_x=$((left + roll_x))
roll_y=$((top + roll_y))

# A press and a release on Roll, HOLD ms apart, through the compositor's own input.
press_and_release() { # HOLD
    case $kind in
    weston)
        xdotool mousemove "$roll_x" "$roll_y"
        sleep 0.15 # weston takes the pointer's place from the motion first
        if (($1 > 0)); then
            xdotool mousedown 1
            sleep "0.$(printf %03d "$1")"
            xdotool mouseup 1
        else
            xdotool click 1
        fi
        ;;
    gnome-wayland)
        gnome_eval "(globalThis.dicePointer.notify_absolute_motion(GLib.get_monotonic_time(), $roll_x, $roll_y), '')" >/dev/null
        sleep 0.15
        if (($1 > 0)); then
            gnome_eval "(globalThis.dicePointer.notify_button(GLib.get_monotonic_time(), 1, Clutter.ButtonState.PRESSED), '')" >/dev/null
            sleep "0.$(printf %03d "$1")"
            gnome_eval "(globalThis.dicePointer.notify_button(GLib.get_monotonic_time(), 1, Clutter.ButtonState.RELEASED), '')" >/dev/null
        else
            gnome_eval "(() => { const t = GLib.get_monotonic_time();
                globalThis.dicePointer.notify_button(t, 1, Clutter.ButtonState.PRESSED);
                globalThis.dicePointer.notify_button(t + 1, 1, Clutter.ButtonState.RELEASED);
                return ''; })()" >/dev/null
        fi
        ;;
    kwin-wayland) kwin_fake_input click "$roll_x" "$roll_y" 1 1 "$1" ;;
    esac
}

# From line FIRST of the log on: "TIME press", "TIME release", "TIME roll" (a commit that
# repaints the button: damage within its columns) and "TIME total" (one within the total's),
# in the order the compositor logged them. Times in milliseconds; libwayland's clock is 2^32
# microseconds long and starts again from 0, which is undone here.
events() { # FIRST
    local -a roll=("${rect_Command1[@]}") total=("${rect_Result[@]}")
    tail -n "+$1" "$log" | awk -v surface="$surface" \
        -v roll_left="${roll[0]}" -v roll_right="$((roll[0] + roll[2]))" \
        -v total_left="${total[0]}" -v total_right="$((total[0] + total[2]))" '
        function time(line,   t) {
            t = line
            sub(/^[^[]*\[ */, "", t)
            t += 0
            if (seen && t < last - 2147483.648) offset += 4294967.296
            seen = 1
            last = t
            return t + offset
        }
        /-> wl_pointer@[0-9]+\.button\(/ {
            split($0, a, /[(,)]/)
            printf "%.3f %s\n", time($0), (a[5] + 0 == 1 ? "press" : "release")
            next
        }
        index($0, "] " surface ".damage_buffer(") {
            split($0, a, /[(,)]/)
            if (a[2] + 0 >= roll_left && a[2] + a[4] <= roll_right) roll = 1
            if (a[2] + 0 >= total_left && a[2] + a[4] <= total_right) total = 1
            next
        }
        index($0, "] " surface ".commit()") {
            t = time($0)
            if (roll) printf "%.3f roll\n", t
            if (total) printf "%.3f total\n", t
            roll = total = 0
        }'
}

for hold in 100 0; do
    what="press and release ${hold} ms apart"
    first=$(($(wc -l <"$log") + 1))
    press_and_release "$hold"
    rolled() { events "$first" | grep -q ' total$'; }
    wait_until 10 rolled || fail "$what: no total reached the compositor within 10 s"
    kill -0 "$app" 2>/dev/null || fail "$what: the program ended"
    events "$first" >"$work/events"
    # The first press and release, the button's commits after each, and the first total.
    read -r verdict <<<"$(awk '
        $2 == "press" && !press { press = $1; next }
        $2 == "release" && press && !release { release = $1; next }
        $2 == "roll" && press && !down { down = $1; next }
        $2 == "roll" && down && release && !up { up = $1; next }
        $2 == "total" && !total { total = $1 }
        END {
            if (!press || !release) { print "no press and release reached the program"; exit }
            if (!down) { print "no pressed look reached the compositor"; exit }
            if (!up) { print "no released look reached the compositor after the release"; exit }
            late = ""
            if (down - press > (total - press) / 2) late = late sprintf(" the pressed look %.1f ms after the press;", down - press)
            if (up - release > (total - release) / 2) late = late sprintf(" the released look %.1f ms after the release;", up - release)
            if (release - press >= 50 && down > release) late = late " the pressed look only after the release;"
            if (up > total) late = late " the released look after the first total;"
            if (late != "") {
                printf "late:%s (pressed look %.1f ms after the press, released look %.1f ms after the release)\n", late, down - press, up - release
                exit
            }
            printf "ok %.1f %.1f\n", down - press, up - release
        }' "$work/events")"
    [[ $verdict == ok* ]] || fail "$what: $verdict ($(tr '\n' ' ' <"$work/events" | cut -c1-400))"
    read -r _ down_ms up_ms <<<"$verdict"
    echo "ok: $what: pressed look $down_ms ms after the press, released look $up_ms ms after the release"
    # The roll's ten frames and their pauses end before the next press.
    sleep 2
done

kill -0 "$app" 2>/dev/null || fail "the program ended"
stop_process "$app" "the program" 10
app=""
echo "PASS: Roll's looks at the compositor, $kind"
