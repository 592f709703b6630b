#!/usr/bin/env bash
# The Windows installer and ZIP as a player meets them, under Wine in a prefix of their own, on a
# private X server with a window manager:
# - both carry the program, its cue and the DLLs it needs, and no DLL it does not need;
# - the installer installs silently to a chosen folder, and its Start-menu shortcut starts the
#   program in that folder: the title, a client area of 553 x 290, the fixed frame's Motif hints,
#   no taskbar entry, a title bar of its own, and a click on "Roll" that changes the total;
#   closing the window ends it;
# - the uninstaller leaves nothing behind;
# - the ZIP runs from a folder of its own, started from another working directory.
#
#   windows_package.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
# The window's size and places, and the version, as the build wrote them from the real window.
source "$build/tests/support/window_layout.sh"
installer=$build/quellmark-dice-$dice_version-win64.exe
archive=$build/quellmark-dice-$dice_version-win64.zip
objdump=x86_64-w64-mingw32-objdump
title='Quellmark Dice Rolling System'

here=$(cd "$(dirname "$0")" && pwd)
source "$here/support/x_session.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/quellmark-dice-test.XXXXXX")
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset WINEPATH
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wineserver -k 2>/dev/null || true # this prefix's server only
    for pid in "${pids[@]}"; do stop_process "$pid" "a program under Wine" 10; done
    x_session_stop
    rm -rf "$work"
}
fail() {
    echo "FAIL: $*"
    exit 1
}
[[ -f $installer && -f $archive ]] || fail "no installer or ZIP in $build"

export LC_ALL=C.UTF-8
x_session_start openbox 1024x768x24 || fail "the X session did not start"
trap cleanup EXIT
wineboot -i >/dev/null 2>&1
# No sound server for Wine to find or start: the cue goes to ALSA, which has no device here.
wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /t REG_SZ /d alsa /f >/dev/null 2>&1
system32=$WINEPREFIX/drive_c/windows/system32

# Every DLL a binary of the folder imports is either in the folder or the system's own, and every
# DLL in the folder is imported by the program or by a plugin it loads.
check_dlls() {
    local folder=$1 binary dll
    local -A shipped=() needed=()
    local queue=("$folder/quellmark-dice.exe" "$folder"/platforms/*.dll "$folder"/styles/*.dll)
    for dll in "$folder"/*.dll; do shipped[$(basename "${dll,,}")]=$dll; done
    while ((${#queue[@]})); do
        binary=${queue[0]}
        queue=("${queue[@]:1}")
        while read -r dll; do
            dll=${dll,,}
            if [[ -n ${shipped[$dll]:-} ]]; then
                [[ -n ${needed[$dll]:-} ]] || queue+=("${shipped[$dll]}")
                needed[$dll]=1
            elif [[ $dll != api-ms-win-* && ! -f $system32/$dll ]]; then
                fail "$(basename "$binary") needs $dll, which $folder lacks"
            fi
        done < <("$objdump" -p "$binary" | sed -n 's/^\s*DLL Name: //p')
    done
    for dll in "${!shipped[@]}"; do
        [[ -n ${needed[$dll]:-} ]] || fail "$folder carries $dll, which nothing needs"
    done
    [[ -f $folder/platforms/qwindows.dll ]] || fail "no windows platform plugin in $folder"
    [[ -f $folder/HAR233.WAV ]] || fail "no sound cue in $folder"
}

window_pid=
# Waits for the window, checks what the window manager and the player see, clicks "Roll", then
# closes the window and waits for the program started as $window_pid to end.
check_window() {
    local window shot_before=$work/before.png shot_after=$work/after.png
    # Searched for again and again: Wine maps and unmaps windows of its own meanwhile, and one
    # that goes during a search ends that search with an X error.
    window=$(find_window "^$title" 30) || fail "the window did not appear"
    sleep 1 # let the first paint land

    local name size state kind extents
    name=$(xprop -id "$window" -notype _NET_WM_NAME)
    [[ $name == "_NET_WM_NAME = \"$title ã\"" ]] || fail "title: $name"
    size=$(xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
    [[ $size == "${window_size[0]}x${window_size[1]}" ]] || fail "client area: $size"
    # Derived by Wine from the Win32 styles, as on Linux: functions move and close; decorations
    # border, title and menu.
    local motif
    motif=$(xprop -id "$window" -notype _MOTIF_WM_HINTS | sed 's/.*= //')
    [[ $motif == "0x3, 0x24, 0x1a, 0x0, 0x0" ]] || fail "Motif hints: $motif"
    state=$(xprop -id "$window" _NET_WM_STATE)
    grep -q _NET_WM_STATE_SKIP_TASKBAR <<<"$state" || fail "taskbar: $state"
    # Wine shows a tool window (WS_EX_TOOLWINDOW) as a utility window, an owned one as a dialog.
    kind=$(xprop -id "$window" _NET_WM_WINDOW_TYPE)
    if grep -q _NET_WM_WINDOW_TYPE_UTILITY <<<"$kind"; then fail "a tool window: $kind"; fi
    extents=$(xprop -id "$window" -notype _NET_FRAME_EXTENTS | sed 's/.*= //')
    IFS=', ' read -r -a frame <<<"$extents"
    ((${frame[2]:-0} > 10)) || fail "no title bar from the window manager: $extents"

    import -window "$window" "$shot_before"
    xdotool mousemove --window "$window" $((rect_Command1[0] + rect_Command1[2] / 2)) \
        $((rect_Command1[1] + rect_Command1[3] / 2)) click 1
    sleep 3 # the cue and ten frames
    import -window "$window" "$shot_after"
    local changed
    local total="${rect_Result[2]}x${rect_Result[3]}+${rect_Result[0]}+${rect_Result[1]}"
    changed=$(compare -metric AE -extract "$total" "$shot_before" "$shot_after" null: 2>&1 || true)
    ((${changed%% *} > 0)) || fail "the total did not change after Roll"
    cp "$shot_after" "$build/windows-window.png"

    xdotool windowactivate --sync "$window" key alt+F4
    for _ in $(seq 100); do kill -0 "$window_pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$window_pid" 2>/dev/null; then fail "the program did not end when its window was closed"; fi
    wait "$window_pid" || fail "the program ended with status $?"
}

snapshot() {
    # What a program could leave behind: the files outside the temporary folders, and the keys
    # of the machine's and the user's registry (Wine keeps them as text, written when its server
    # ends).
    wineserver -w
    (cd "$WINEPREFIX/drive_c" && find . -path '*/Temp' -prune -o -print | sort)
    grep -h '^\[' "$WINEPREFIX/system.reg" "$WINEPREFIX/user.reg" | sed 's/ [0-9]*$//' | sort
}

echo "-- the ZIP"
mkdir -p "$work/unpacked" "$work/elsewhere"
unzip -q "$archive" -d "$work/unpacked"
folder=$work/unpacked/quellmark-dice-$dice_version-win64
check_dlls "$folder"
(cd "$work/elsewhere" && exec wine "$folder/quellmark-dice.exe") >"$work/zip.log" 2>&1 &
window_pid=$!
pids+=("$window_pid")
check_window
wineserver -w

echo "-- the installer"
snapshot >"$work/before.txt"
# NSIS takes /D= unquoted and last; Wine would quote a folder with a blank in it.
target='C:\QuellmarkDice'
wine "$installer" /S "/D=$target" >/dev/null 2>&1 || fail "the installer failed with status $?"
installed=$WINEPREFIX/drive_c/QuellmarkDice
[[ -f $installed/quellmark-dice.exe ]] || fail "nothing was installed in $target"
diff <(cd "$folder" && find . | sort) <(cd "$installed" && find . ! -name Uninstall.exe | sort) \
    || fail "the installer and the ZIP carry different files"
lnk=$(find "$WINEPREFIX/drive_c" -name 'Quellmark Dice.lnk' | head -1)
[[ -n $lnk ]] || fail "no Start-menu shortcut"
grep -qxF "$target" < <(strings -el "$lnk") || fail "the shortcut's working folder is not $target"

# Started from its shortcut, as from the Start menu.
wine start /wait "$(winepath -w "$lnk")" >"$work/installed.log" 2>&1 &
window_pid=$!
pids+=("$window_pid")
check_window
wineserver -w

echo "-- the uninstaller"
wine "$target\\Uninstall.exe" /S >/dev/null 2>&1 || fail "the uninstaller failed with status $?"
# It works from a copy of itself in the temporary folder, and ends after the copy.
wineserver -w
[[ ! -e $installed ]] || fail "the uninstaller left $(cd "$installed" && find . | head -5)"
snapshot >"$work/after.txt"
left=$(comm -13 "$work/before.txt" "$work/after.txt")
[[ -z $left ]] || fail "the uninstaller left behind: $left"
echo "PASS: the Windows installer and ZIP"
