#!/usr/bin/env bash
# What a blind player hears: Orca, the screen reader, runs headless under Xvfb and openbox with a
# session bus, the accessibility bus and a private PulseAudio (a null sink) for its speech, and
# writes every utterance to its debug log as a line "SPEECH OUTPUT: '...'". The test drives the
# real program from the keyboard and reads those lines: what is said at start, for Orca's command
# that reads the title bar and for "where am I", for each control in the order of the Tab chain,
# each field's whole text after the keys that move, select and type in it, for each arrow key in
# each group of choices, after a minimise that the window undoes, and the total once a roll has
# settled: once, for
# a roll, for a roll pressed again during itself, and never for a roll whose window is closed. A
# listener on the accessibility bus counts how often the window tells the total meanwhile, as
# Orca merges what queues up while the program is busy in a roll.
#
#   screen_reader.sh PROGRAM CUE.WAV [SESSION]
#
# SESSION is openbox (Xvfb and openbox, the default) or gnome-shell: GNOME Shell headless on
# Wayland, the program on its Xwayland as on a GNOME desktop, the keys sent through the shell.
# It may also be fluxbox, xfwm4 or kwin_x11, under which the test stops after the window's
# start and the undo of a minimise.
#
# Orca's debug log is a file that Python fills in blocks; written to a terminal it is written line
# by line, so Orca runs under script(1) with the log on its terminal, and the test waits for each
# line as it comes.
set -euo pipefail
program=$1
cue=$2
session=${3:-openbox}

here=$(cd "$(dirname "$0")" && pwd)
source "$here/support/prelude.sh"
need_tools xdotool wmctrl dbus-daemon dbus-send orca pulseaudio pactl script flock pgrep
# Orca runs once per user: it will not start while any other process of the user is named orca
# ("Another screen reader process is already running for this session"); it looks with pgrep.
# Where it can, the test runs in namespaces of its own (processes, mounts, network, and a /tmp of
# its own: tests/support/desktop_session.sh), where Orca sees no other Orca and the X servers no
# other X server, and copies of it run side by side. Elsewhere copies take turns on a lock on
# Orca's program file, which they all share; a screen reader of the user's own is left alone and
# the test skipped. flock holds the lock for the whole test, and none of the processes the test
# starts: one left behind by a copy that was killed would keep every later copy waiting. GNOME
# Shell's Xwayland always takes display :0 (and :1 for the shell's own services), which the
# machine's own X server may hold: it runs only in namespaces of its own.
source "$here/support/desktop_session.sh"
if [[ -z ${DICE_ORCA_TURN:-} ]] && ! desktop_isolation_possible; then
    [[ $session != gnome-shell ]] ||
        { echo "skipped: no namespaces of its own for GNOME Shell's Xwayland"; exit 77; }
    status=0
    DICE_ORCA_TURN=lock flock --close -w 150 -E 75 "$(command -v orca)" "$0" "$@" || status=$?
    ((status != 75)) || fail "another copy of this test held Orca for 150 s"
    exit "$status"
fi
[[ ${DICE_ORCA_TURN:-} == lock ]] || desktop_isolate "$0" "$@"
case $session in
openbox | fluxbox | xfwm4 | kwin_x11) need_tools Xvfb "$session" ;;
gnome-shell) need_tools gnome-shell gdbus ;;
*) fail "no such session: $session" ;;
esac
# The Python that Orca runs on, which has its accessibility module.
launcher=/usr/libexec/at-spi-bus-launcher python=/usr/bin/python3
if [[ ! -x "$launcher" ]] || ! "$python" -c 'import pyatspi' 2>/dev/null; then
    echo "skipped: at-spi2-core or pyatspi is not installed"
    exit 77
fi
source "$here/support/x_session.sh"

if own=$(pgrep -u "$(id -u)" -x orca); then
    echo "skipped: Orca already runs for this user (pid $(paste -sd, - <<<"$own")), and it runs once per user"
    exit 77
fi

make_work
log="$work/orca.log"
# What Orca said so far, kept current by spoken(), what it wrote outside its debug log, and the
# program's stderr, when a check fails; and the end of Orca's debug log, which says what it was
# doing when it fell silent.
fail_logs+=("$work/spoken" "$work/orca.out" "$work/stderr" "$log")
children=() # started here, stopped in the reverse order
app="" window=""

# Whether process PID has ended: speech-dispatcher, whose parent has gone, may stay a zombie.
ended() { [[ "$(ps -o stat= -p "$1" 2>/dev/null)" != [^Z]* ]]; }
stop_all() {
    local i speechd
    [[ -z "$app" ]] || stop_process "$app" "the program"
    # Orca starts speech-dispatcher, which outlives it; it says where its process id is.
    speechd=$(cat "$XDG_RUNTIME_DIR/speech-dispatcher/pid/speech-dispatcher.pid" 2>/dev/null || true)
    [[ ! -f "$work/orca.pid" ]] || stop_process "$(cat "$work/orca.pid")" Orca
    if [[ -n "$speechd" ]] && kill "$speechd" 2>/dev/null; then
        wait_until 10 ended "$speechd" || kill -KILL "$speechd" 2>/dev/null || true
    fi
    for ((i = ${#children[@]} - 1; i >= 0; i--)); do stop_process "${children[i]}"; done
}

# Everything Orca and its helpers keep goes into the work folder; settings in memory, so that no
# settings service is started.
export LC_ALL=C.UTF-8 HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime"
export XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache" GSETTINGS_BACKEND=memory
mkdir -p "$HOME" "$work/cwd" "$work/pulse"
mkdir -m 700 "$XDG_RUNTIME_DIR"
cp "$cue" "$work/cwd/HAR233.WAV"

if [[ $session != gnome-shell ]]; then
    x_session_start "$session" 800x600x24 || fail "the X session did not start"
fi
# Stopped before the X session and before the folder goes.
at_exit stop_all

dbus-daemon --session --nofork --address="unix:path=$work/bus" --print-address=1 \
    >"$work/bus.address" 2>/dev/null &
children+=($!)
wait_until 30 test -s "$work/bus.address" || fail "the session bus did not start"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/bus"
"$launcher" --launch-immediately >/dev/null 2>&1 &
children+=($!)
# Asked whether the launcher has its name, the bus starts no second launcher, as it would if it
# were asked for the address before.
a11y_bus_up() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q 'boolean true'
}
wait_until 30 a11y_bus_up || fail "the accessibility bus did not start"

# Keys as a player presses them, by xdotool's names: "shift+Tab", "7". On X they go to the X
# server. GNOME Shell takes them from its own virtual keyboard, as a player's keyboard reaches the
# focused window through the compositor, and Orca hears them there: keys sent to its Xwayland
# would reach neither. key_down and key_up hold a key.
key_down() { xdotool keydown "$1"; }
key_up() { xdotool keyup "$1"; }
keys() { xdotool key "$@"; }
if [[ $session == gnome-shell ]]; then
    # GNOME Shell aborts without a system bus, and answers scripts (Eval) only in its unsafe
    # mode. A session mode of the test's own turns that on, with a small extension that also
    # makes the virtual keyboard; it shows no overview over the window at start and no
    # notifications, which Orca would speak in the middle of the test.
    shell_data="$work/shell-data/gnome-shell"
    extension="$shell_data/extensions/keys@quellmark-dice.test"
    mkdir -p "$shell_data/modes" "$extension"
    cat >"$shell_data/modes/quellmark-dice-test.json" <<'JSON'
{"parentMode": "user", "hasOverview": false, "hasNotifications": false,
 "enabledExtensions": ["keys@quellmark-dice.test"]}
JSON
    cat >"$extension/metadata.json" <<'JSON'
{"uuid": "keys@quellmark-dice.test", "name": "Test keys", "description": "Keys for a test",
 "shell-version": ["43", "44", "45"]}
JSON
    cat >"$extension/extension.js" <<'JS'
const {Clutter, GLib} = imports.gi;
function init() {}
function enable() {
    global.context.unsafe_mode = true;
    const keyboard = Clutter.get_default_backend().get_default_seat()
        .create_virtual_device(Clutter.InputDeviceType.KEYBOARD_DEVICE);
    global.testKey = (name, down) => keyboard.notify_keyval(GLib.get_monotonic_time(),
        Clutter[`KEY_${name}`], down ? Clutter.KeyState.PRESSED : Clutter.KeyState.RELEASED);
}
function disable() {}
JS
    cat >"$work/system-bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>system</type><listen>unix:path=$work/system-bus</listen><auth>EXTERNAL</auth>
<policy context="default"><allow user="*"/><allow own="*"/><allow send_destination="*"/>
<allow receive_sender="*"/></policy>
</busconfig>
CONF
    dbus-daemon --config-file="$work/system-bus.conf" --nofork >/dev/null 2>&1 &
    children+=($!)
    export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/system-bus"
    wait_until 30 test -S "$work/system-bus" || fail "the system bus did not start"
    fail_logs+=("$work/shell.log")
    XDG_DATA_DIRS="$work/shell-data:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}" \
        gnome-shell --wayland --headless --virtual-monitor 1024x768 --mode=quellmark-dice-test \
        --wayland-display=quellmark-dice-wayland >"$work/shell.log" 2>&1 &
    children+=($!)
    gnome_shell_unstick "${children[-1]}" >>"$work/shell.log" 2>&1 &
    children+=($!)
    # shell_eval CODE: runs it, and succeeds once the shell has run it. shell_true EXPRESSION:
    # whether it is true in the shell.
    shell_reply() {
        gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
            --method org.gnome.Shell.Eval "$1" 2>/dev/null
    }
    shell_eval() { [[ "$(shell_reply "$1")" == "(true, "* ]]; }
    shell_true() { [[ "$(shell_reply "$1")" == "(true, 'true')" ]]; }
    # Started: with its start-up over, which moves the focus (under load, and when the watch
    # above had to end a stuck fork, seconds later), and the test's keys made.
    wait_until 60 shell_true "global.testKey !== undefined && !Main.layoutManager._startingUp" \
        || fail "GNOME Shell did not start with the test's keys"
    xauthority() { compgen -G "$XDG_RUNTIME_DIR/.mutter-Xwaylandauth.*"; }
    wait_until 30 xauthority >/dev/null || fail "GNOME Shell did not start its Xwayland"
    export DISPLAY=:0 XAUTHORITY=$(xauthority | head -1)
    key_down() { shell_eval "global.testKey('$1', true)" || fail "GNOME Shell took no key $1"; }
    key_up() { shell_eval "global.testKey('$1', false)" || fail "GNOME Shell took no key $1"; }
    # A key's press and release go in one call, as a player's key goes down and up: pressed
    # in one call and released in the next, a key held past the repeat delay while the machine
    # is busy repeats, and one Tab moves the focus twice.
    keys() {
        local key chord i code=""
        for key in "$@"; do
            IFS=+ read -r -a chord <<<"$key"
            chord=("${chord[@]/#shift/Shift_L}")
            chord=("${chord[@]/#ctrl/Control_L}")
            for ((i = 0; i < ${#chord[@]}; i++)); do code+="global.testKey('${chord[i]}', true);"; done
            for ((i = ${#chord[@]} - 1; i >= 0; i--)); do
                code+="global.testKey('${chord[i]}', false);"
            done
        done
        shell_eval "$code" || fail "GNOME Shell took no keys $*"
    }
    # The first key of the virtual keyboard reaches no window.
    keys Shift_L
fi
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=stderr \
    -L "module-native-protocol-unix socket=$work/pulse/native auth-anonymous=1" \
    -L module-null-sink >/dev/null 2>&1 &
children+=($!)
export PULSE_SERVER="unix:$work/pulse/native"
pulse_up() { pactl info >/dev/null 2>&1; }
wait_until 30 pulse_up || fail "PulseAudio did not start"

# Orca on a terminal of its own, its debug log on that terminal and so in $log.
script --quiet --flush --command "echo \$\$ >'$work/orca.pid'; exec orca \
    --debug-file=/dev/tty --disable=braille,braille-monitor >'$work/orca.out' 2>&1" "$log" \
    </dev/null >/dev/null 2>&1 &
children+=($!)

# The utterances so far, one a line, without the blank Orca leaves after an echoed key, nor its
# echo of the keys that are not typed.
spoken() {
    [[ -f "$log" ]] || return 0
    tr -d '\r' <"$log" | sed -n "s/^[0-9:.]* - SPEECH OUTPUT: '\(.*\)' *{.*$/\1/p" \
        | sed 's/ *$//' | { grep -v -x -E 'tab|space|left (shift|alt|control)|F4' || true; } \
        | tee "$work/spoken"
}
said() { spoken | wc -l; }
# Waits until an utterance after the first FROM matches the regular expression PATTERN.
spoken_since_matches() { spoken | tail -n +$(($1 + 1)) | grep -q -E -- "$2"; }
wait_for_speech() { wait_until 30 spoken_since_matches "$1" "$2"; }
# The utterances after the first FROM, joined by " | ".
said_since() { spoken | tail -n +$(($1 + 1)) | paste -s -d '|' | sed 's/|/ | /g'; }

wait_for_speech 0 "^Screen reader on\.$" || fail "Orca did not start"

# Beside Orca, which merges events of one kind that queue up while the program is busy, a listener
# on the accessibility bus writes down each time the total is told to assistive technologies
# ("shown"), and each focus change ("focused NAME"), which marks the end of what came before.
bus_log="$work/bus.log"
fail_logs+=("$bus_log")
"$python" - "$bus_log" >/dev/null 2>&1 <<'PY' &
import sys
import pyatspi

log = open(sys.argv[1], "w", buffering=1)

def heard(event):
    if not event.detail1:
        return
    if event.type.endswith("showing"):
        if event.source.getRole() == pyatspi.ROLE_NOTIFICATION:
            log.write("shown\n")
    else:
        log.write("focused %s\n" % event.source.name)

pyatspi.Registry.registerEventListener(
    heard, "object:state-changed:showing", "object:state-changed:focused")
log.write("listening\n")
pyatspi.Registry.start()
PY
children+=($!)
listening() { grep -q -x listening "$bus_log" 2>/dev/null; }
wait_until 30 listening || fail "the listener on the accessibility bus did not start"
bus_lines() { wc -l <"$bus_log"; }
# The listener's lines after the first FROM up to the focus on NAME, once it has come.
bus_until_focus() {
    local from=$1 name=$2
    wait_until 30 sh -c 'tail -n +"$1" "$2" | grep -q -x -F "focused $3"' sh "$((from + 1))" \
        "$bus_log" "$name" || fail "the listener did not see the focus on $name"
    tail -n +$((from + 1)) "$bus_log" | sed "/^focused $name\$/q"
}
# How many times the total was told, from line FROM of the listener up to the focus on NAME.
times_shown() { bus_until_focus "$1" "$2" | grep -c -x shown || true; }

# The total on show, as the window tells assistive technologies.
shown_total() {
    "$python" - <<'PY'
import pyatspi
for app in pyatspi.Registry.getDesktop(0):
    if app is not None and app.name == "quellmark-dice":
        total = pyatspi.findDescendant(app, lambda o: o.getRole() == pyatspi.ROLE_NOTIFICATION)
        print(total.name)
PY
}

start_program() {
    (cd "$work/cwd" && QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/out.raw" \
        exec "$program") \
        >/dev/null 2>"$work/stderr" &
    app=$!
    window=$(find_window '^Quellmark Dice Rolling System') || fail "the window did not appear"
}
# What Orca says when the window opens: the title, with the window's role as Orca names every
# frame, the group and the count field.
opening="Quellmark Dice Rolling System ã frame. | Number of dice panel. | Other number of dice, count text. | 10."
# What Orca said of the window after the first FROM utterances. On GNOME, while Orca starts or
# no window has the focus, it speaks what changes in the shell itself (the calendar selecting
# today): what comes before the window's title there is the shell's, and is set aside, unless it
# has a total.
said_of_window() {
    local from=$1 title shell
    if [[ $session == gnome-shell ]]; then
        title=$(spoken | tail -n +$((from + 1)) | grep -n -m 1 '^Quellmark Dice Rolling System' \
            | cut -d: -f1 || true)
        if [[ -n $title ]] && ((title > 1)); then
            shell=$(spoken | tail -n +$((from + 1)) | head -n $((title - 1)) | paste -s -d '|')
            if [[ $shell != *notification* ]]; then
                echo "GNOME Shell meanwhile: $shell" >&2
                from=$((from + title - 1))
            fi
        fi
    fi
    said_since "$from"
}

# Presses KEY and checks that Orca then says EXPECTED (utterances joined by " | "), and nothing
# else; the last utterance of EXPECTED ends the wait. A KEY of ctrl-held+KEY is pressed with Ctrl
# held until Orca has spoken, as a player holds it: Orca takes a caret that moves after Ctrl is
# up for a move by a character, and it asks the field something else. A KEY of orca+KEY is one of
# Orca's own commands, KEY with Orca's modifier (Insert, in its desktop layout) held.
press() {
    local key=$1 expected=$2 before last
    before=$(said)
    last=${expected##* | }
    if [[ $key == ctrl-held+* ]]; then
        key_down Control_L
        keys "${key#ctrl-held+}"
    elif [[ $key == orca+* ]]; then
        key_down Insert
        keys "${key#orca+}"
        key_up Insert
    else
        keys "$key"
    fi
    wait_for_speech "$before" "^$(sed 's/[][().*+?^$\\|]/\\&/g' <<<"$last")\$" \
        || fail "after $key, Orca did not say \"$last\""
    [[ $key != ctrl-held+* ]] || key_up Control_L
    [[ "$(said_since "$before")" == "$expected" ]] \
        || fail "after $key, Orca said \"$(said_since "$before")\", not \"$expected\""
}

before=$(said)
start_program
wait_for_speech "$before" "^[0-9]+\.$" || fail "Orca said nothing of the window"
[[ "$(said_of_window "$before")" == "$opening" ]] \
    || fail "at start Orca said \"$(said_since "$before")\", not \"$opening\""
echo "at start: $opening"

# The window is a frame with the title as its name: Orca's command reads the title bar. "Where am
# I" speaks the control that has the focus.
press orca+KP_Enter "Quellmark Dice Rolling System ã"
echo "read the title bar: Quellmark Dice Rolling System ã"
press KP_Enter "return | Other number of dice, count text. | 10."
echo "where am I: return | Other number of dice, count text. | 10."

# Tab through every stop, in the order of the Tab chain, back to where the focus started: each
# group is one stop, at its selected choice.
tab_chain=(
    "1 die. | selected radio button"
    "Die panel. | d6. | selected radio button"
    "d25 | selected | Other die, number of faces text. | d25 selected."
    "Text unselected. | Roll push button."
    "10 | selected | Number of dice panel. | Other number of dice, count text. | 10 selected."
)
# Minimised anyway, as another program or a minimise key asks, under a window manager on X11:
# the window comes straight back, and the screen reader with it. Orca speaks the total on show
# again, as the window shows it again, and, where the window manager's return of the focus makes
# it, the window and its control again; then Tab and Shift+Tab from the control that had the
# focus, as before. Under the other window managers the test ends here.
first=0
if [[ $session != gnome-shell ]]; then
    press Tab "${tab_chain[0]}"
    before=$(said)
    xdotool windowminimize "$window"
    wait_for_speech "$before" "^notification [0-9]+\.$" \
        || fail "minimised: Orca said nothing of the window coming back"
    focused() { [[ "$(xdotool getwindowfocus 2>/dev/null)" == "$window" ]]; }
    wait_until 5 focused || fail "minimised: the window did not get the keyboard focus back"
    back="^notification $(shown_total)\.( \| Quellmark Dice Rolling System ã frame\.( \| Number of"
    back+=" dice panel\. \| 1 die\. \| selected radio button)?)? \| Die panel\. \| d6\. \|"
    back+=" selected radio button$"
    back_and_tab() { said_since "$before" | grep -q -E -- "$back"; }
    keys Tab
    wait_until 30 back_and_tab \
        || fail "minimised, then Tab: Orca said \"$(said_since "$before")\""
    echo "minimised, then back, then Tab: $(said_since "$before")"
    press shift+Tab "Number of dice panel. | 1 die. | selected radio button"
    press Tab "${tab_chain[1]}"
    echo "and Shift+Tab and Tab as before"
    if [[ $session != openbox ]]; then
        echo "PASS: what a screen reader says after a minimise under $session"
        exit 0
    fi
    first=2
fi
for expected in "${tab_chain[@]:first}"; do
    press Tab "$expected"
    echo "Tab: $expected"
done

# Each field read as it stands, the whole text, after each key: a move to its start, a word to
# its end, a selection, typing over it, and Tab back into it. Pairs of KEY and what Orca says;
# the field has the focus, its text all selected, at the start and again at the end.
count_field_readings=(
    Home "Text unselected. | 1"
    ctrl-held+Right "10"
    shift+Home "10 | selected"
    7 "7 | Selection deleted."
    0 "0"
    Home "7"
    shift+End "70 | selected"
    shift+Tab "Text unselected. | Roll push button."
    Tab "70 | selected | Number of dice panel. | Other number of dice, count text. | 70 selected."
)
die_field_readings=(
    Home "Text unselected. | d"
    ctrl-held+Right "d25"
    shift+Home "d25 | selected"
    1 "1 | Selection deleted."
    2 "2"
    Home "1"
    shift+End "12 | selected"
    shift+Tab "Text unselected. | d6. | selected radio button"
    Tab "12 | selected | Other die, number of faces text. | 12 selected."
)
# Presses each KEY of the array named by PAIRS (KEY and what Orca says, by turns): press_each
# WHAT PAIRS.
press_each() {
    local what=$1 i
    local -n readings=$2
    for ((i = 0; i < ${#readings[@]}; i += 2)); do
        press "${readings[i]}" "${readings[i + 1]}"
        echo "$what, ${readings[i]}: ${readings[i + 1]}"
    done
}
press_each "count field" count_field_readings

# The arrow keys select: each one the next choice or the previous one, round at the ends, and
# Orca says it is selected; nothing of a total. Seven dice, then the d100. Pairs of KEY and what
# Orca says, the group's selected choice having the focus at the start.
count_arrows=(
    Up "Other number of dice. | selected radio button"
    Down "1 die. | selected radio button"
    Down "2 dice. | selected radio button"
    Right "3 dice. | selected radio button"
    Left "2 dice. | selected radio button"
    Down "3 dice. | selected radio button"
    Down "4 dice. | selected radio button"
    Down "5 dice. | selected radio button"
    Down "6 dice. | selected radio button"
    Down "7 dice. | selected radio button"
)
die_arrows=(
    Up "d4. | selected radio button"
    Up "Other die. | selected radio button"
    Down "d4. | selected radio button"
    Right "d6. | selected radio button"
    Left "d4. | selected radio button"
    Down "d6. | selected radio button"
    Down "d8. | selected radio button"
    Down "d10. | selected radio button"
    Down "d12. | selected radio button"
    Down "d20. | selected radio button"
    Down "d100. | selected radio button"
)
press Tab "Text unselected. | 1 die. | selected radio button"
press_each "count group" count_arrows
press Tab "Die panel. | d6. | selected radio button"
press Tab "d25 | selected | Other die, number of faces text. | d25 selected."
press_each "die field" die_field_readings
press shift+Tab "Text unselected. | d6. | selected radio button"
press_each "die group" die_arrows
press Tab "Roll push button."
echo "choices: 7 dice and d100 selected"

# Presses KEYS on "Roll" and checks that Orca then speaks the settled total once, and no other;
# Shift+Tab to d100 afterwards is said after anything the roll still causes, as Orca speaks in
# the order of events, and then alone.
roll() {
    local pressed=$1 what=$2 before total heard told
    before=$(said)
    told=$(bus_lines)
    keys $pressed
    wait_for_speech "$before" "^notification [0-9]+\.$" || fail "$what: Orca did not speak the total"
    heard=$(said_since "$before")
    press shift+Tab "Die panel. | d100. | selected radio button"
    total=$(shown_total)
    [[ "$heard" == "notification $total." ]] \
        || fail "$what: Orca said \"$heard\", not the total on show ($total) once"
    ((total >= 7 && total <= 700)) || fail "$what: seven d100 came to $total"
    told=$(times_shown "$told" d100)
    ((told == 1)) || fail "$what: the total was told $told times on the accessibility bus"
    echo "$what: $heard"
    press Tab "Roll push button."
}
roll space "Roll"
# The second press comes while the cue of the first plays: a whole roll runs in the first one's
# event pump, and the first one's frames go on after it.
roll "space space" "Roll pressed twice"

# The window closed during a roll: nothing is said of a total. Once the program has ended, it is
# started again: what Orca says of the new window comes after anything the old one caused.
before=$(said)
told=$(bus_lines)
rm -f "$work/out.raw"
keys space
wait_until 30 test -s "$work/out.raw" || fail "the roll's cue did not start"
# Closed by the window manager, as from its close box: a key pressed to close it would still wait
# in Qt's accessibility bridge for Orca's answer when the program ends, and AddressSanitizer
# reports the copy that Qt keeps of it meanwhile.
wmctrl -i -c "$window"
wait_until 30 ended "$app" || fail "the program did not end when its window was closed"
wait "$app" || fail "the program ended with status $?"
app="" window=""
start_program
wait_for_speech "$before" "^[0-9]+\.$" ||
    fail "Orca said nothing of the window opened again (the X focus on $(xdotool getwindowfocus 2>/dev/null), the window $window)"
heard=$(said_of_window "$before")
[[ "$heard" == "$opening" ]] \
    || fail "closed during a roll, then opened again: Orca said \"$heard\", not \"$opening\""
told=$(times_shown "$told" "Other number of dice, count")
((told == 0)) || fail "closed during a roll: the total was told $told times on the accessibility bus"
echo "closed during a roll, then opened again: $heard"
echo "PASS: what a screen reader says"
