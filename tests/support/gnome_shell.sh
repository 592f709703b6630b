# What every test that starts GNOME Shell needs beside it. Source it after prelude.sh, then
# start this in the background as soon as the shell runs, for as long as it runs:
#
#   gnome_shell_unstick PID         ends each fork of the shell that is stuck before its exec
#
# GNOME Shell 43 starts ibus-daemon with g_spawn_async and a child-setup function written in
# JavaScript, which runs in the forked child. When another thread of the shell held the lock of
# GLib's type system at the moment of the fork, the child waits for it forever, and the shell
# waits forever for the child's exec: its start-up never ends, and it no longer answers SIGTERM.
# It is rare, and less rare under load. A child still running the shell's own executable after
# 10 s is such a fork (a fork that goes on to exec does so at once). Ended, it closes its end of
# the pipe the shell waits on, and the shell goes on as after a spawn whose program ended at once.

if [[ -z ${dice_gnome_shell_loaded:-} ]]; then
dice_gnome_shell_loaded=1

gnome_shell_unstick() {
    local shell=$1 executable child
    local -A polls=()
    while kill -0 "$shell" 2>/dev/null; do
        # Read each time: started from a shell script, PID runs the script's shell until its exec.
        executable=$(readlink "/proc/$shell/exe" 2>/dev/null) || return 0
        for child in $(cat "/proc/$shell/task/"*/children 2>/dev/null || true); do
            [[ "$(readlink "/proc/$child/exe" 2>/dev/null)" == "$executable" ]] || continue
            polls[$child]=$((${polls[$child]:-0} + 1))
            if ((polls[$child] == 20)); then
                echo "note: ended process $child, a fork of GNOME Shell stuck for 10 s before its exec" >&2
                kill -KILL "$child" 2>/dev/null || true
            fi
        done
        sleep 0.5
    done
}

fi
