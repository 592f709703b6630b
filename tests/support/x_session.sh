# A private X session for tests and benchmarks: Xvfb on a display of its own and, if asked, a
# window manager. Source this file, then call
#
#   x_session_start [WINDOW_MANAGER] [SCREEN]     e.g. x_session_start openbox 1024x768x24
#
# It exports DISPLAY and returns once the server answers and the window manager has framed a
# window of its own; it stops both when the calling shell exits, whatever the reason, through
# at_exit (tests/support/prelude.sh), which keeps the caller's own EXIT trap. The server's and
# the window manager's output goes to stderr, each line marked with its name, so that a failed
# test's log shows what they said.

source "$(dirname "${BASH_SOURCE[0]}")/prelude.sh"

x_session_pids=()
x_session_names=()
x_session_dir=""
x_session_stopping_installed=""

x_session_stop() {
    local i pid
    # Newest first: the window manager (and the children of its session bus) before the server.
    for ((i = ${#x_session_pids[@]} - 1; i >= 0; i--)); do
        pid=${x_session_pids[i]}
        if [[ ${x_session_names[i]} == "session bus" ]]; then
            # What the bus started for the window manager (xfconfd) writes its settings when it
            # ends: it must be gone before the caller removes its folders.
            local child
            for child in $(pgrep -P "$pid" 2>/dev/null || true); do
                stop_process "$child" "a process of the session bus" 5
            done
        fi
        stop_process "$pid" "${x_session_names[i]}" 5
    done
    x_session_pids=()
    x_session_names=()
    [[ -z $x_session_dir ]] || rm -rf "$x_session_dir"
    x_session_dir=""
}

# Runs "$@" in the background with its output marked and sent to stderr; records its pid.
x_session_spawn() {
    local name=$1
    shift
    "$@" > >(sed -u "s/^/[$name] /" >&2) 2>&1 &
    x_session_pids+=($!)
    x_session_names+=("$name")
}

x_session_wm_announced() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

# The check property says that a window manager holds the screen, not that it handles windows
# yet: openbox, for one, can leave a window mapped during its own start-up unmanaged until some
# other event wakes it. So a probe window is mapped and must be framed (WM_STATE or
# _NET_FRAME_EXTENTS) before the session counts as ready; it is mapped again each second that
# it is not.
x_session_wait_for_wm() {
    local probe_pid probe="" title="x_session probe $$ $RANDOM" start remapped=0
    if ! wait_until 20 x_session_wm_announced; then
        echo "x_session: the window manager did not announce itself within 20 s" >&2
        return 1
    fi
    xmessage -title "$title" -geometry +0+0 probe >/dev/null 2>&1 &
    probe_pid=$!
    _x_session_probe_found() {
        probe=$(xdotool search --name "^$title\$" 2>/dev/null | head -1 || true)
        [[ -n $probe ]]
    }
    _x_session_probe_framed() {
        xprop -id "$probe" WM_STATE 2>/dev/null | grep -q 'window state' ||
            xprop -id "$probe" _NET_FRAME_EXTENTS 2>/dev/null | grep -q ' = '
    }
    if ! wait_until 20 _x_session_probe_found; then
        stop_process "$probe_pid" "the probe window" 5
        echo "x_session: the probe window was not created within 20 s" >&2
        return 1
    fi
    start=$SECONDS
    until wait_until 1 _x_session_probe_framed; do
        if ((SECONDS - start >= 20)); then
            stop_process "$probe_pid" "the probe window" 5
            echo "x_session: the window manager did not frame a window within 20 s" >&2
            return 1
        fi
        xdotool windowmap "$probe" 2>/dev/null || true
        remapped=$((remapped + 1))
    done
    ((remapped == 0)) || echo "x_session: the probe window was framed after $remapped more map(s)" >&2
    stop_process "$probe_pid" "the probe window" 5
}

x_session_start() {
    local wm=${1:-} screen=${2:-800x600x24}
    if [[ -z $x_session_stopping_installed ]]; then
        at_exit x_session_stop
        x_session_stopping_installed=1
    fi
    x_session_dir=$(mktemp -d "${TMPDIR:-/tmp}/quellmark-dice-xsession.XXXXXX")
    local display_file=$x_session_dir/display
    # -displayfd picks a free display, so sessions started side by side never collide. Without
    # -noreset the server resets whenever its last client leaves, and refuses connections
    # meanwhile: a program started just then (with no window manager, nothing else is connected)
    # cannot connect.
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$display_file" \
        > >(sed -u 's/^/[Xvfb] /' >&2) 2>&1 &
    x_session_pids+=($!)
    x_session_names+=(Xvfb)
    _x_session_display_known() { [[ -s $display_file ]]; }
    if ! wait_until 20 _x_session_display_known; then
        echo "x_session: Xvfb did not start within 20 s" >&2
        return 1
    fi
    export DISPLAY=":$(cat "$display_file")"
    [[ -n $wm ]] || return 0
    case "$wm" in
    openbox) x_session_spawn openbox openbox --sm-disable ;;
    xfwm4)
        # xfwm4 reads its settings over D-Bus (xfconf): give it a session bus of its own, and
        # no accessibility bus, which would start one more.
        local bus
        bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1) || return 1
        x_session_pids+=("$(sed -n 2p <<<"$bus")")
        x_session_names+=("session bus")
        DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus") NO_AT_BRIDGE=1 \
            x_session_spawn xfwm4 xfwm4 --compositor=off --sm-client-disable
        ;;
    *) x_session_spawn "$wm" "$wm" ;;
    esac
    x_session_wait_for_wm
}
