#!/usr/bin/env bash
# The real program on Wayland alone, under weston (its X11 back end, inside Xvfb, so that xdotool
# can click into it): every control of the window's frame is clicked, and the window stays alive
# at its designed size; then a roll, three rolls whose frames each reach weston as they are drawn,
# the window's own title bar dimmed while a message box of its own is active, and a close
# through the close box.
#
#   wayland_window.sh PROGRAM CUE.WAV
set -euo pipefail
program=$1
cue=$2

here=$(cd "$(dirname "$0")" && pwd)
source "$here/support/prelude.sh"
need_tools Xvfb weston xdotool import convert compare
source "$here/support/x_session.sh"
source "$here/support/weston.sh"
source "$here/support/wayland_frames.sh"
load_layout

make_program_work
fail_logs+=("$work/weston")
x_session_start "" 900x640x24 || fail "the X session did not start"
weston_start --protocol-log || fail "weston did not start within 20 s"

mkdir "$work/cwd"
cp "$cue" "$work/cwd/HAR233.WAV"
(cd "$work/cwd" && exec env -u DISPLAY -u QT_QPA_PLATFORM WAYLAND_DISPLAY=wayland-dice \
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/out.raw" "$program") \
    >"$work/stdout" 2>"$work/stderr" &
app=$!
read -r width_designed height_designed <<<"${window_size[*]}"

# Shown whole: the ground's extent is the client area's, the total's white inside it.
shown_whole() {
    weston_find_window
    [[ "$width x $height" == "$width_designed x $height_designed" ]] &&
        [[ "$(convert "$work/screen.png" -format "%[pixel:p{$((left + rect_Result[0] + 6)),$((top + rect_Result[1] + 6))}]" info:)" == "srgb(255,255,255)" ]]
}
wait_until 20 shown_whole || fail "the window did not appear whole within 20 s (${width:-0} x ${height:-0})"

check() {
    if ! kill -0 "$app" 2>/dev/null; then
        local status=0
        wait "$app" || status=$?
        fail "$1: the program ended with status $status"
    fi
    weston_find_window
    [[ "$width x $height" == "$width_designed x $height_designed" ]] ||
        fail "$1: the client area is $width x $height"
}
check "start"
if grep -qi "fatal\|error" "$work/stderr"; then fail "start: the program reported an error"; fi

# Below the window's own title bar, every choice at its place in the client area, and in its
# group: its face 3 pixels in from its top left corner, the two selected ones down.
faces=()
format=""
for name in "${count_choices[@]}" "${die_choices[@]}"; do
    declare -n rect=rect_$name
    format+="$name=%[pixel:p{$((left + rect[0] + 3)),$((top + rect[1] + 3))}] "
    if [[ " ${start_choices[*]} " == *" $name "* ]]; then
        faces+=("$name=srgb(16,24,64)")
    else
        faces+=("$name=srgb(72,104,192)")
    fi
    unset -n rect
done
seen=$(convert "$work/screen.png" -format "$format" info:)
[[ "$seen" == "${faces[*]} " ]] || fail "the choices are not where the layout puts them: $seen"

title_y=$((top - 12))
title_x=$((left + 150))
# Everything the frame offers, one after the other: a click, a double click (maximises in Qt's
# own title bar), a right click, and the places where Qt draws its minimise and maximise boxes.
# Each must change nothing: the pause before each check is the time a change would take to show.
weston_click "$title_x" "$title_y" 1
sleep 0.4; check "a click on the title"
weston_click "$title_x" "$title_y" --repeat 2 --delay 80 1
sleep 0.6; check "a double click on the title"
weston_click "$title_x" "$title_y" 3
sleep 0.4; xdotool key Escape; check "a right click on the title"
for offset in 36 60; do
    weston_click $((left + width_designed - offset)) "$title_y" 1
    sleep 0.6; check "a click $offset pixels left of the title bar's right end"
done
# A drag moves the window and changes nothing else.
before_left=$left
xdotool mousemove "$title_x" "$title_y"
sleep 0.15
xdotool mousedown 1
sleep 0.15
# Towards the middle, so that the window stays on the screen whole, whatever its size.
across=$((left > 150 ? -1 : 1))
down=$((top > 150 ? -1 : 1))
for step in 10 20 30 40; do
    xdotool mousemove $((title_x + across * step)) $((title_y + down * step))
    sleep 0.05
done
xdotool mouseup 1
moved() { weston_find_window; ((left != before_left)); }
wait_until 5 moved || fail "a drag of the title did not move the window"
sleep 0.3; check "a drag of the title"

# A roll: the cue plays and the total changes.
total_area() { echo "${rect_Result[2]}x${rect_Result[3]}+$((left + rect_Result[0]))+$((top + rect_Result[1]))"; }
convert "$work/screen.png" -crop "$(total_area)" "$work/before.png"
read -r roll_x roll_y <<<"$(centre Command1)"
weston_click $((left + roll_x)) $((top + roll_y)) 1
wait_until 5 test -s "$work/out.raw" || fail "no sound reached the audio device"
changed() {
    weston_find_window
    convert "$work/screen.png" -crop "$(total_area)" "$work/after.png"
    local count
    count=$(compare -metric AE "$work/before.png" "$work/after.png" null: 2>&1 || true)
    (( ${count%% *} > 0 ))
}
wait_until 10 changed || fail "Result did not change after Roll"
check "a roll"

# Each frame reaches weston as it is drawn, a tenth of a second after the one before. Many dice
# of many sides, so that two frames alike (which draw nothing new) are out of the question.
surface=$(wayland_main_surface "$work/weston")
[[ -n $surface ]] || fail "weston's log names no window surface"
if grep -q "set_\(panel\|background\|grab_surface\)(.*$surface)" "$work/weston"; then
    fail "weston's shell has a surface of the same id ($surface): its commits cannot be told apart"
fi
# The program's own title bar is in the surface, above the client area and as wide.
read -r surface_width surface_height <<<"$(wayland_surface_size "$work/weston" "$surface")"
((surface_width == width_designed)) || fail "the surface is $surface_width pixels wide, not $width_designed"
total_x=${rect_Result[0]}
total_y=$((surface_height - height_designed + rect_Result[1]))
choose_other() { # CHOICE FIELD TEXT
    read -r x y <<<"$(centre "$1")"
    weston_click $((left + x)) $((top + y)) 1
    read -r x y <<<"$(centre "$2")"
    weston_click $((left + x)) $((top + y)) 1
    xdotool key ctrl+a
    xdotool type --delay 30 "$3"
}
sleep 1 # the roll above ends: its ten frames take a second from the first
choose_other KEz_8 Text2 1000
choose_other Tip_0 Text1 1000000
sleep 0.3
for roll in 1 2 3; do
    first=$(($(wc -l <"$work/weston") + 1))
    weston_click $((left + roll_x)) $((top + roll_y)) 1
    frames() { wayland_frame_times "$work/weston" "$surface" "$first" "$total_x" "$total_y" "${rect_Result[2]}" "${rect_Result[3]}"; }
    all_frames() { (($(frames | wc -l) >= roll_frames)); }
    wait_until 10 all_frames || fail "roll $roll: weston received $(frames | wc -l) frames of the total, not $roll_frames: $(frames | tr '\n' ' ')"
    sleep 0.5 # a late extra frame would be here now
    mapfile -t times < <(frames)
    gaps=()
    for ((i = 1; i < ${#times[@]}; i++)); do
        gaps+=("$(awk -v a="${times[i - 1]}" -v b="${times[i]}" 'BEGIN { printf "%.0f", b - a }')")
    done
    # With these dice no two totals are alike: each frame sends a commit.
    ((${#times[@]} == roll_frames)) || fail "roll $roll: ${#times[@]} frames, not $roll_frames (gaps ${gaps[*]} ms)"
    # A frame left waiting in the connection arrives with the next one, or just before it: a gap
    # of almost none. A gap is otherwise the pause and the frame's own work, which a loaded
    # machine stretches, by hundreds of milliseconds on two busy cores: the cadence against its
    # goal is script/bench's to measure.
    for gap in "${gaps[@]}"; do
        ((gap >= 60)) || fail "roll $roll: frames ${gaps[*]} ms apart, one less than 60"
    done
    echo "ok: roll $roll, $roll_frames frames ${gaps[*]} ms apart at weston"
    check "roll $roll"
done

# The title bar shows whether the window is active: dimmed while the message box that stops a
# throw of an empty count is, and active again once the box is gone. Counted along the bar's
# second row, above its title: the box is narrower than the bar and cannot hide all of it. The
# box has the window's own title bar too, with no minimise box to lose it by.
bar_colours() { # the number of pixels of the active and of the inactive colour
    import -window root "$work/screen.png"
    convert "$work/screen.png" -crop "${width_designed}x1+${left}+$((top - 23))" -depth 8 txt:- |
        awk '/#101840/ { a++ } /#686CA0/ { i++ } END { print a + 0, i + 0 }'
}
read -r x y <<<"$(centre Text2)"
weston_click $((left + x)) $((top + y)) 1
xdotool key ctrl+a BackSpace
# "Other" chosen anew copies the emptied field into the count.
for choice in KEz_1 KEz_8; do
    read -r x y <<<"$(centre "$choice")"
    weston_click $((left + x)) $((top + y)) 1
done
weston_click $((left + roll_x)) $((top + roll_y)) 1
# (The box's own title bar, in the active colour, may cross that row.)
dimmed() { read -r active inactive <<<"$(bar_colours)"; ((inactive >= 200)); }
wait_until 5 dimmed || fail "with the message box active, the title bar shows $active pixels of its active colour and $inactive of its inactive one"
# The box's bar: the screen's one long run of the active bar's colour now (a selected choice's
# face, the same colour, is 65 pixels wide). Its close box, at the run's right end, closes it.
# The window's own bar is left out: on a loaded machine a screenshot can catch it dimmed in the
# row counted above and not yet in the others, and a click at the end of that run closes nothing.
read -r run_end run_y run_length <<<"$(convert "$work/screen.png" -depth 8 txt:- | awk -F '[,: ]+' \
    -v bar_top=$((top - (surface_height - height_designed))) -v bar_bottom="$top" '
    $2 >= bar_top && $2 < bar_bottom { next }
    /#101840/ { if ($2 == y && $1 == last + 1) n++; else n = 1; y = $2; last = $1
                if (n > best) { best = n; best_end = $1; best_y = $2 } }
    END { print best_end + 0, best_y + 0, best + 0 }')"
((run_length >= 250)) || fail "the message box has no title bar of the window's own (longest run $run_length)"
weston_click $((run_end - 10)) "$run_y" 1
lit() { read -r active inactive <<<"$(bar_colours)"; ((active >= 500 && inactive == 0)); }
wait_until 5 lit || fail "with the window active again, the title bar shows $active pixels of its active colour and $inactive of its inactive one"
check "the message box"

# The close box, at the right end of the title bar, ends the program.
weston_click $((left + width_designed - 12)) $((top - 12)) 1
expect_end 10 "the close box"
echo "PASS: window under weston"
