#!/usr/bin/env bash
# What script/test's summary reads of a ctest run (script/lib.sh): on a small ctest project of
# its own whose tests pass, fail, skip with a reason and skip without one, run in parallel as
# script/test runs them, the counts and the lists name each test once, in its place, and a
# skipped test is not counted as passed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/support/prelude.sh"
source "$here/../script/lib.sh"
need_tools cmake ctest
make_work
project=$work/project
mkdir -p "$project"
cat >"$project/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(summary NONE)
include(CTest)
add_test(NAME passes COMMAND sh -c "echo 'skipped: in a passing test, not a reason'")
add_test(NAME fails COMMAND sh -c "echo 'skipped: nor in a failing one'; exit 1")
add_test(NAME skips_with_a_reason COMMAND sh -c "echo starting; echo 'skipped: no frobnicator here'; exit 77")
add_test(NAME skips_silently COMMAND sh -c "exit 77")
add_test(NAME passes_too COMMAND true)
set_tests_properties(skips_with_a_reason skips_silently PROPERTIES SKIP_RETURN_CODE 77)
CMAKE
cmake -S "$project" -B "$project/build" >/dev/null
log=$project/ctest.log
status=0
ctest --test-dir "$project/build" -j 3 >"$log" 2>&1 || status=$?
((status != 0)) || fail "ctest passed a run with a failed test"

check() { # WHAT EXPECTED ACTUAL
    [[ $3 == "$2" ]] || fail "$1: expected \"$2\", got \"$3\" (ctest's output: $log)"
    echo "ok: $1"
}
check "the counts" "2 passed, 1 failed, 2 skipped" "$(ctest_counts "$log" "$project/build")"
check "the failed" "fails (Failed)" "$(ctest_failed "$log")"
check "the skipped, with their reasons" \
    "$(printf '%s\n' "skips_silently: skipped, no reason given" "skips_with_a_reason: no frobnicator here")" \
    "$(ctest_skipped "$log" "$project/build" | sort)"
check "the total" 5 "$(ctest_total "$log")"
