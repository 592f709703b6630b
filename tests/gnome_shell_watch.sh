#!/usr/bin/env bash
# The watch that every GNOME Shell of the tests runs beside it (support/gnome_shell.sh), on a
# stand-in for the shell: a process that forks two children, one that stays a fork of it (stuck
# before an exec that never comes) and one that runs another program. Started as the tests
# start the shell, from a shell script that execs it a moment later. The watch ends the stuck
# fork, and only that one.
#
#   gnome_shell_watch.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/support/prelude.sh"
source "$here/support/gnome_shell.sh"
need_tools python3 sleep
make_work

(sleep 0.5; exec python3 -c '
import os, signal, subprocess
other = subprocess.Popen(["sleep", "60"])
stuck = os.fork()
if stuck == 0:
    while True:  # never execs: it waits here, as the stuck fork does
        signal.pause()
os.waitpid(stuck, 0)
print("stuck fork ended", flush=True)
print("other program", "still running" if other.poll() is None else "ended", flush=True)
other.kill()
' >"$work/shell" 2>&1) &
shell=$!
# The stand-in's children too, on every way out: a stuck fork the watch missed stays otherwise.
at_exit 'pkill -KILL -P "$shell" 2>/dev/null; kill "$shell" 2>/dev/null || true'
gnome_shell_unstick "$shell" 2>"$work/watch" &
watch=$!
at_exit 'kill "$watch" 2>/dev/null || true'
fail_logs+=("$work/shell" "$work/watch")

wait_until 30 grep -q "stuck fork ended" "$work/shell" || fail "the stuck fork was not ended within 30 s"
wait_until 5 grep -q "other program" "$work/shell" || fail "the stand-in did not go on"
grep -q "other program still running" "$work/shell" || fail "the watch ended a child that runs another program"
grep -q "a fork of GNOME Shell stuck" "$work/watch" || fail "the watch did not say what it ended"
echo "PASS: the watch on GNOME Shell's forks"
