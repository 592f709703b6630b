# The frames of a roll as a Wayland compositor receives them, read from its WAYLAND_DEBUG=server
# log, where each request is a line with the time it arrived in milliseconds:
#   [2506798.800] wl_surface@16.commit()
# Source this file, then call
#
#   surface=$(wayland_main_surface LOG)          the window's surface: wl_surface@N
#   wayland_frame_times LOG SURFACE FIRST_LINE   the times the roll's frames arrived, one a line
#
# A frame is the commits of the surface that arrive together (a repaint can commit twice, within
# a millisecond); the roll's frames are those after its cue, the last pause of 300 ms or more
# after FIRST_LINE. Object ids are the client's own: the log must hold no other client that
# commits meanwhile (weston's shell, with no panel, commits only at its start).

# The surface of the first toplevel window in the log.
wayland_main_surface() {
    sed -n 's/.*xdg_wm_base@[0-9]*\.get_xdg_surface(new id xdg_surface@[0-9]*, \(wl_surface@[0-9]*\)).*/\1/p' \
        "$1" | head -1
}

wayland_frame_times() {
    local log=$1 surface=$2 first=$3
    tail -n "+$first" "$log" | grep -F "] $surface.commit()" |
        sed 's/^\[ *\([0-9.]*\)\].*/\1/' |
        awk '
            { t = $1 + 0 }
            NR == 1 || t - last >= 20 { n++; frame[n] = t; if (n > 1 && t - frame[n - 1] >= 300) cue = n }
            { last = t }
            END { for (i = (cue ? cue : 1); i <= n; i++) printf "%.1f\n", frame[i] }'
}
