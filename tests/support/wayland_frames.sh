# The frames of a roll as a Wayland compositor receives them, read from its WAYLAND_DEBUG=server
# log, where each request is a line with the time it arrived in milliseconds:
#   [2506798.800] wl_surface@16.damage_buffer(385, 113, 151, 95)
#   [2506798.812] wl_surface@16.commit()
# Source this file, then call
#
#   surface=$(wayland_main_surface LOG)            the window's surface: wl_surface@N
#   wayland_frame_times LOG SURFACE FIRST_LINE X WIDTH
#                                                  the times the roll's frames arrived, one a line
#
# The roll's frames are the commits after FIRST_LINE that repaint the total: those with a damaged
# rectangle inside the columns X to X + WIDTH of the surface (the total's, in buffer pixels), which
# leaves out the Roll button's own repaints and the title bar's. A frame is the commits
# of the total that arrive together (a repaint can commit twice, within a millisecond). Object
# ids are the client's own: the log must hold no other client that commits meanwhile (weston's
# shell, with no panel, commits only at its start).

# The surface of the first toplevel window in the log.
wayland_main_surface() {
    sed -n 's/.*xdg_wm_base@[0-9]*\.get_xdg_surface(new id xdg_surface@[0-9]*, \(wl_surface@[0-9]*\)).*/\1/p' \
        "$1" | head -1
}

wayland_frame_times() {
    local log=$1 surface=$2 first=$3 x=$4 width=$5
    tail -n "+$first" "$log" | grep -F "] $surface." |
        awk -v x="$x" -v right="$((x + width))" '
            /\.damage_buffer\(/ {
                split($0, a, /[(,)]/)
                if (a[2] + 0 >= x && a[2] + a[4] <= right) total = 1
            }
            /\.commit\(\)/ {
                t = $0
                sub(/^\[ */, "", t)
                t += 0
                if (total) {
                    if (n == 0 || t - last >= 20) frame[++n] = t
                    last = t
                }
                total = 0
            }
            END { for (i = 1; i <= n; i++) printf "%.1f\n", frame[i] }'
}
