# weston for the tests and benchmarks, on its X11 back end inside the caller's X session (so that
# xdotool can click into it), and the program's window found in weston's screenshots. Source it
# after x_session.sh, with $work made (make_work), an X session started and XDG_RUNTIME_DIR set:
#
#   weston_start [--protocol-log]   weston on the socket wayland-dice, 860 x 600, its output in
#                                   $work/weston (with every request as it arrives: WAYLAND_DEBUG=
#                                   server); stopped at exit
#   weston_find_window              sets width, height, left and top: the client area, found by
#                                   the window's ground in a screenshot ($work/screen.png)
#   weston_click X Y [ARGS...]      moves the pointer there, then clicks (xdotool click ARGS,
#                                   button 1 by default)

weston_pid=""

weston_start() {
    local -a debug=()
    [[ ${1:-} == --protocol-log ]] && debug=(env WAYLAND_DEBUG=server)
    if [[ -z $weston_pid ]]; then
        at_exit '[[ -z $weston_pid ]] || stop_process "$weston_pid" weston'
    fi
    # No on-screen keyboard: weston's would cover the window whenever a field has the focus. No
    # panel: its clock would commit beside the window in the log of what weston receives.
    printf '[core]\nidle-time=0\n[input-method]\npath=/bin/true\n[shell]\npanel-position=none\n' \
        >"$work/weston.ini"
    "${debug[@]}" weston --config="$work/weston.ini" --backend=x11-backend.so --use-pixman \
        --width=860 --height=600 --socket=wayland-dice >"$work/weston" 2>&1 &
    weston_pid=$!
    wait_until 20 test -S "$XDG_RUNTIME_DIR/wayland-dice" || return 1
    # weston follows the pointer only once it has entered weston's window: start it outside.
    xdotool mousemove 890 630
}

width=0
height=0
left=0
top=0
weston_find_window() {
    import -window root "$work/screen.png"
    read -r width height left top <<<"$(convert "$work/screen.png" -fill black \
        +opaque 'rgb(192,192,255)' -trim -format '%w %h %X %Y' info: 2>/dev/null)" || true
    left=${left#+}
    top=${top#+}
}

# weston takes the pointer's place from motion events: move first, then press. weston shows
# nowhere that it has taken a motion in, so the press follows after a pause.
weston_click() {
    xdotool mousemove "$1" "$2"
    sleep 0.15
    if (($# > 2)); then xdotool click "${@:3}"; else xdotool click 1; fi
}
