# A private X session for tests and benchmarks: Xvfb on a display of its own and, if asked, a
# window manager. Source this file, then call
#
#   x_session_start [WINDOW_MANAGER] [SCREEN]     e.g. x_session_start openbox 1024x768x24
#                                                 (xfwm4-compositing: xfwm4 with its compositor)
#
# It exports DISPLAY and returns once the server answers and the window manager has framed a
# window of its own; it stops both when the calling shell exits, whatever the reason, through
# at_exit (tests/support/prelude.sh), which keeps the caller's own EXIT trap. The server's and
# the window manager's output goes to stderr, each line marked with its name, so that a failed
# test's log shows what they said.
#
#   x_expect_closed WINDOW SECONDS WHAT
#
# after a close of the program's WINDOW: $app ends within SECONDS with status 0, or the test fails,
# saying which of the two went wrong: the window still on the screen (the close did not reach it)
# or the window gone and the program still running (with its threads' stacks). It also fails when
# the keyboard map changed since the session started (x_keymap_steady, which needs
# DICE_KEYMAP_WATCH): the window manager then took its key grabs again, and a close key could slip
# past them.

source "$(dirname "${BASH_SOURCE[0]}")/prelude.sh"

x_session_pids=()
x_session_names=()
x_session_dir=""
x_session_bus=""
x_session_stopping_installed=""
x_session_keymap_log=""

x_session_stop() {
    local i pid
    # Newest first: the window manager (and the children of its session bus) before the server.
    for ((i = ${#x_session_pids[@]} - 1; i >= 0; i--)); do
        pid=${x_session_pids[i]}
        if [[ ${x_session_names[i]} == "session bus" ]]; then
            # What the bus started for the window manager (xfconfd, which the bus does not
            # keep as its child) writes its settings when it ends: it must be gone before the
            # caller removes its folders.
            local client
            for client in $(x_session_bus_clients "$pid"); do
                stop_process "$client" "a client of the session bus" 5
            done
        fi
        stop_process "$pid" "${x_session_names[i]}" 5
    done
    x_session_pids=()
    x_session_names=()
    [[ -z $x_session_dir ]] || rm -rf "$x_session_dir"
    x_session_dir=""
    x_session_keymap_log=""
}

# The processes connected to the session bus of this session (started by it for the window
# manager), less the bus itself.
x_session_bus_clients() {
    local bus_pid=$1 name pid
    local ask=(dbus-send --bus="$x_session_bus" --print-reply --reply-timeout=2000
        --dest=org.freedesktop.DBus /org/freedesktop/DBus)
    for name in $("${ask[@]}" org.freedesktop.DBus.ListNames 2>/dev/null |
        sed -n 's/^ *string "\(:[^"]*\)"$/\1/p'); do
        pid=$("${ask[@]}" org.freedesktop.DBus.GetConnectionUnixProcessID "string:$name" \
            2>/dev/null | sed -n 's/^ *uint32 //p')
        [[ -n $pid && $pid != "$bus_pid" ]] && echo "$pid"
    done | sort -u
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
    # The first key that xdotool sends moves the server's keyboard over to the XTEST device, and
    # every client is told that the keyboard map changed. openbox then drops all its key grabs
    # and takes them again, one round trip at a time: the F4 of an Alt+F4 sent as the session's
    # first key can come in between and go to the focused window as a plain key, and the window
    # manager never closes it. The move is made here, before any window manager runs; no other
    # keyboard ever moves it back.
    if command -v xdotool >/dev/null; then
        xdotool key shift || return 1
    fi
    # From here on the map holds still: DICE_KEYMAP_WATCH (tests/support/keymap_watch.cpp) notes
    # every change, for x_keymap_steady.
    if [[ -n ${DICE_KEYMAP_WATCH:-} ]]; then
        x_session_keymap_log=$x_session_dir/keymap
        "$DICE_KEYMAP_WATCH" >"$x_session_keymap_log" 2> >(sed -u 's/^/[keymap_watch] /' >&2) &
        x_session_pids+=($!)
        x_session_names+=("the keymap watch")
        _x_session_keymap_watched() { grep -q '^ready$' "$x_session_keymap_log"; }
        if ! wait_until 10 _x_session_keymap_watched; then
            echo "x_session: the keymap watch did not start within 10 s" >&2
            return 1
        fi
    fi
    [[ -n $wm ]] || return 0
    case "$wm" in
    openbox) x_session_spawn openbox openbox --sm-disable ;;
    xfwm4 | xfwm4-compositing)
        # xfwm4 reads its settings over D-Bus (xfconf): give it a session bus of its own, and
        # no accessibility bus, which would start one more. Its compositor only where asked.
        local bus
        bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1) || return 1
        x_session_pids+=("$(sed -n 2p <<<"$bus")")
        x_session_names+=("session bus")
        x_session_bus=$(sed -n 1p <<<"$bus")
        local compositor=off
        [[ $wm == xfwm4-compositing ]] && compositor=on
        DBUS_SESSION_BUS_ADDRESS=$x_session_bus NO_AT_BRIDGE=1 \
            x_session_spawn xfwm4 xfwm4 --compositor=$compositor --sm-client-disable
        ;;
    *) x_session_spawn "$wm" "$wm" ;;
    esac
    x_session_wait_for_wm
}

x_window_shown() {
    xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'
}

x_keymap_steady() {
    local what=$1
    if [[ -z $x_session_keymap_log ]]; then
        fail "$what: DICE_KEYMAP_WATCH does not name the build's keymap_watch (${DICE_KEYMAP_WATCH:-unset})"
    fi
    if grep -q 'map changed' "$x_session_keymap_log"; then
        fail "$what: the keyboard map changed while the window manager ran:" \
            "$(grep -c 'map changed' "$x_session_keymap_log") change(s)"
    fi
}

x_expect_closed() {
    local window=$1 seconds=$2 what=$3
    if ! wait_until "$seconds" eval '! kill -0 "$app" 2>/dev/null'; then
        x_keymap_steady "$what"
        x_window_shown "$window" && fail "$what: the window is still there after $seconds s"
        program_stacks
        fail "$what: the window is gone, the program still runs after $seconds s"
    fi
    expect_end 0 "$what"
    x_keymap_steady "$what"
}
