# The one way a script of this project cleans up, for the shell tests (tests/support/prelude.sh)
# and the scripts that run the suite (script/lib.sh) alike:
#
#   at_exit 'COMMAND'    runs COMMAND at exit, Ctrl-C included, before those added earlier
#
# Each command runs on its own: one that fails does not keep the others from running. at_exit
# keeps the EXIT trap its caller had set; sourcing this twice is harmless.

if [[ -z ${dice_at_exit_loaded:-} ]]; then
dice_at_exit_loaded=1

# Ctrl-C, SIGTERM and SIGHUP end the shell through its EXIT trap, which bash skips otherwise.
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

at_exit() {
    local command=$1 current earlier=""
    current=$(trap -p EXIT)
    if [[ -n $current ]]; then
        eval "set -- $current" # trap -- 'COMMANDS' EXIT
        earlier=$3
    fi
    trap -- "{ $command; } || true${earlier:+; $earlier}" EXIT
}

fi
