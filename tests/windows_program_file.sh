#!/usr/bin/env bash
# Looks into the Windows program file as Explorer and the loader see it: the version resource
# (file and product version 1.0.0.0, shown as "1.00"), the icon (32 x 32 in 16 colours, and the
# larger sizes), and the import table, which names no winmm.dll: the sound is bound at run time.
#
#   windows_program_file.sh PROGRAM.exe OBJDUMP WINDRES
set -euo pipefail
program=$1
objdump=$2
windres=$3

for tool in wrestool icotool; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is not installed"
        exit 77
    fi
done
work=$(mktemp -d "${TMPDIR:-/tmp}/quellmark-dice-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

imports=$("$objdump" -p "$program" | sed -n 's/^\s*DLL Name: //p' | tr '[:upper:]' '[:lower:]')
[[ -n $imports ]] || fail "no import table read"
grep -qx 'qt6core.dll' <<<"$imports" || fail "Qt6Core.dll is not imported: $imports"
if grep -qx 'winmm.dll' <<<"$imports"; then fail "winmm.dll is in the import table"; fi

"$windres" -i "$program" -O rc -o "$work/resources.rc" 2>/dev/null
version=$(tr -d '\r' <"$work/resources.rc")
source "${DICE_LAYOUT:?names no window_layout.sh}" # the version, and as Windows shows it
IFS=. read -r major minor patch <<<"$dice_version"
numbers="$major, *$minor, *${patch:-0}, *0"
grep -q "^ *FILEVERSION $numbers\$" <<<"$version" || fail "FILEVERSION: $(grep FILEVERSION <<<"$version")"
grep -q "^ *PRODUCTVERSION $numbers\$" <<<"$version" || fail "PRODUCTVERSION: $(grep PRODUCTVERSION <<<"$version")"
grep -q "VALUE \"FileVersion\", \"$dice_display_version\"" <<<"$version" || fail "FileVersion string"
grep -q "VALUE \"ProductVersion\", \"$dice_display_version\"" <<<"$version" || fail "ProductVersion string"
grep -q 'VALUE "OriginalFilename", "quellmark-dice.exe"' <<<"$version" || fail "OriginalFilename"

wrestool -x -t 14 -o "$work/icon.ico" "$program" 2>/dev/null || fail "no icon resource"
sizes=$(icotool -l "$work/icon.ico")
echo "$sizes"
grep -q -- '--width=32 --height=32 --bit-depth=4 --palette-size=16' <<<"$sizes" \
    || fail "no 32 x 32 icon in 16 colours"
for size in 16 48 256; do
    grep -q -- "--width=$size --height=$size --bit-depth=32" <<<"$sizes" || fail "no $size x $size icon"
done
echo "PASS: the program file's version, icon and imports"
