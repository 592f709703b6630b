#!/usr/bin/env bash
# Builds one commit twice and checks that every artefact comes out the same, byte for byte: the
# Debian packages, the program file in the package and in the build tree and, where a Qt for
# Windows is at hand (DICE_QT_MINGW, as script/windows takes it), the Windows program file, the
# installer and the ZIP. The two builds run one after the other, from two clones at different
# paths, under different umasks, time zones and locales and, when run as root, the second under
# another user (nobody). On a difference it shows diffoscope's summary of it. Ends with the
# SHA-256 of every artefact.
#
#   tests/reproducible.sh [COMMIT]     (HEAD by default; uncommitted changes are not built)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
commit=$(git -C "$repo" rev-parse --verify "${1:-HEAD}^{commit}")
"$repo/script/setup" git diffoscope-minimal python3-debian xxd debhelper dpkg-dev tzdata
qt=${DICE_QT_MINGW:-}
if [[ -n $qt ]]; then
    qt=$(realpath "$qt")
fi
start=$SECONDS

# The two clones lie on either side of /usr in sorted order (/tmp and /var/tmp): the Windows
# linker orders the program's import tables by the paths of the import libraries, so a link that
# named a library by its absolute path would differ here; each clone keeps its Qt for Windows in
# its own .cache/.
work=$(mktemp -d /tmp/dice-reproducible.XXXXXX)
other=$(mktemp -d /var/tmp/dice-reproducible.XXXXXX)
trap 'rm -rf "$work" "$other"' EXIT
chmod 755 "$work" "$other"
first=$work/first/quellmark-dice
second=$other/second/a/longer/path/to/the/checkout
for clone in "$first" "$second"; do
    git clone -q --no-hardlinks "$repo" "$clone"
    git -C "$clone" checkout -q --detach "$commit"
done

# Each build: the Debian packages, then the Windows program, installer and ZIP. The time stamps
# come from the commit, which the scripts read themselves.
build='export DICE_CACHE=$PWD/.cache
script/deb build-deb >build.log 2>&1 || { cat build.log; exit 1; }
if [[ -n $DICE_QT_MINGW ]]; then
    script/windows --no-tests >>build.log 2>&1 || { tail -n 40 build.log; exit 1; }
fi'
as_other=()
other_user=$(id -un)
other_qt=$qt
if ((EUID == 0)); then
    # A Qt for Windows unpacked or built into root's cache is closed to the other user: that
    # build gets a copy of its own.
    if [[ -d $qt ]]; then
        other_qt=$other/qt-windows
        cp -a "$qt" "$other_qt"
        chown -R nobody:nogroup "$other_qt"
    fi
    chown -R nobody:nogroup "$other/second"
    as_other=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    other_user=nobody
fi
# Each build has a temporary folder of its own, which its user can write: the caller's TMPDIR
# (script/test gives its run one) may be closed to the other user.
mkdir -p "$work/tmp" "$other/tmp"
echo "== first build, in $first (umask 022, UTC, C.UTF-8, user $(id -un))"
(cd "$first" && umask 022 && env -u SOURCE_DATE_EPOCH TMPDIR="$work/tmp" TZ=UTC LC_ALL=C.UTF-8 \
    DICE_QT_MINGW="$qt" \
    bash -euo pipefail -c "$build")
echo "== second build, in $second (umask 077, UTC+14, C, user $other_user)"
mkdir -p "$other/home"
chown "$(stat -c %u:%g "$other/second")" "$other/home" "$other/tmp"
(cd "$second" && "${as_other[@]}" env -u SOURCE_DATE_EPOCH TMPDIR="$other/tmp" HOME="$other/home" \
    USER="$other_user" \
    LOGNAME="$other_user" TZ=Pacific/Kiritimati LC_ALL=C DICE_QT_MINGW="$other_qt" \
    bash -euo pipefail -c "umask 077; $build")

# The program file as shipped in the package, beside the artefacts.
for clone in "$first" "$second"; do
    dpkg-deb --fsys-tarfile "$clone"/build-deb/quellmark-dice_*_*.deb |
        tar -xOf - ./usr/games/quellmark-dice >"$clone/build-deb/quellmark-dice.packaged"
done
artefacts=(build-deb/quellmark-dice_*_*.deb build-deb/quellmark-dice-dbgsym_*_*.deb
    build-deb/quellmark-dice.packaged build-deb/src/obj-*/window/quellmark-dice)
if [[ -n $qt ]]; then
    artefacts+=(build-windows/quellmark-dice.exe build-windows/quellmark-dice-*-win64.exe
        build-windows/quellmark-dice-*-win64.zip)
fi

echo "== the artefacts of the two builds of $commit"
status=0
sums=()
for pattern in "${artefacts[@]}"; do
    a=$(cd "$first" && compgen -G "$pattern") || { echo "FAIL: no $pattern in the first build"; exit 1; }
    [[ -f $second/$a ]] || { echo "FAIL: no $a in the second build"; exit 1; }
    sum_a=$(sha256sum <"$first/$a" | cut -d' ' -f1)
    sum_b=$(sha256sum <"$second/$a" | cut -d' ' -f1)
    if [[ $sum_a == "$sum_b" ]]; then
        echo "same:    $a"
        sums+=("$sum_a  $a")
    else
        echo "DIFFERS: $a"
        diffoscope --no-progress --text - "$first/$a" "$second/$a" 2>&1 | head -n 60 || true
        status=1
    fi
done
if [[ -z $qt ]]; then
    echo "(the Windows artefacts were not built: no prebuilt Qt for Windows, set DICE_QT_MINGW)"
fi
echo "== SHA-256 (the same in both builds)"
printf '%s\n' "${sums[@]}"
echo "in $((SECONDS - start)) s"
if ((status)); then
    echo "FAIL: the two builds differ (above)"
    exit 1
fi
echo "PASS: two builds of $commit at two paths give the same bytes"
