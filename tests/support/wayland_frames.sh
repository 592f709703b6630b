# The frames of a roll as a Wayland compositor receives them, read from its WAYLAND_DEBUG=server
# log, where each request is a line with the time it arrived in milliseconds:
#   [2506798.800] wl_surface@16.damage_buffer(385, 113, 151, 95)
#   [2506798.812] wl_surface@16.commit()
# Source this file, then call
#
#   surface=$(wayland_main_surface LOG)            a Wayland window's surface: wl_surface@N
#   surface=$(wayland_x11_surface LOG WIDTH HEIGHT)
#                                                  an X11 window's surface, on Xwayland
#   read -r w h <<<"$(wayland_surface_size LOG SURFACE)"   the size of the buffers it shows
#   wayland_frame_times LOG SURFACE FIRST_LINE X Y WIDTH HEIGHT
#                                                  the times the roll's frames arrived, one a line
#   wayland_frame_gaps PERIOD <TIMES               each gap between them and the frames it spans
#   awk "$wayland_buffer_sizes"'...'              awk rules that keep each buffer's size, for
#                                                  programs of the caller's own
#
# The roll's frames are the commits after FIRST_LINE that repaint the total: those with a damaged
# rectangle inside the total's, WIDTH x HEIGHT at X, Y of the surface (in buffer pixels), which
# leaves out the Roll button's own repaints and the title bar's. X and Y are counted from the
# surface's top left corner, which is not the client area's: on Wayland the program's own title
# bar is above it, in the surface; on Xwayland the surface is the X toplevel's, the frame that
# the window manager put around the window where it made one (mutter's has a border of a column
# on the left and its title bar above), so X, Y is the client area's place in the surface plus
# the total's place in the client area. A frame is the commits of the total that arrive together
# (a repaint can commit twice, within a millisecond). Object ids are the client's own: the log
# must hold no other client that commits meanwhile (weston's shell, with no panel, commits only
# at its start; Xwayland is one client for every X window).
#
# libwayland stamps each line with the realtime clock's microseconds kept in 32 bits, printed as
# milliseconds: the stamp goes back by 2^32 us (4294967.296 ms) every 71 minutes and a half. The
# times printed here are mended across that: a stamp that goes back by more than half of it has
# wrapped, and the times after it are counted on from the one before.

# The surface of the first toplevel window in the log.
wayland_main_surface() {
    sed -n 's/.*xdg_wm_base@[0-9]*\.get_xdg_surface(new id xdg_surface@[0-9]*, \(wl_surface@[0-9]*\)).*/\1/p' \
        "$1" | head -1
}

# The rules that note each buffer's size as it is made, "WIDTH HEIGHT" in size[ID], for the awk
# programs below: a buffer of shared memory, or one of linux-dmabuf, made at once or answered.
wayland_buffer_sizes='
    # wl_shm_pool.create_buffer(new id, offset, width, height, stride, format)
    /\.create_buffer\(new id wl_buffer@/ {
        split($0, a, /[(,)]/); id = a[2]; sub(/.*@/, "", id); size[id] = (a[4] + 0) " " (a[5] + 0)
    }
    # zwp_linux_buffer_params_v1.create_immed(new id, width, height, format, flags)
    /\.create_immed\(new id wl_buffer@/ {
        split($0, a, /[(,)]/); id = a[2]; sub(/.*@/, "", id); size[id] = (a[3] + 0) " " (a[4] + 0)
    }
    # zwp_linux_buffer_params_v1.create(width, height, ...), answered by created(new id)
    /zwp_linux_buffer_params_v1@[0-9]*\.create\(/ {
        split($0, a, /[(,)]/); p = $0; sub(/^.*zwp_linux_buffer_params_v1@/, "", p); sub(/\..*/, "", p)
        params[p] = (a[2] + 0) " " (a[3] + 0)
    }
    /-> zwp_linux_buffer_params_v1@[0-9]*\.created\(new id wl_buffer@/ {
        p = $0; sub(/^.*zwp_linux_buffer_params_v1@/, "", p); sub(/\..*/, "", p)
        id = $0; sub(/.*new id wl_buffer@/, "", id); sub(/\).*/, "", id); size[id] = params[p]
    }'

# Xwayland gives each X toplevel a surface of its own, with no role that the log names (it tells
# the window manager which window is which, over X11): the surface is the first that is shown
# with a buffer of the toplevel's size, WIDTH x HEIGHT.
wayland_x11_surface() {
    awk -v want="$2 $3" "$wayland_buffer_sizes"'
        /\] wl_surface@[0-9]*\.attach\(wl_buffer@/ {
            id = $0; sub(/.*attach\(wl_buffer@/, "", id); sub(/,.*/, "", id)
            if (size[id] == want) {
                s = $0; sub(/^[^]]*\] /, "", s); sub(/\..*/, "", s); print s; exit
            }
        }' "$1"
}

# "WIDTH HEIGHT" of the buffers shown on SURFACE: the size shown most often, the later one of
# two shown as often (Xwayland shows a pixel first). Buffer ids are each client's own too: a
# buffer of another client's with the same id (weston's shell makes a cursor for a drag) can
# stand in the log as one shown on the surface, now and then, never as often as the window's.
wayland_surface_size() {
    awk -v surface="] $2.attach(wl_buffer@" "$wayland_buffer_sizes"'
        index($0, surface) {
            id = $0; sub(/.*attach\(wl_buffer@/, "", id); sub(/,.*/, "", id)
            if (id in size) { shown[size[id]]++; last[size[id]] = NR }
        }
        END {
            for (s in shown)
                if (best == "" || shown[s] > shown[best] || (shown[s] == shown[best] && last[s] > last[best]))
                    best = s
            if (best != "") print best
        }' "$1"
}

wayland_frame_times() {
    local log=$1 surface=$2 first=$3 x=$4 y=$5 width=$6 height=$7
    tail -n "+$first" "$log" | grep "^\[" |
        awk -v surface="] $surface." -v x="$x" -v y="$y" -v right="$((x + width))" \
            -v bottom="$((y + height))" '
            {
                t = $0
                sub(/^\[ */, "", t)
                t += 0
                if (seen && t + wraps < previous - 2147483.648) wraps += 4294967.296
                t += wraps
                previous = t
                seen = 1
            }
            index($0, surface) == 0 { next }
            /\.damage_buffer\(/ {
                split($0, a, /[(,)]/)
                if (a[2] + 0 >= x && a[3] + 0 >= y && a[2] + a[4] <= right && a[3] + a[5] <= bottom)
                    total = 1
            }
            /\.commit\(\)/ {
                if (total) {
                    if (n == 0 || t - last >= 20) frame[++n] = t
                    last = t
                }
                total = 0
            }
            END { for (i = 1; i <= n; i++) printf "%.1f\n", frame[i] }'
}

# A frame whose total is the one before changes no pixel: nothing is drawn and no commit reaches
# the compositor, and the next frame's commit comes a period later. Each gap between the times
# on stdin, one a line: the gap in milliseconds (rounded) and the frames it spans, the gap in
# periods of PERIOD milliseconds (rounded, at least 1). A gap of two frames is one frame alike
# the one before, not a late frame: a measure checks the gap for each frame it spans.
wayland_frame_gaps() {
    awk -v period="$1" '
        { t = $1 + 0; if (NR > 1) { gap = t - last; n = int(gap / period + 0.5); if (n < 1) n = 1
                                    printf "%.0f %d\n", gap, n }
          last = t }'
}
