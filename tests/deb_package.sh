#!/usr/bin/env bash
# Builds the Debian packages with script/deb, has lintian check them (no error, no warning), checks
# their files and declared dependencies, installs the program with apt, starts it the way the menu
# entry does (its Exec line, on a user's PATH) under X11, and removes it again. Installing needs
# root; without it only the packages themselves are checked.
#
#   deb_package.sh OUT_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
id=org.quellmark.DiceRoller
source "$here/support/prelude.sh"
# lintian leaves its ELF caches (mldbm-elf-*) in TMPDIR: the test's own folder takes them.
make_work

"$repo/script/setup" lintian
mkdir -p "$1"
out=$(cd "$1" && pwd)
"$repo/script/deb" "$out"
version=$(dpkg-parsechangelog -l "$repo/debian/changelog" -S Version)
arch=$(dpkg --print-architecture)
deb=$out/quellmark-dice_${version}_$arch.deb
dbgsym=$out/quellmark-dice-dbgsym_${version}_$arch.deb
[[ -f $deb ]] || fail "no $deb"
[[ -f $dbgsym ]] || fail "no $dbgsym"

# Every tag lintian knows is shown, pedantic ones and notes included; errors and warnings fail.
status=0
report=$(lintian --fail-on error,warning --display-info --pedantic \
    "$out/quellmark-dice_${version}_$arch.changes" 2>&1) || status=$?
grep -v '^running with root privileges is not recommended!$' <<<"$report" || true
((status == 0)) || fail "lintian found errors or warnings (status $status, above)"
echo "lintian: no error, no warning"

[[ $(dpkg-deb -f "$deb" Section) == games ]] || fail "the section is not games"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libc6 libqt6widgets6 libqt6gui6 libqt6core6 libsdl2-2.0-0 libxcb1 \
    fonts-liberation fonts-urw-base35; do
    grep -qE "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed: $depends"
done

contents=$(dpkg-deb -c "$deb")
for file in usr/games/quellmark-dice usr/share/applications/$id.desktop \
    usr/share/metainfo/$id.metainfo.xml usr/share/icons/hicolor/32x32/apps/$id.png \
    usr/share/icons/hicolor/scalable/apps/$id.svg usr/share/quellmark-dice/HAR233.WAV \
    usr/share/man/man6/quellmark-dice.6.gz usr/share/doc/quellmark-dice/copyright \
    usr/share/doc/quellmark-dice/changelog.gz; do
    grep -q "\./$file\$" <<<"$contents" || fail "the package lacks /$file"
done

# The program file is stripped, and its debug information is in the -dbgsym package under its
# build id, where gdb and debuginfod look.
unpacked=$work/unpacked
mkdir "$unpacked"
dpkg-deb -x "$deb" "$unpacked/main"
dpkg-deb -x "$dbgsym" "$unpacked/dbgsym"
program_file=$unpacked/main/usr/games/quellmark-dice
file "$program_file" | grep -q ', stripped' || fail "the program file is not stripped"
build_id=$(readelf -n "$program_file" | sed -n 's/^ *Build ID: *//p')
[[ -n $build_id ]] || fail "the program file has no build id"
debug=$unpacked/dbgsym/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug
[[ -f $debug ]] || fail "the -dbgsym package lacks ${debug#"$unpacked/dbgsym"}"
readelf -S "$debug" 2>/dev/null | grep -q '\.debug_info' || fail "${debug##*/} holds no debug information"
# No build folder in the debug information: it names the sources relative to the checkout.
if strings -a "$debug" | grep -qF "$out/src"; then
    fail "the debug information names the build folder $out/src"
fi

if ((EUID != 0)); then
    echo "PASS: packages built and checked (not installed: that needs root)"
    exit 0
fi

# A copy the machine already had is left installed: only what this test put there is removed.
if dpkg-query -W -f='${Status}' quellmark-dice 2>/dev/null | grep -q "install ok installed"; then
    echo "PASS: packages built and checked (not installed: this machine has quellmark-dice already)"
    exit 0
fi
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=600 "$deb" >/dev/null
at_exit 'DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq -o DPkg::Lock::Timeout=600 \
    quellmark-dice >/dev/null'
# The menu starts the Exec line on the PATH of the user's session, which on Debian holds
# /usr/games (ENV_PATH in /etc/login.defs); root's PATH does not.
user_path=$(sed -n 's/^ENV_PATH[[:space:]]*PATH=//p' /etc/login.defs)
[[ -n $user_path ]] || user_path=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games
exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/$id.desktop)
program=$(PATH=$user_path command -v "${exec_line%% *}") || fail "Exec=$exec_line is not on $user_path"
[[ $program == /usr/games/quellmark-dice ]] || fail "Exec=$exec_line starts $program"
DICE_LAYOUT=${DICE_LAYOUT:-$repo/build/tests/support/window_layout.sh} \
    DICE_KEYMAP_WATCH=${DICE_KEYMAP_WATCH:-$repo/build/tests/keymap_watch} "$here/x11_window.sh" "$program"
echo "PASS: packages lintian-clean, installed with apt, started from the menu entry, removed"
