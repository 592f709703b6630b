#!/usr/bin/env bash
# Installs the build into a fresh prefix, validates the desktop entry and the metainfo, and
# starts the installed program from an empty working directory: its "Roll" must play the
# installed cue.
#
#   install_tree.sh BUILD_DIR
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/support/prelude.sh"
make_work
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null
id=org.quellmark.DiceRoller
for file in bin/quellmark-dice share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
    share/icons/hicolor/32x32/apps/$id.png share/icons/hicolor/scalable/apps/$id.svg \
    share/quellmark-dice/HAR233.WAV; do
    [[ -f "$prefix/$file" ]] || fail "$file was not installed"
done
file "$prefix/share/icons/hicolor/32x32/apps/$id.png" | grep -q '32 x 32' \
    || fail "the icon is not 32 x 32"

if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$prefix/share/applications/$id.desktop"
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/$id.metainfo.xml"
fi

DICE_LAYOUT=${DICE_LAYOUT:-$build/tests/support/window_layout.sh} \
    DICE_KEYMAP_WATCH=${DICE_KEYMAP_WATCH:-$build/tests/keymap_watch} "$here/x11_window.sh" "$prefix/bin/quellmark-dice"
