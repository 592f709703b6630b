#!/usr/bin/env bash
# Every test name there is appears in the table of docs/testing.md, in the first column of a row,
# written out in full between backquotes: each name of this build (ctest -N), and, since a Linux
# build has none of the Windows build's, each name that tests/windows.cmake gives. A name the
# page does not list, a name it cannot read, or no names at all, fails.
#
#   testing_page.sh BUILD_DIR CTEST
set -uo pipefail
build=$1 ctest=$2
here=$(cd "$(dirname "$0")" && pwd)
page=$here/../docs/testing.md
failed=0

built=$("$ctest" --test-dir "$build" -N | sed -n 's/^ *Test *#[0-9]*: //p')
[[ -n $built ]] || { echo "FAIL: ctest -N in $build lists no test"; exit 1; }

# tests/windows.cmake's names: dice_test(NAME ...) and add_test(NAME NAME ...), a name made of a
# foreach variable once for each of its values (foreach on one line, as there).
windows=$(awk '
    /^[[:space:]]*foreach\(/ {
        list = $0
        sub(/^[[:space:]]*foreach\(/, "", list)
        sub(/\).*/, "", list)
        count = split(list, words, /[[:space:]]+/)
        variable = words[1]
        for (i = 2; i <= count; i++) values[i - 1] = words[i]
        valueCount = count - 1
        next
    }
    /^[[:space:]]*endforeach/ { variable = ""; valueCount = 0; next }
    match($0, /(dice_test\(|add_test\(NAME )[^[:space:])]+/) {
        name = substr($0, RSTART, RLENGTH)
        sub(/^(dice_test\(|add_test\(NAME )/, "", name)
        reference = "${" variable "}"
        if (variable != "" && index(name, reference)) {
            for (i = 1; i <= valueCount; i++) {
                each = name
                sub(/\$\{[^}]*\}/, values[i], each)
                print each
            }
        } else {
            print name
        }
    }' "$here/windows.cmake")
[[ -n $windows ]] || { echo "FAIL: no test name read from tests/windows.cmake"; exit 1; }

# The names in the first cell of each row of the page's tables.
listed=$(sed -n 's/^| *\([^|]*\)|.*/\1/p' "$page" | grep -o '`[^`]*`' | tr -d '`' | sort -u)

while read -r name; do
    if [[ $name == *'$'* || $name == *'{'* ]]; then
        echo "FAIL: cannot read the test name \"$name\""
        failed=1
    elif ! grep -qxF -- "$name" <<<"$listed"; then
        echo "FAIL: docs/testing.md does not list the test $name"
        failed=1
    fi
done < <(printf '%s\n%s\n' "$built" "$windows" | sort -u)
((failed)) || echo "ok: docs/testing.md lists every test of this build and of tests/windows.cmake"
exit "$failed"
