# What the scripts that run the suite share (script/test, script/stress). Source it from the
# checkout's top folder:
#
#   source script/lib.sh
#   at_exit 'COMMAND'         runs COMMAND at exit, Ctrl-C included, before those added earlier
#                             (tests/support/at_exit.sh, which the shell tests use too)
#   make_run_folders NAME     $run_tmp (exported as TMPDIR) and XDG_RUNTIME_DIR: folders of the
#                             run's own, /tmp/quellmark-dice-NAME.* and -runtime.*, removed at exit
#   sanitized COMMAND...      runs COMMAND (a function too) in the environment the sanitizer
#                             build's tests run in; "${sanitizer_env[@]}" holds it for env(1)
#   ctest_total LOG           how many tests ctest counted in its output LOG
#   ctest_failed LOG          the tests that failed in LOG, one a line: "name (Failed)"
#   ctest_skipped LOG DIR     the tests that did not run, one a line: "name: reason", the reason
#                             being the test's own "skipped: ..." line in DIR's LastTest.log
#   ctest_counts LOG DIR      "N passed, N failed, N skipped" (ctest counts a skipped test as
#                             passed; this does not)
#
# The shell tests have a prelude of their own (tests/support/prelude.sh): a script that starts X
# sessions, as script/bench does, sources that one too.

if [[ -z ${dice_script_lib_loaded:-} ]]; then
dice_script_lib_loaded=1

source "$(dirname "${BASH_SOURCE[0]}")/../tests/support/at_exit.sh"

# Everything of the run that honours TMPDIR (the tests' folders, ImageMagick's and Qt's temporary
# files) goes into the run's own folder, which the caller can check for what a run left behind.
# The run's session has a runtime folder of its own, as a login has: without one, Qt makes
# runtime-root in TMPDIR for every program that starts with none, and sound clients keep their
# state there.
make_run_folders() {
    run_tmp=$(mktemp -d "/tmp/quellmark-dice-$1.XXXXXX")
    XDG_RUNTIME_DIR=$(mktemp -d /tmp/quellmark-dice-runtime.XXXXXX)
    at_exit 'rm -rf "$run_tmp" "$XDG_RUNTIME_DIR"'
    export TMPDIR=$run_tmp XDG_RUNTIME_DIR
}

# Leaks are checked, and the first finding of either sanitizer ends the test that made it, so
# that ctest names it. What tests/lsan.supp lists, leaks inside system libraries, is suppressed.
sanitizer_env=(
    ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    LSAN_OPTIONS="suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/lsan.supp:print_suppressions=0"
)

sanitized() {
    # Exported locals: COMMAND and its children see them, the caller's shell does not after.
    local "${sanitizer_env[@]}"
    export "${sanitizer_env[@]%%=*}"
    "$@"
}

ctest_total() {
    sed -n 's/.* tests failed out of \([0-9]*\)$/\1/p' "$1" | tail -1
}

ctest_failed() {
    sed -n '/^The following tests FAILED:/,$ s/^[[:space:]]*[0-9]* - \(.*\)$/\1/p' "$1"
}

# ctest lists what did not run ("12 - name (Skipped)", "(Not Run)", "(Disabled)") before what
# failed; the reason is in the test's own output, which ctest shows only for a failure.
ctest_skipped() {
    local log=$1 dir=$2 name kind reason
    sed -n '/^The following tests did not run:/,/^[^[:space:]]/ s/^[[:space:]]*[0-9]* - \(.*\) (\(.*\))$/\1|\2/p' \
        "$log" | while IFS='|' read -r name kind; do
        reason=$(awk -v name="$name" '
            $0 ~ "^[0-9]+/[0-9]+ Test: " { inside = (substr($0, index($0, ": ") + 2) == name) }
            inside && /skipped: / { line = substr($0, index($0, "skipped: ") + 9) }
            END { print line }' "$dir/Testing/Temporary/LastTest.log" 2>/dev/null)
        echo "$name: ${reason:-${kind,,}, no reason given}"
    done
}

ctest_counts() {
    local total failed skipped
    total=$(ctest_total "$1")
    failed=$(ctest_failed "$1" | grep -c . || true)
    skipped=$(ctest_skipped "$1" "$2" | grep -c . || true)
    echo "$((${total:-0} - failed - skipped)) passed, $failed failed, $skipped skipped"
}

fi
