#!/usr/bin/env bash
# Builds the Debian package, checks its files and declared dependencies, installs it with apt,
# starts the program the way the menu entry does (its Exec line) under X11, and removes it again.
# Installing needs root; without it only the package itself is checked.
#
#   deb_package.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
id=org.quellmark.DiceRoller
fail() {
    echo "FAIL: $*"
    exit 1
}

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[[ -n "$version" ]] || fail "no package version in $build/CPackConfig.cmake"
rm -f "$build"/quellmark-dice_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/quellmark-dice_"$version"_*.deb)

depends=$(dpkg-deb -f "$deb" Depends)
for needed in libc6 libqt6widgets6 libqt6gui6 libqt6core6 libsdl2-2.0-0 libxcb1 \
    fonts-liberation fonts-urw-base35; do
    grep -qE "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed: $depends"
done

contents=$(dpkg-deb -c "$deb")
for file in usr/bin/quellmark-dice usr/share/applications/$id.desktop \
    usr/share/metainfo/$id.metainfo.xml usr/share/icons/hicolor/32x32/apps/$id.png \
    usr/share/icons/hicolor/scalable/apps/$id.svg usr/share/quellmark-dice/HAR233.WAV; do
    grep -q "\./$file\$" <<<"$contents" || fail "the package lacks /$file"
done

if ((EUID != 0)); then
    echo "PASS: package built and checked (not installed: that needs root)"
    exit 0
fi

# A copy the machine already had is left installed: only what this test put there is removed.
if dpkg-query -W -f='${Status}' quellmark-dice 2>/dev/null | grep -q "install ok installed"; then
    echo "PASS: package built and checked (not installed: this machine has quellmark-dice already)"
    exit 0
fi
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null
trap 'DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq quellmark-dice >/dev/null' EXIT
exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/$id.desktop)
program=$(command -v "${exec_line%% *}") || fail "Exec=$exec_line is not on PATH"
DICE_LAYOUT=$build/tests/window_layout.sh "$here/x11_window.sh" "$program"
echo "PASS: package installed with apt, started from its menu entry, removed"
