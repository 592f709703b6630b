#!/usr/bin/env bash
# script/faults on a fixture of its own: a checkout of a few lines, whose tests read a file of
# settings, and a table of faults in it. The run stops before any fault goes in when a test the
# table names fails, is skipped or is named by no test; a fault the tests see is caught, one they
# do not is UNANSWERED unless its row gives a reason; --against names every test that caught it,
# leaves out a test skipped here and stops at one that fails already.
set -uo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
for tool in git cmake ctest ninja python3; do
    command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/faults_tool.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
project=$work/project
mkdir "$project"
cat >"$project/settings.txt" <<'EOF'
count=1
sides=6
# a comment no test reads
EOF
# The test "broken" fails as the project stands; "skipping" never runs here.
cat >"$project/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(fixture NONE)
enable_testing()
set(settings ${CMAKE_CURRENT_SOURCE_DIR}/settings.txt)
add_test(NAME sides COMMAND grep -qx sides=6 ${settings})
add_test(NAME count COMMAND grep -qx count=1 ${settings})
add_test(NAME broken COMMAND grep -qx count=2 ${settings})
add_test(NAME skipping COMMAND sh -c "exit 77")
set_tests_properties(skipping PROPERTIES SKIP_RETURN_CODE 77)
EOF
# row CELL... : one line of the table, its cells separated by tabs.
row() {
    local IFS=$'\t'
    printf '%s\n' "$*"
}
{
    row id system file original replacement tests reason
    row fails-at-baseline linux settings.txt count=1 count=3 '^broken$' ''
    row caught linux settings.txt sides=6 sides=7 '^sides$' ''
    row skipped linux settings.txt count=1 count=4 '^skipping$' ''
    row no-test linux settings.txt count=1 count=5 '^(?:count)$' ''
    row unanswered linux settings.txt 'a comment' 'the comment' '^(count|sides)$' ''
    row answered linux settings.txt 'no test reads' 'none reads' '^count$' 'Only a comment.'
    row narrow linux settings.txt count=1 count=0 '^sides$' ''
} >"$project/faults.tsv"
git -C "$project" init -q &&
    git -C "$project" add . &&
    git -C "$project" -c user.name=fixture -c user.email=fixture@localhost -c commit.gpgsign=false \
        commit -qm fixture ||
    exit 1

failed=0
# faults FAULT... : runs the tool on the fixture; $out is what it printed, $status its status.
faults() {
    out=$(python3 "$repo/script/faults" --checkout "$project" --table "$project/faults.tsv" \
        --dir "$work/build" --jobs 1 "$@" 2>&1)
    status=$?
}
# expect NAME STATUS PATTERN... : each PATTERN (an extended regex) is a line of $out; a
# PATTERN that starts with ! is none.
expect() {
    local name=$1 want=$2 pattern ok=1
    shift 2
    ((status == want)) || ok=0
    for pattern; do
        if [[ $pattern == !* ]]; then
            grep -Eq -- "${pattern#!}" <<<"$out" && ok=0
        else
            grep -Eq -- "$pattern" <<<"$out" || ok=0
        fi
    done
    if ((ok)); then
        echo "ok: $name"
    else
        echo "FAIL: $name: status $status, expected $want; the tool said:"
        printf '%s\n' "$out"
        failed=1
    fi
}

faults fails-at-baseline caught
expect "a test that fails without a fault stops the run" 1 \
    'without a fault: broken failed; no fault tried' '!^caught ' '!^fails-at-baseline '
faults caught
expect "a fault a test sees is caught" 0 '^caught +caught +sides ' '1 caught'
faults skipped caught
expect "a test skipped without a fault stops the run" 1 \
    'without a fault: skipping skipped; no fault tried' '!^caught '
faults no-test caught
expect "a regex that names no test stops the run" 1 'no-test: no test matches' '!^caught '
faults unanswered answered
expect "a survivor without a reason is unanswered" 1 '^unanswered +survived +UNANSWERED' \
    '^answered +survived +Only a comment\.' '1 faults neither caught nor answered'
faults --against '^(count|sides|skipping)$' narrow caught
expect "--against names every test that caught the fault, and the row's that did not" 0 \
    '^narrow +caught +count \(not in its tests: count\) \(its own that passed: sides\)' \
    '^caught +caught +sides +\(' '!^caught +caught +sides \(' \
    'left out, skipped without a fault: skipping'
faults --against '^(count|broken)$' caught
expect "--against stops the run at a test that fails without a fault" 1 \
    'without a fault: broken failed; no fault tried' '!^caught '
exit "$failed"
