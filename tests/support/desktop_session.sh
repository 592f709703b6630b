# A private desktop session for tests and benchmarks: GNOME Shell or KWin, each with the buses,
# the folders and the X11 display numbers of its own, stopped with everything it started however
# the calling shell ends. Source it after tests/support/prelude.sh, then:
#
#   desktop_isolate "$0" "$@"     first of all: runs the calling script again in namespaces of
#                                 its own (network, mounts, processes) and returns there
#   desktop_session_start KIND    gnome           GNOME Shell on Wayland with its Xwayland
#                                 gnome-wayland   GNOME Shell on Wayland alone
#                                 kwin-x11        KWin on Xvfb
#                                 kwin-wayland    KWin on Wayland alone
#                                 kwin-xwayland   KWin on Wayland with its Xwayland
#   desktop_window_info REGEX     "x y width height state..." of the first window whose title
#                                 matches: its client area on the screen, then words among
#                                 maximized, fullscreen, minimized, focused; or nothing
#   desktop_window_frame REGEX    "x y width height" of its frame, title bar included
#   desktop_window_title REGEX    its title
#   desktop_activate REGEX        makes it the active window, as a click on it would
#   desktop_window_abilities REGEX  words among close, minimize, maximize, resize, fullscreen:
#                                 what the desktop lets the player do with it
#   desktop_window_request REGEX WHAT   asks the desktop to maximize, fullscreen, resize or
#                                 minimize it, as another program or a script would
#   desktop_key KEY...            presses the keys together, through the desktop's own input
#                                 (X11 key names: super+Up is "Super_L Up")
#   desktop_type TEXT             types the characters of TEXT (digits and letters)
#   desktop_click X Y [BUTTON] [COUNT]   moves the pointer there and clicks, through the desktop
#   desktop_screenshot FILE       the whole screen as the desktop shows it, as PNG
#   desktop_platform              x11 or wayland: what a program started now runs on
#   desktop_kwin_x11_compose=O2   set before desktop_session_start: kwin_x11 composites with
#                                 OpenGL (KWIN_COMPOSE), where it otherwise does not composite
#
# The program started under the session inherits DISPLAY and WAYLAND_DISPLAY as the desktop
# sets them. Everything the session starts lives in the processes' namespace that
# desktop_isolate made: when the calling script ends, the kernel ends whatever is left.

source "$(dirname "${BASH_SOURCE[0]}")/prelude.sh"
source "$(dirname "${BASH_SOURCE[0]}")/gnome_shell.sh"

desktop_support=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
desktop_kind=""
desktop_pids=()
desktop_names=()
desktop_log=""

# X servers take their display number from lock files in /tmp and sockets in /tmp/.X11-unix
# and in the abstract namespace; mutter and KWin choose theirs with no option (:0 first). In
# namespaces of its own, the calling script gets a /tmp of its own (the host's folders bound
# in, less X's files) and abstract sockets of its own: any display number is free there, and
# nothing of the session can reach the host's X servers or their lock files. The namespace of
# processes makes sure that nothing the session started outlives the script.
desktop_isolation_user=()
((EUID == 0)) || desktop_isolation_user=(--user --map-root-user)
# unshare makes the new namespace's mounts private, and mounts /proc for its processes; where /
# is not a mount point (in a chroot) it cannot, and support/private_mounts.sh does both.
desktop_isolation_mounts=(--mount-proc --)
if ((EUID == 0)) && ! mountpoint -q /; then
    desktop_isolation_mounts=(--propagation unchanged -- "$desktop_support/private_mounts.sh")
fi
# Whether desktop_isolate can make the namespaces here.
desktop_isolation_error=""
desktop_isolation_possible() {
    command -v unshare >/dev/null || { desktop_isolation_error="no unshare"; return 1; }
    desktop_isolation_error=$(unshare "${desktop_isolation_user[@]}" --net --mount --pid --fork \
        "${desktop_isolation_mounts[@]}" true 2>&1)
}

desktop_isolate() {
    local script=$1 status=0 inner_pid="" pid
    shift
    if [[ -n ${dice_desktop_outer:-} ]]; then
        desktop_private_tmp || fail "no private /tmp in the test's namespace"
        # Short paths for the sockets (at most 107 bytes), in the /tmp that ends with the
        # namespace.
        export TMPDIR=/tmp
        return 0
    fi
    need_tools unshare dbus-daemon
    local user=("${desktop_isolation_user[@]}")
    if ! desktop_isolation_possible; then
        echo "skipped: no namespaces of its own for the test: ${desktop_isolation_error:-unshare failed}"
        exit 77
    fi
    make_work
    dice_desktop_outer=$work unshare "${user[@]}" --net --mount --pid --fork --kill-child=SIGTERM \
        "${desktop_isolation_mounts[@]}" "$BASH" "$script" "$@" &
    pid=$!
    # Ended from outside: the script inside gets the same end, to stop its session in order;
    # what then remains is ended by the kernel with the namespace.
    _desktop_stop_inside() {
        kill -0 "$pid" 2>/dev/null || return 0
        inner_pid=$(cat "/proc/$pid/task/$pid/children" 2>/dev/null || true)
        [[ -z $inner_pid ]] || kill -TERM $inner_pid 2>/dev/null || true
        wait_until 30 eval "! kill -0 $pid 2>/dev/null" || kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    }
    at_exit _desktop_stop_inside
    wait "$pid" || status=$?
    exit "$status"
}

desktop_private_tmp() {
    local new=$dice_desktop_outer/tmp-inside entry name
    mkdir "$new" && mount -t tmpfs -o mode=1777 tmpfs "$new" || return 1
    for entry in /tmp/* /tmp/.[!.]*; do
        [[ -d $entry && ! -L $entry ]] || continue
        name=${entry##*/}
        case $name in .X11-unix | .ICE-unix | .XIM-unix | .font-unix | .Test-unix) continue ;; esac
        mkdir "$new/$name" || return 1
        # Another test's folder can go between the listing and the bind: it is not needed here.
        mount --bind "$entry" "$new/$name" 2>/dev/null || [[ ! -e $entry ]] || return 1
    done
    mkdir -m 1777 "$new/.X11-unix" && mount --move "$new" /tmp || return 1
    # Not a login of systemd's: GNOME Shell then takes its own login manager, rather than
    # asking the host's for a session that the test's system bus cannot give.
    if [[ -d /run/systemd ]]; then
        mount -t tmpfs -o mode=755 tmpfs /run/systemd || return 1
    fi
}

desktop_spawn() {
    local name=$1
    shift
    "$@" >>"$desktop_log" 2>&1 &
    desktop_pids+=($!)
    desktop_names+=("$name")
}

# Whether the desktop itself (GNOME Shell, KWin) still runs.
desktop_pid=""
desktop_running() {
    kill -0 "$desktop_pid" 2>/dev/null
}

desktop_session_stop() {
    local i
    for ((i = ${#desktop_pids[@]} - 1; i >= 0; i--)); do
        stop_process "${desktop_pids[i]}" "${desktop_names[i]}" 10
    done
    desktop_pids=()
    desktop_names=()
}

# The buses and folders of a login: a system bus (GNOME Shell ends without one), a session
# bus, HOME and the runtime folder. The system bus answers every call at once, as the session
# bus does (the session's policy): with a stricter one a call to a name nobody owns goes
# unanswered until it times out.
desktop_session_common() {
    local dir=$1 bus
    export HOME=$dir/home XDG_CONFIG_HOME=$dir/home/.config XDG_CACHE_HOME=$dir/home/.cache \
        XDG_DATA_HOME=$dir/home/.local/share
    mkdir -p -m 700 "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"
    # KWin locks its Wayland session after a few idle minutes, and its locker then takes every
    # key and click: a session of the tests never locks, whatever it waits for.
    printf '[Daemon]\nAutolock=false\nLockOnResume=false\nTimeout=0\n' \
        >"$XDG_CONFIG_HOME/kscreenlockerrc"
    if [[ -z ${XDG_RUNTIME_DIR:-} || ! -d $XDG_RUNTIME_DIR ]]; then
        export XDG_RUNTIME_DIR=$dir/runtime
        mkdir -m 700 "$XDG_RUNTIME_DIR"
    fi
    cat >"$dir/system-bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:tmpdir=/tmp</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/>
  </policy>
</busconfig>
EOF
    # Abstract sockets, private to the test's namespace (desktop_isolate).
    bus=$(dbus-daemon --config-file="$dir/system-bus.conf" --fork --print-address=1 --print-pid=1) ||
        return 1
    desktop_pids+=("$(sed -n 2p <<<"$bus")")
    desktop_names+=("the system bus")
    export DBUS_SYSTEM_BUS_ADDRESS=$(sed -n 1p <<<"$bus")
    bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1) || return 1
    desktop_pids+=("$(sed -n 2p <<<"$bus")")
    desktop_names+=("the session bus")
    export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus")
    unset DISPLAY WAYLAND_DISPLAY
}

desktop_session_start() {
    desktop_kind=$1
    local dir
    dir=$(mktemp -d "${TMPDIR:-/tmp}/quellmark-dice-desktop.XXXXXX")
    desktop_dir=$dir
    desktop_log=$dir/desktop.log
    fail_logs+=("$desktop_log")
    at_exit desktop_session_stop
    desktop_session_common "$dir" || return 1
    case $desktop_kind in
    gnome | gnome-wayland) gnome_start "$dir" ;;
    kwin-x11) kwin_x11_start "$dir" ;;
    kwin-wayland | kwin-xwayland) kwin_wayland_start "$dir" ;;
    *) echo "desktop_session: no desktop named $desktop_kind" >&2; return 1 ;;
    esac
}

# What the program runs on, left to choose: X11 wherever the session has a DISPLAY.
desktop_platform() {
    [[ -n ${DISPLAY:-} ]] && echo x11 || echo wayland
}

# --- GNOME Shell ---------------------------------------------------------------------------
# Headless, with software rendering and a virtual monitor. In unsafe mode its Eval answers:
# through it the test reads the windows as the shell sees them, and sends keys and clicks
# through Clutter's virtual input devices, as a keyboard and a mouse would.

# gnome_eval EXPRESSION: its value, a string.
gnome_eval() {
    local reply code="(() => { const {Clutter, Gio, GLib, Meta} = imports.gi; return ($1); })()"
    reply=$(gdbus call --session --timeout 20 --dest org.gnome.Shell --object-path /org/gnome/Shell \
        --method org.gnome.Shell.Eval "$code" 2>&1) || { echo "$reply" >&2; return 1; }
    # (true, '"words"') for a string result.
    [[ $reply == "(true, '"* ]] || { echo "gnome-shell: $reply" >&2; return 1; }
    reply=${reply#"(true, '"}
    reply=${reply%"')"}
    reply=${reply#\"}
    echo "${reply%\"}"
}

# Ready, or ended: either ends the wait.
gnome_ready() {
    desktop_running || return 0
    [[ "$(gnome_eval "String(!Main.layoutManager._startingUp)" 2>/dev/null)" == true ]]
}

gnome_start() {
    local dir=$1 options=()
    [[ $desktop_kind == gnome-wayland ]] && options+=(--no-x11)
    # The desktop's settings, which the shell and the programs' toolkits read alike: no
    # animations, so that each change of a window is whole as soon as the shell has made it.
    gsettings set org.gnome.desktop.interface enable-animations false || return 1
    # Never idle, so never blanked or locked, however long a test waits.
    gsettings set org.gnome.desktop.session idle-delay 0 || return 1
    gsettings set org.gnome.desktop.screensaver lock-enabled false || return 1
    gsettings set org.gnome.desktop.screensaver idle-activation-enabled false || return 1
    XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME NO_AT_BRIDGE=1 \
        desktop_spawn gnome-shell gnome-shell --wayland --headless --unsafe-mode \
        --virtual-monitor 1280x800 --wayland-display wayland-dice "${options[@]}"
    desktop_pid=${desktop_pids[-1]}
    desktop_spawn "the watch on GNOME Shell's forks" gnome_shell_unstick "$desktop_pid"
    if ! wait_until 60 gnome_ready || ! desktop_running; then
        echo "desktop_session: GNOME Shell did not start within 60 s, or ended" >&2
        return 1
    fi
    # The virtual keyboard and pointer, made once: the first events of a device made just
    # before them can be lost.
    gnome_eval "(() => { const seat = Clutter.get_default_backend().get_default_seat();
        globalThis.diceKeyboard = seat.create_virtual_device(Clutter.InputDeviceType.KEYBOARD_DEVICE);
        globalThis.dicePointer = seat.create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE);
        return ''; })()" >/dev/null || return 1
    # A session starts in the overview: leave it, as a player does, to see the windows. The
    # banners of the session's own notices (no screen lock without GDM, and the like) would
    # cover windows in the screenshots: none is shown.
    gnome_eval "(Main.overview.hide(), Main.messageTray.bannerBlocked = true, '')" >/dev/null || return 1
    _gnome_desktop_clear() {
        [[ "$(gnome_eval "String(!Main.overview.visible && !Main.overview.animationInProgress &&
            !Main.messageTray.visible)")" == true ]]
    }
    wait_until 20 _gnome_desktop_clear ||
        { echo "desktop_session: the overview or a notice stayed" >&2; return 1; }
    export WAYLAND_DISPLAY=wayland-dice XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland
    if [[ $desktop_kind == gnome ]]; then
        DISPLAY=$(gnome_eval "GLib.getenv('DISPLAY')") && XAUTHORITY=$(gnome_eval "GLib.getenv('XAUTHORITY')") ||
            return 1
        export DISPLAY XAUTHORITY
        wait_until 20 xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1 ||
            { echo "desktop_session: no Xwayland at $DISPLAY" >&2; return 1; }
    fi
}

# The JavaScript of the first window whose title matches, as `w`.
gnome_window() {
    local pattern=${1//\\/\\\\}
    echo "const w = global.display.list_all_windows().find(w => /${pattern//\//\\/}/.test(w.get_title() || ''));"
}

gnome_window_info() {
    gnome_eval "(() => { $(gnome_window "$1") if (!w) return '';
        const c = w.frame_rect_to_client_rect(w.get_frame_rect());
        const state = [];
        if (w.get_maximized()) state.push('maximized');
        if (w.is_fullscreen()) state.push('fullscreen');
        if (w.minimized) state.push('minimized');
        if (w.has_focus()) state.push('focused');
        return [c.x, c.y, c.width, c.height, ...state].join(' '); })()"
}

gnome_window_frame() {
    gnome_eval "(() => { $(gnome_window "$1") if (!w) return '';
        const f = w.get_frame_rect(); return [f.x, f.y, f.width, f.height].join(' '); })()"
}

gnome_activate() {
    gnome_eval "(() => { $(gnome_window "$1") if (w) w.activate(global.get_current_time()); return ''; })()" >/dev/null
}

gnome_window_abilities() {
    gnome_eval "(() => { $(gnome_window "$1") if (!w) return '';
        const can = [];
        if (w.can_close()) can.push('close');
        if (w.can_minimize()) can.push('minimize');
        if (w.can_maximize()) can.push('maximize');
        if (w.allows_resize()) can.push('resize');
        return can.join(' '); })()"
}

gnome_window_request() {
    local action
    case $2 in
    maximize) action="w.maximize(Meta.MaximizeFlags.BOTH)" ;;
    fullscreen) action="w.make_fullscreen()" ;;
    resize) action="w.move_resize_frame(true, 100, 100, 800, 600)" ;;
    minimize) action="w.minimize()" ;;
    *) return 1 ;;
    esac
    gnome_eval "(() => { $(gnome_window "$1") if (!w) return 'none'; $action; return ''; })()" >/dev/null
}

gnome_key() {
    local keys=() key
    for key in "$@"; do keys+=("Clutter.KEY_$key"); done
    local list
    list=$(IFS=,; echo "${keys[*]}")
    gnome_eval "(() => {
        const keys = [$list];
        let time = GLib.get_monotonic_time();
        for (const key of keys) globalThis.diceKeyboard.notify_keyval(time++, key, Clutter.KeyState.PRESSED);
        for (const key of keys.reverse()) globalThis.diceKeyboard.notify_keyval(time++, key, Clutter.KeyState.RELEASED);
        return ''; })()" >/dev/null
}

gnome_click() {
    local x=$1 y=$2 button=${3:-1} count=${4:-1}
    gnome_eval "(() => {
        const pointer = globalThis.dicePointer;
        let time = GLib.get_monotonic_time();
        pointer.notify_absolute_motion(time++, $x, $y);
        for (let i = 0; i < $count; i++) {
            pointer.notify_button(time, $button, Clutter.ButtonState.PRESSED);
            time += 20000;
            pointer.notify_button(time, $button, Clutter.ButtonState.RELEASED);
            time += 60000;
        }
        return ''; })()" >/dev/null
}

gnome_screenshot() {
    local reply
    reply=$(gdbus call --session --timeout 20 --dest org.gnome.Shell --object-path /org/gnome/Shell/Screenshot \
        --method org.gnome.Shell.Screenshot.Screenshot false false "$1" 2>&1) &&
        [[ $reply == "(true, "* ]] || { echo "gnome-shell screenshot: $reply" >&2; return 1; }
}

# --- KWin ----------------------------------------------------------------------------------

# KWin's scripts read and set every window's geometry and state, and run the actions behind
# its shortcuts and its window menu; what they print, KWin logs ("js: ...").
kwin_script() { # JAVASCRIPT: prints what the script printed with out(...)
    local marker file id printed
    # Named afresh each time, in a subshell too: the log keeps what earlier scripts printed.
    marker="dice-script-$BASHPID-$EPOCHREALTIME"
    marker=${marker//[.,]/-}
    file=$desktop_dir/$marker.js
    {
        echo "function out(text) { print('$marker ' + text); }"
        echo "try {"
        echo "$1"
        echo "} catch (e) { out('error ' + e); }"
        echo "out('end');"
    } >"$file"
    id=$(dbus-send --session --print-reply --dest=org.kde.KWin /Scripting \
        org.kde.kwin.Scripting.loadScript "string:$file" "string:$marker" | sed -n 's/^ *int32 //p')
    [[ -n $id ]] || return 1
    dbus-send --session --print-reply --dest=org.kde.KWin "/$id" org.kde.kwin.Script.run >/dev/null ||
        return 1
    wait_until 10 grep -q "js: $marker end\$" "$desktop_log" ||
        { echo "kwin: $marker did not end" >&2; return 1; }
    dbus-send --session --print-reply --dest=org.kde.KWin /Scripting \
        org.kde.kwin.Scripting.unloadScript "string:$marker" >/dev/null || true
    printed=$(sed -n "s/^.*js: $marker //p" "$desktop_log" | grep -vx end || true)
    if [[ $printed == error* ]]; then
        echo "kwin: $printed" >&2
        return 1
    fi
    [[ -z $printed ]] || echo "$printed"
}

# The JavaScript of the first window whose caption matches, as `w`.
kwin_window() {
    local pattern=${1//\\/\\\\}
    echo "let w = null; for (const c of workspace.clientList()) if (!w && /${pattern//\//\\/}/.test(c.caption)) w = c;"
}

kwin_window_info() {
    local line id frame_x frame_y frame_width frame_height states
    line=$(kwin_script "$(kwin_window "$1") if (w) { const g = w.frameGeometry; const state = [];
        if (w.fullScreen) state.push('fullscreen');
        if (w.minimized) state.push('minimized');
        if (w.active) state.push('focused');
        out([w.windowId || 0, g.x, g.y, g.width, g.height, ...state].join(' ')); }") || return 1
    [[ -n $line ]] || return 0
    read -r id frame_x frame_y frame_width frame_height states <<<"$line"
    if [[ -z ${DISPLAY:-} ]]; then
        # On Wayland the program draws its own frame: the window is its client area.
        echo "$frame_x $frame_y $frame_width $frame_height ${states:-}"
        return
    fi
    # An X11 client: its own window inside KWin's frame, and its maximised state as X11 has it.
    local x y width height
    read -r x y width height <<<"$(xwininfo -id "$id" 2>/dev/null | sed -n \
        -e 's/^ *Absolute upper-left X: *//p' -e 's/^ *Absolute upper-left Y: *//p' \
        -e 's/^ *Width: *//p' -e 's/^ *Height: *//p' | tr '\n' ' ')"
    [[ -n $height ]] || return 1
    xprop -id "$id" _NET_WM_STATE 2>/dev/null | grep -q MAXIMIZED && states="maximized ${states:-}"
    echo "$x $y $width $height ${states:-}"
}

kwin_window_frame() {
    kwin_script "$(kwin_window "$1") if (w) { const g = w.frameGeometry;
        out([g.x, g.y, g.width, g.height].join(' ')); }"
}

kwin_window_title() {
    kwin_script "$(kwin_window "$1") if (w) out(w.caption);"
}

kwin_window_abilities() {
    kwin_script "$(kwin_window "$1") if (w) { const can = [];
        if (w.closeable) can.push('close');
        if (w.minimizable) can.push('minimize');
        if (w.maximizable) can.push('maximize');
        if (w.resizeable) can.push('resize');
        if (w.fullScreenable) can.push('fullscreen');
        out(can.join(' ')); }"
}

kwin_activate() {
    kwin_script "$(kwin_window "$1") if (w) workspace.activeClient = w;" >/dev/null
}

# WHAT: maximize, fullscreen, resize, minimize, or the name of one of KWin's window actions
# (slotWindowQuickTileLeft, ...), which it runs on the window made active first.
kwin_window_request() {
    local action
    case $2 in
    maximize) action="w.setMaximize(true, true);" ;;
    fullscreen) action="w.fullScreen = true;" ;;
    resize) action="w.frameGeometry = {x: 100, y: 100, width: 800, height: 600};" ;;
    minimize) action="w.minimized = true;" ;;
    slot*) action="workspace.activeClient = w; workspace.$2();" ;;
    *) return 1 ;;
    esac
    kwin_script "$(kwin_window "$1") if (w) { $action }" >/dev/null
}

kwin_x11_start() {
    source "$desktop_support/x_session.sh"
    x_session_start "" 1280x800x24 || return 1
    # KWin's shortcuts are kglobalaccel's, which the session bus starts: with the display.
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.UpdateActivationEnvironment "dict:string:string:DISPLAY,$DISPLAY" \
        >/dev/null || return 1
    # Without compositing: X captures of a composited kwin_x11 show new title bars black.
    KWIN_COMPOSE=${desktop_kwin_x11_compose:-N} QT_LOGGING_RULES="kwin_scripting=true" \
        desktop_spawn kwin_x11 kwin_x11 --replace
    desktop_pid=${desktop_pids[-1]}
    x_session_wait_for_wm
}

# On KWin's Wayland, the test's own clients: keys and clicks through KWin's fake-input protocol
# (DICE_FAKE_INPUT), screenshots through its ScreenShot2 interface (DICE_KWIN_SCREENSHOT).
kwin_on_wayland() {
    [[ $desktop_kind != kwin-x11 ]]
}

# X11 key names as Linux's evdev codes, for the keys the tests press.
kwin_evdev_code() {
    case $1 in
    Escape) echo 1 ;; [1-9]) echo $(($1 + 1)) ;; 0) echo 11 ;; Return) echo 28 ;;
    Alt_L) echo 56 ;; F3) echo 61 ;; F8) echo 66 ;; F10) echo 68 ;; F11) echo 87 ;;
    Up) echo 103 ;; Prior) echo 104 ;; Left) echo 105 ;; Right) echo 106 ;; Down) echo 108 ;;
    Next) echo 109 ;; Super_L) echo 125 ;; h) echo 35 ;;
    *) echo "kwin: no evdev code known for $1" >&2; return 1 ;;
    esac
}

# One command to the session's fake_input, and its answer.
kwin_fake_input() {
    local answer=""
    echo "$*" >&"$kwin_input_commands" || return 1
    read -r -t 20 answer <&"$kwin_input_answers" || true
    [[ $answer == ok ]] || { echo "kwin: fake_input did not take \"$*\" (${answer:-no answer})" >&2; return 1; }
}

kwin_key() {
    if kwin_on_wayland; then
        local codes=() key
        for key in "$@"; do codes+=("$(kwin_evdev_code "$key")") || return 1; done
        kwin_fake_input key "${codes[@]}"
    else
        local keys
        keys=$(IFS=+; echo "$*")
        xdotool key "$keys"
    fi
}

kwin_click() {
    if kwin_on_wayland; then
        kwin_fake_input click "$1" "$2" "${3:-1}" "${4:-1}"
    else
        xdotool mousemove "$1" "$2" click --repeat "${4:-1}" --delay 80 "${3:-1}"
    fi
}

kwin_screenshot() {
    if kwin_on_wayland; then
        "$DICE_KWIN_SCREENSHOT" "$1"
    else
        import -window root "$1"
    fi
}

kwin_answers() {
    desktop_running || return 0
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.kde.KWin 2>/dev/null | grep -q 'boolean true'
}

kwin_wayland_start() {
    local dir=$1 options=() socket
    [[ -x ${DICE_FAKE_INPUT:-} && -x ${DICE_KWIN_SCREENSHOT:-} ]] || {
        echo "desktop_session: DICE_FAKE_INPUT and DICE_KWIN_SCREENSHOT name no programs" >&2
        return 1
    }
    [[ $desktop_kind == kwin-xwayland ]] && options+=(--xwayland)
    # The installed kwin_wayland carries a file capability, which a sandbox can refuse to
    # start ("Operation not permitted"): a plain copy has none, and needs none here.
    cp "$(command -v kwin_wayland)" "$dir/kwin_wayland" || return 1
    # The test's clients have no desktop files that would grant them the fake input and the
    # screenshots.
    KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 \
        QT_LOGGING_RULES="kwin_scripting=true" \
        desktop_spawn kwin_wayland "$dir/kwin_wayland" --virtual --socket wayland-dice \
        --width 1280 --height 800 "${options[@]}"
    desktop_pid=${desktop_pids[-1]}
    if ! wait_until 60 kwin_answers || ! desktop_running; then
        echo "desktop_session: KWin did not start within 60 s, or ended" >&2
        return 1
    fi
    wait_until 20 test -S "$XDG_RUNTIME_DIR/wayland-dice" ||
        { echo "desktop_session: no Wayland socket" >&2; return 1; }
    export WAYLAND_DISPLAY=wayland-dice XDG_SESSION_TYPE=wayland
    # The keyboard and pointer of the session, for as long as it lasts (fake_input.cpp says
    # why), before any window: commands through one pipe, answers through another.
    mkfifo "$dir/input-commands" "$dir/input-answers" || return 1
    "$DICE_FAKE_INPUT" <"$dir/input-commands" >"$dir/input-answers" 2>>"$desktop_log" &
    desktop_pids+=($!)
    desktop_names+=(fake_input)
    exec {kwin_input_commands}>"$dir/input-commands" {kwin_input_answers}<"$dir/input-answers"
    if [[ $desktop_kind == kwin-xwayland ]]; then
        # The only X server of the test's /tmp is KWin's.
        _kwin_x_socket() { socket=$(ls /tmp/.X11-unix 2>/dev/null | sed -n 's/^X\([0-9]*\)$/\1/p' | head -1); [[ -n $socket ]]; }
        wait_until 20 _kwin_x_socket || { echo "desktop_session: no Xwayland" >&2; return 1; }
        export DISPLAY=:$socket
        local auth
        auth=$(ls "$XDG_RUNTIME_DIR"/xauth_* 2>/dev/null | head -1 || true)
        [[ -z $auth ]] || export XAUTHORITY=$auth
        wait_until 20 xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1 ||
            { echo "desktop_session: Xwayland at $DISPLAY does not answer" >&2; return 1; }
    fi
}

# --- The same questions, whichever desktop ------------------------------------------------

desktop_family() {
    case $desktop_kind in gnome*) echo gnome ;; *) echo kwin ;; esac
}
desktop_window_info() { "$(desktop_family)_window_info" "$@"; }
desktop_window_abilities() { "$(desktop_family)_window_abilities" "$@"; }
desktop_window_request() { "$(desktop_family)_window_request" "$@"; }
desktop_key() { "$(desktop_family)_key" "$@"; }
desktop_click() { "$(desktop_family)_click" "$@"; }
desktop_screenshot() { "$(desktop_family)_screenshot" "$@"; }
desktop_type() {
    local i
    for ((i = 0; i < ${#1}; i++)); do desktop_key "${1:i:1}"; done
}
desktop_window_title() {
    case $(desktop_family) in
    gnome) gnome_eval "(() => { $(gnome_window "$1") return w ? w.get_title() : ''; })()" ;;
    *) kwin_window_title "$1" ;;
    esac
}
desktop_window_frame() { "$(desktop_family)_window_frame" "$@"; }
desktop_activate() { "$(desktop_family)_activate" "$@"; }
