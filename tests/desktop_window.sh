#!/usr/bin/env bash
# The real program in the desktops most players run, GNOME Shell and KWin, each a session of the
# test's own, the program left to choose its platform as a launcher leaves it: the keyboard focus
# at start (typed digits land in the count field), the title, nothing offered but the close box,
# the client area held at its size against every maximise, tile, resize and full screen that the
# desktop's keys, its title bar and its scripts ask for, a roll with its cue, every text
# readable in the desktop's light and dark colours, and the close box ending the program with
# status 0. Everything is seen as the desktop has it: its window list and its screenshots.
#
#   desktop_window.sh PROGRAM CUE.WAV KIND      KIND: gnome, gnome-wayland, kwin-x11,
#                                               kwin-wayland, kwin-xwayland
set -euo pipefail
program=$(realpath "$1")
cue=$(realpath "$2")
kind=$3

here=$(cd "$(dirname "$0")" && pwd)
source "$here/support/prelude.sh"
case $kind in
gnome) need_tools gnome-shell Xwayland gdbus gsettings xprop xdotool wmctrl xmessage ;;
gnome-wayland) need_tools gnome-shell gdbus gsettings ;;
kwin-x11) need_tools kwin_x11 Xvfb xdotool xprop xwininfo wmctrl xmessage dbus-send ;;
kwin-wayland) need_tools kwin_wayland dbus-send ;;
kwin-xwayland) need_tools kwin_wayland Xwayland dbus-send xdotool xprop xwininfo wmctrl xmessage ;;
*) echo "no desktop named $kind"; exit 2 ;;
esac
need_tools convert compare
source "$here/support/desktop_session.sh"
source "$here/support/contrast.sh"
desktop_isolate "$0" "$@"

load_layout
fail_prefix=$kind
make_program_work
desktop_session_start "$kind" || fail "the $kind session did not start"
platform=$(desktop_platform)
title_pattern='^Quellmark Dice Rolling System'
read -r width_designed height_designed <<<"${window_size[*]}"

mkdir "$work/cwd"
cp "$cue" "$work/cwd/HAR233.WAV"

# The desktop's colours, as its own programs get them: GTK's Adwaita on GNOME, which Qt reads
# through its GTK platform theme, and KDE's colour scheme in kdeglobals on KWin, which Qt reads
# by itself in a Plasma session.
theme_environment() { # light|dark
    local scheme
    case $(desktop_family) in
    gnome)
        theme_env=(QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita)
        [[ $1 == light ]] || theme_env[1]=GTK_THEME=Adwaita:dark
        ;;
    kwin)
        [[ $1 == light ]] && scheme=BreezeLight || scheme=BreezeDark
        cp "/usr/share/color-schemes/$scheme.colors" "$XDG_CONFIG_HOME/kdeglobals"
        theme_env=(XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true KDE_SESSION_VERSION=5)
        ;;
    esac
}

start_program() { # light|dark
    theme_environment "$1"
    rm -f "$work/out.raw"
    # Under AddressSanitizer, leaks are not checked: Qt's Wayland plugin leaves its keyboard
    # state and display queues to the end of the process. They are checked offscreen and on X11.
    (cd "$work/cwd" && exec env "${theme_env[@]}" \
        ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
        SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/out.raw" "$program") \
        >"$work/stdout" 2>"$work/stderr" &
    app=$!
}

# The window as the desktop has it: its client area on the screen (x y width height) and its
# states; then, from a screenshot, where the window's ground is (left top: the client area less
# the program's own title bar, where it draws one) and its extent.
info=""
read_window() {
    info=$(desktop_window_info "$title_pattern") || true
    read -r x y width height states <<<"$info" || true
    states=" ${states:-} "
    [[ -n $info ]]
}
ground=""
shoot() { # FILE
    desktop_screenshot "$1" || return 1
    read_window || return 1
    # Within the client area, bordered with black so that the trim keeps the ground's extent.
    ground=$(convert "$1" -alpha off -crop "${width}x${height}+${x}+${y}" +repage -fill black \
        +opaque 'rgb(192,192,255)' -bordercolor black -border 1 -trim -format '%w %h %X %Y' \
        info: 2>/dev/null || true)
    read -r ground_width ground_height left top <<<"$ground" || return 1
    left=$((x + ${left#+} - 1))
    top=$((y + ${top#+} - 1))
}
pixel() { convert "$1" -alpha off -format "%[pixel:p{$2,$3}]" info:; }
# Shown whole and painted: the ground at its designed extent, the total's white inside it.
shown_whole() {
    shoot "$work/screen.png" &&
        [[ "$ground_width x $ground_height" == "$width_designed x $height_designed" ]] &&
        [[ "$(pixel "$work/screen.png" $((left + rect_Result[0] + 6)) $((top + rect_Result[1] + 6)))" == "srgb(255,255,255)" ]]
}
area() { # NAME [INSET]: the control's place on the screen, less INSET pixels all round
    local -n rect=rect_$1
    local inset=${2:-0}
    echo "$((rect[2] - 2 * inset))x$((rect[3] - 2 * inset))+$((left + rect[0] + inset))+$((top + rect[1] + inset))"
}
differs() { # BEFORE AFTER AREA
    local count
    count=$(compare -metric AE -extract "$3" "$1" "$2" null: 2>&1 || true)
    ((${count%% *} > 0))
}
alive() {
    kill -0 "$app" 2>/dev/null && return 0
    local status=0
    wait "$app" || status=$?
    app=""
    fail "$1: the program ended with status $status"
}

wait_for_window() { # WHAT
    wait_until 20 read_window || fail "$1: the window did not appear"
    wait_until 20 shown_whole ||
        fail "$1: the window was not shown whole within 20 s (ground ${ground:-not found}; $info)"
    # The client area as the desktop sized it at start: what every request must leave it.
    client_designed="$width $height"
}

# --- Light colours: everything ------------------------------------------------------------
start_program light
wait_for_window "start"
if grep -qi "fatal\|error" "$work/stderr"; then fail "start: the program reported an error"; fi
[[ $platform == wayland || "$client_designed" == "$width_designed $height_designed" ]] ||
    fail "start: the client area is $client_designed"

# Typing at once: the keyboard focus reaches the window by itself, with no click.
focused() { read_window && [[ $states == *" focused "* ]]; }
wait_until 5 focused || fail "the window did not get the keyboard focus ($info)"
cp "$work/screen.png" "$work/start.png"
# Each key changes Text2, none lost while the window comes up: its look after the key is none
# of those it had before, with the text cursor shown and hidden as it blinks.
looks_before() {
    local i
    rm -f "$work"/look-*.png
    for i in 1 2 3 4 5; do
        shoot "$work/look-$i.png" || fail "no screenshot"
        sleep 0.25
    done
}
typed() {
    local look
    shoot "$work/typed.png" || return 1
    for look in "$work"/look-*.png; do
        differs "$look" "$work/typed.png" "$(area Text2 1)" || return 1
    done
}
for key in 5 5; do
    looks_before
    desktop_type "$key"
    wait_until 5 typed || fail "a key typed at start did not reach Text2"
done
# Above the groups, where nothing but the window's ground is: unchanged by the typing.
above="$((rect_Result[0] + rect_Result[2] - rect_Frame2[0]))x$((rect_Result[1]))+$((left + rect_Frame2[0]))+$top"
if differs "$work/start.png" "$work/typed.png" "$above"; then
    fail "the keys typed at start changed something besides Text2"
fi

title=$(desktop_window_title "$title_pattern")
[[ "$title" == "Quellmark Dice Rolling System ã" ]] || fail "title: $title"

# What the desktop offers for the window, in its frame and its menus: the close box alone.
abilities=" $(desktop_window_abilities "$title_pattern") "
# A full screen is offered by KWin to every Wayland window, which has no way to decline it
# beforehand: there the requests below must show that it changes nothing.
refused=(maximize resize)
[[ $(desktop_family) == kwin && $platform == wayland ]] || refused+=(fullscreen)
[[ $abilities == *" close "* ]] || fail "the desktop offers no close:$abilities"
for ability in "${refused[@]}"; do
    [[ $abilities != *" $ability "* ]] || fail "the desktop offers $ability:$abilities"
done

# After each attempt the client area must be back at its size, in no forced state, and stay
# so: a desktop that gave in late shows it after the pause.
designed_now() {
    read_window && [[ "$width $height" == "$client_designed" ]] &&
        [[ $states != *" maximized "* && $states != *" fullscreen "* ]]
}
expect_designed() { # WHAT
    wait_until 3 designed_now || true
    sleep 0.3
    alive "$1"
    read_window || fail "$1: the window is gone"
    [[ "$width $height" == "$client_designed" ]] || fail "$1: the client area is $width x $height"
    [[ $states != *" maximized "* && $states != *" fullscreen "* ]] || fail "$1: the window is$states"
}
# The desktop's keys act on the active window: the window gets it back first if an attempt
# took it away.
keys() { # WHAT KEY...
    local what=$1
    shift
    wait_until 5 focused || desktop_activate "$title_pattern"
    wait_until 5 focused || fail "$what: the window could not be activated ($info)"
    desktop_key "$@"
    expect_designed "$what"
}
# The title bar: the program's own above the ground where it draws one (Wayland alone), else
# the frame's above the client area. Its top, bottom and right end on the screen:
title_bar() {
    read_window || fail "the window is gone"
    if ((top > y)); then
        bar_top=$y bar_bottom=$top bar_right=$((left + width_designed))
    else
        local frame_x frame_y frame_width frame_height
        read -r frame_x frame_y frame_width frame_height <<<"$(desktop_window_frame "$title_pattern")"
        ((frame_y < y)) || fail "no title bar above the client area (frame $frame_x $frame_y $frame_width $frame_height)"
        bar_top=$frame_y bar_bottom=$y bar_right=$((frame_x + frame_width))
    fi
}
title_bar
title_x=$((x + width / 3))
title_y=$(((bar_top + bar_bottom) / 2))

# The desktop's maximise key reaches the desktop: an ordinary window beside the program,
# which may be maximised, is maximised by it.
case $(desktop_family) in
gnome) maximise_key=(Super_L Up) ;;
kwin) maximise_key=(Super_L Prior) ;;
esac
if [[ $platform == x11 ]]; then
    xmessage -title "ordinary window" -geometry 300x200+40+40 "an ordinary window" &
    ordinary=$!
    at_exit '[[ -z $ordinary ]] || stop_process "$ordinary" "the ordinary window"'
    ordinary_info=""
    ordinary_maximised() {
        ordinary_info=$(desktop_window_info '^ordinary window$') && [[ " $ordinary_info " == *" maximized "* ]]
    }
    ordinary_active() {
        ordinary_info=$(desktop_window_info '^ordinary window$') && [[ " $ordinary_info " == *" focused "* ]]
    }
    wait_until 10 eval '[[ -n "$(desktop_window_info "^ordinary window\$")" ]]' ||
        fail "the ordinary window did not appear"
    desktop_activate '^ordinary window$'
    wait_until 5 ordinary_active || fail "the ordinary window was not activated ($ordinary_info)"
    desktop_key "${maximise_key[@]}"
    wait_until 5 ordinary_maximised ||
        fail "the maximise key (${maximise_key[*]}) did not maximise an ordinary window ($ordinary_info)"
    stop_process "$ordinary" "the ordinary window"
    ordinary=""
fi

case $(desktop_family) in
gnome)
    keys "Super+Up, maximise" Super_L Up
    keys "Alt+F10, maximise" Alt_L F10
    keys "Super+Left, tile to the left half" Super_L Left
    keys "Super+Right, tile to the right half" Super_L Right
    keys "Super+Down, restore" Super_L Down
    ;;
kwin)
    keys "Meta+PgUp, maximise" Super_L Prior
    keys "Meta+Left, tile to the left" Super_L Left
    keys "Meta+Right, tile to the right" Super_L Right
    keys "Meta+Up, tile to the top" Super_L Up
    keys "Meta+Down, tile to the bottom" Super_L Down
    ;;
esac
# Resizing from the keyboard: the desktop's resize key, then arrows and Return.
keys "Alt+F8, resize from the keyboard" Alt_L F8
desktop_key Right; desktop_key Right; desktop_key Down; desktop_key Down; desktop_key Return
expect_designed "Alt+F8 and arrows, resize from the keyboard"
desktop_click "$title_x" "$title_y" 1 2
expect_designed "a double click on the title bar"
requests=(maximize fullscreen resize)
# KWin's own actions, behind its shortcuts and its window menu.
[[ $(desktop_family) == gnome ]] || requests+=(slotWindowMaximize slotWindowMaximizeVertical
    slotWindowMaximizeHorizontal slotWindowFullScreen slotWindowQuickTileLeft
    slotWindowQuickTileRight slotWindowQuickTileTop slotWindowQuickTileBottom
    slotWindowQuickTileTopLeft slotWindowQuickTileBottomRight slotWindowGrowHorizontal
    slotWindowGrowVertical slotWindowShrinkHorizontal slotWindowShrinkVertical)
for request in "${requests[@]}"; do
    desktop_window_request "$title_pattern" "$request" || fail "$request: the desktop's script failed"
    expect_designed "$request, asked by a script of the desktop"
done
if [[ $platform == x11 ]]; then
    # Other programs ask the window manager through the window's X11 properties.
    window=$(find_window "$title_pattern") || fail "no X11 window"
    wmctrl -i -r "$window" -b add,maximized_vert,maximized_horz
    expect_designed "a maximise asked by another program"
    wmctrl -i -r "$window" -b add,fullscreen
    expect_designed "a full screen asked by another program"
    xdotool windowsize "$window" 700 500
    expect_designed "a resize of the X11 window itself"
fi
wait_until 5 shown_whole || fail "after the requests: the ground is ${ground:-not found}"

# Never minimised out of reach: where the desktop offers a minimise anyway (KWin's box, and
# GNOME's Super+H on Wayland), the window comes back at once, shown and focused. Checked with
# DICE_EXPECT_MINIMISE_UNDONE=1, for a program that undoes a minimise.
case $(desktop_family) in
gnome) minimise_key=(Super_L h) ;;
kwin) minimise_key=(Super_L Next) ;;
esac
back() { read_window && [[ $states == *" focused "* && $states != *" minimized "* ]] && shown_whole; }
if [[ $abilities == *" minimize "* || $(desktop_family) == gnome && $platform == wayland ]]; then
    if [[ ${DICE_EXPECT_MINIMISE_UNDONE:-0} == 1 ]]; then
        keys "${minimise_key[*]}, minimise" "${minimise_key[@]}"
        wait_until 3 back || fail "${minimise_key[*]}: the window did not come back ($info)"
        desktop_window_request "$title_pattern" minimize || fail "minimize: the desktop's script failed"
        wait_until 3 back || fail "a minimise asked by a script: the window did not come back ($info)"
    else
        echo "note: the desktop can minimise the window; that it comes back is not checked" \
            "(DICE_EXPECT_MINIMISE_UNDONE=1)"
    fi
fi

# A roll: the cue plays, the total changes and then holds still.
read -r roll_x roll_y <<<"$(centre Command1)"
cp "$work/screen.png" "$work/before.png"
desktop_click $((left + roll_x)) $((top + roll_y))
wait_until 5 test -s "$work/out.raw" || fail "no sound reached the audio device"
changed() { shoot "$work/after.png" && differs "$work/before.png" "$work/after.png" "$(area Result)"; }
wait_until 10 changed || fail "Result did not change after Roll"
# Over once the total has held still for half a second: its frames come a tenth of a second
# apart (five alike in a row by a chance of 1 in 1,296 only).
settled() {
    cp "$work/after.png" "$work/previous.png"
    sleep 0.5
    shoot "$work/after.png" && ! differs "$work/previous.png" "$work/after.png" "$(area Result)"
}
wait_until 10 settled || fail "the roll did not end within 10 s"

# Every caption and field as it reads on the screen.
readable() { # THEME IMAGE
    local control measured
    for control in "${count_choices[@]}" "${die_choices[@]}" Text1 Text2 Command1 Result; do
        measured=$(ink_contrast "$2" "$(area "$control" 4)")
        echo "$1 $control: $measured"
        awk -v r="${measured%% *}" 'BEGIN { exit !(r >= 4.5) }' ||
            fail "$1: $control reads at ${measured% *} : 1 on ${measured#* }"
    done
}
readable light "$work/after.png"
field_light=$(ink_contrast "$work/after.png" "$(area Text1 4)")

# The close box, at the right end of the title bar: as wide as the bar is high.
close_box() {
    title_bar
    desktop_click $((bar_right - (bar_bottom - bar_top) / 2)) $(((bar_top + bar_bottom) / 2))
}
close_box
expect_end 10 "the close box"

# --- Dark colours: the look and the end again ---------------------------------------------
start_program dark
wait_for_window "start in dark colours"
readable dark "$work/screen.png"
# The fields take the desktop's colours: dark ones prove that the dark scheme reached the
# program, so that the contrasts above are those a player of the dark desktop meets.
field_dark=$(ink_contrast "$work/screen.png" "$(area Text1 4)")
read -r red green blue <<<"$(printf '%d %d %d' 0x${field_dark:(-6):2} 0x${field_dark:(-4):2} 0x${field_dark:(-2):2})"
awk -v l="$(colour_luminance "$red" "$green" "$blue")" 'BEGIN { exit !(l < 0.2) }' ||
    fail "dark colours: Text1's ground is ${field_dark#* } (light: ${field_light#* })"
close_box
expect_end 10 "the close box in dark colours"
echo "PASS: window under $kind ($platform)"
