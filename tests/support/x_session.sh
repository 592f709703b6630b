# A private X session for tests and benchmarks: Xvfb on a display of its own and, if asked, a
# window manager. Source this file, then call
#
#   x_session_start [WINDOW_MANAGER] [SCREEN]     e.g. x_session_start openbox 1024x768x24
#
# It exports DISPLAY, waits until the server (and the window manager) answer, and stops both when
# the calling shell exits, whatever the reason. The caller's own EXIT trap, if any, must call
# x_session_stop itself.

x_session_pids=()

x_session_stop() {
    local pid
    for pid in "${x_session_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${x_session_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    x_session_pids=()
}

# Waits up to twenty seconds for the window manager to announce itself on the root window: a
# loaded machine (tests side by side, sanitizers) can take seconds to start one.
x_session_wait_for_wm() {
    local _
    for _ in $(seq 400); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        sleep 0.05
    done
    echo "x_session: the window manager did not start" >&2
    return 1
}

x_session_start() {
    local wm=${1:-} screen=${2:-800x600x24} display_file _
    display_file=$(mktemp)
    # -displayfd picks a free display, so sessions started side by side never collide.
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$display_file" 2>/dev/null &
    x_session_pids+=($!)
    trap x_session_stop EXIT
    for _ in $(seq 400); do [[ -s "$display_file" ]] && break; sleep 0.05; done
    if [[ ! -s "$display_file" ]]; then
        rm -f "$display_file"
        echo "x_session: Xvfb did not start" >&2
        return 1
    fi
    export DISPLAY=":$(cat "$display_file")"
    rm -f "$display_file"
    [[ -n "$wm" ]] || return 0
    case "$wm" in
    openbox) openbox --sm-disable >/dev/null 2>&1 & ;;
    xfwm4)
        # xfwm4 reads its settings over D-Bus (xfconf): give it a session bus of its own, and
        # no accessibility bus, which would start one more.
        local bus
        bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1) || return 1
        x_session_pids+=("$(sed -n 2p <<<"$bus")")
        DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus") NO_AT_BRIDGE=1 \
            xfwm4 --compositor=off --sm-client-disable >/dev/null 2>&1 &
        ;;
    *) "$wm" >/dev/null 2>&1 & ;;
    esac
    x_session_pids+=($!)
    x_session_wait_for_wm
}
