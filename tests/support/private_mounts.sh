#!/usr/bin/env bash
# The first process of new namespaces of mounts and processes that unshare made with
# --propagation unchanged: where / is not a mount point (a chroot), unshare cannot make the new
# namespace's mounts private itself ("cannot change root filesystem propagation"), and a mount
# made in the namespace could then appear in the host's. Makes every mount this root can see
# private, makes sure that a mount on the root's own file system, which it cannot see, reaches
# no other namespace, mounts /proc for the new namespace of processes, and runs COMMAND.
#
#   unshare --mount --pid --fork --propagation unchanged ... private_mounts.sh COMMAND...
set -euo pipefail
# Deepest first: a mount made private stays so when the one above it changes.
while read -r target; do
    mount --make-private "$target"
done < <(awk '{ print $5 }' /proc/self/mountinfo | sort -r)
# A new mount's propagation is its parent's: shared, it would appear wherever the root's file
# system is mounted outside.
probe=$(mktemp -d /quellmark-dice-probe.XXXXXX)
# Gone again however the probe ends, a mount that failed included.
trap 'umount "$probe" 2>/dev/null; rmdir "$probe"' EXIT
mount -t tmpfs -o size=4k tmpfs "$probe"
shared=$(awk -v target="$probe" '$5 == target && / shared:/' /proc/self/mountinfo)
umount "$probe"
rmdir "$probe"
trap - EXIT
if [[ -n $shared ]]; then
    echo "private_mounts: the file system of / is shared with other namespaces, and / is not" \
        "a mount point; make it one first (mount --rbind ROOT ROOT)" >&2
    exit 1
fi
mount -t proc proc /proc
exec "$@"
