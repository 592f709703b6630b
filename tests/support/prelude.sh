# What the shell tests share: the check for the tools a test needs, clean-up on every way out,
# the failure message, waits on a condition with a deadline, the stop of a process with a time
# limit and the search for a window. Source it first:
#
#   source "$here/support/prelude.sh"
#   need_tools Xvfb xdotool         exits with 77 (skipped) when one is missing
#   make_work                       $work: a fresh folder, removed at exit; TMPDIR points into it
#   make_program_work               make_work for a test that starts the program as $app
#   expect_end SECONDS WHAT         $app ends within SECONDS with status 0, or the test fails
#   program_stacks                  the stacks of $app's threads, shown if the test fails
#   end_by_signal SIGNAL [SECONDS]  sends SIGNAL (TERM) to $app, then expect_end (5 s)
#   at_exit 'COMMAND'               runs COMMAND at exit, before those added earlier
#   fail_logs+=("$work/stderr")     files whose end fail prints
#   fail "what went wrong"          prints "FAIL: ..." (after $fail_prefix) and those files, exit 1
#   wait_until SECONDS COMMAND...   polls COMMAND until it succeeds; status 1 at the deadline
#   stop_process PID [NAME] [SECONDS]   SIGTERM, then SIGKILL after the limit (said on stderr)
#   window=$(find_window REGEX [SECONDS])   the first visible window whose name matches
#
# Sourcing it twice is harmless; it sets no EXIT trap of its own until at_exit is called, and
# at_exit keeps the EXIT trap its caller had set.

if [[ -z ${dice_prelude_loaded:-} ]]; then
dice_prelude_loaded=1

fail_prefix=${fail_prefix:-}
fail_logs=()

source "$(dirname "${BASH_SOURCE[0]}")/at_exit.sh"

need_tools() {
    local tool
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null; then
            echo "skipped: $tool is not installed"
            exit 77
        fi
    done
}

# The project's temporary folders all start with "quellmark-dice", which script/test looks for
# in /tmp at its end. Tools that honour TMPDIR (ImageMagick, Qt, mktemp) write inside $work.
make_work() {
    work=$(mktemp -d "${TMPDIR:-/tmp}/quellmark-dice-test.XXXXXX")
    at_exit 'rm -rf "$work"'
    export TMPDIR=$work/tmp MAGICK_TEMPORARY_PATH=$work/tmp
    mkdir "$TMPDIR"
}

# make_work for a test that starts the program and keeps its pid in $app: the program's stderr
# ($work/stderr) shown on failure, the program stopped at exit, the C.UTF-8 locale and a private
# XDG_RUNTIME_DIR.
make_program_work() {
    make_work
    fail_logs+=("$work/stderr")
    app=""
    at_exit '[[ -z $app ]] || stop_process "$app" "the program"'
    export LC_ALL=C.UTF-8 XDG_RUNTIME_DIR="$work/runtime"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
}

fail() {
    local log
    echo "FAIL${fail_prefix:+ ($fail_prefix)}: $*"
    for log in "${fail_logs[@]}"; do
        if [[ -s $log ]]; then
            echo "--- $(basename "$log"):"
            tail -c 6000 "$log"
        fi
    done
    exit 1
}

wait_until() {
    local seconds=$1 deadline
    shift
    deadline=$((SECONDS + seconds))
    # SECONDS counts whole seconds: the last poll falls within the second after the limit.
    until "$@"; do
        ((SECONDS <= deadline)) || return 1
        sleep 0.05
    done
}

stop_process() {
    local pid=$1 name=${2:-process $1} limit=${3:-10}
    kill -TERM "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null || true; return 0; }
    if ! wait_until "$limit" eval "! kill -0 $pid 2>/dev/null"; then
        echo "note: $name (pid $pid) did not end within $limit s of SIGTERM: sent SIGKILL" >&2
        kill -KILL "$pid" 2>/dev/null || true
    fi
    wait "$pid" 2>/dev/null || true
}

# Where the program waits, for a failure to show.
program_stacks() {
    if command -v gdb >/dev/null; then
        timeout 60 gdb -q -batch -p "$app" -ex 'thread apply all bt' >"$work/stacks" 2>&1 || true
        fail_logs+=("$work/stacks")
    fi
}

expect_end() {
    local seconds=$1 what=$2 status=0
    if ! wait_until "$seconds" eval '! kill -0 "$app" 2>/dev/null'; then
        program_stacks
        fail "$what: the program did not end within $seconds s"
    fi
    wait "$app" || status=$?
    app=""
    ((status == 0)) || fail "$what: the program ended with status $status"
}

# The system asking the program to end, as a logout or `kill` asks: it ends as its close box
# would end it, with status 0.
end_by_signal() {
    local signal=$1 seconds=${2:-5}
    kill "-$signal" "$app"
    expect_end "$seconds" "SIG$signal"
}

# Searched for again and again rather than with xdotool's --sync, whose search ends with an X
# error when any window goes away meanwhile.
find_window() {
    local pattern=$1 seconds=${2:-20} found=""
    _find_window_once() {
        found=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -1 || true)
        [[ -n $found ]]
    }
    wait_until "$seconds" _find_window_once || return 1
    echo "$found"
}


# The real window's layout, written by the build (tests/support/window_layout.sh, from
# support/window_layout.cpp), named by DICE_LAYOUT: window_size, dice_version and rect_NAME.
load_layout() {
    [[ -n ${DICE_LAYOUT:-} && -f $DICE_LAYOUT ]] ||
        fail "DICE_LAYOUT does not name the build's window_layout.sh (${DICE_LAYOUT:-unset})"
    source "$DICE_LAYOUT"
}
# centre NAME: "x y", the middle of a control in the client area.
centre() {
    local -n rect=rect_$1
    echo "$((rect[0] + rect[2] / 2)) $((rect[1] + rect[3] / 2))"
}
# inside NAME [INSET]: "WxH+X+Y" of a control less INSET pixels all round, for ImageMagick.
inside() {
    local -n rect=rect_$1
    local inset=${2:-0}
    echo "$((rect[2] - 2 * inset))x$((rect[3] - 2 * inset))+$((rect[0] + inset))+$((rect[1] + inset))"
}
fi
