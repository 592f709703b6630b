#pragma once

// The pictures a compositor showed of a new window, from its start on, and the line that
// compositor_frames and kwin_frames print for each: "MS FRAME CLIENT UNSETTLED", where FRAME and
// CLIENT count the pixels of the frame's rows and of the client area that differ from the
// picture before the start, and UNSETTLED those of the client area that differ from the last
// picture, outside the rectangle `ignore` (the text cursor's field, which blinks and shows the
// focus). A picture holds `top` rows of the frame, then the client area.

#include <cstdint>
#include <cstdio>
#include <vector>

namespace shown {

using Picture = std::vector<std::uint32_t>; // 0xRRGGBB, row by row

struct Seen
{
    double ms;
    Picture pixels;
};

struct Area
{
    int width = 0, height = 0, top = 0;
    int ignoreX = 0, ignoreY = 0, ignoreWidth = 0, ignoreHeight = 0;
};

inline void print(const Area &area, const Picture &before, const std::vector<Seen> &seen)
{
    if (seen.empty())
        return;
    const Picture &last = seen.back().pixels;
    for (const Seen &picture : seen) {
        long frameChanged = 0, clientChanged = 0, unsettled = 0;
        for (int row = 0; row < area.top + area.height; ++row) {
            for (int column = 0; column < area.width; ++column) {
                const std::size_t at
                    = std::size_t(row) * std::size_t(area.width) + std::size_t(column);
                const bool changed = picture.pixels[at] != before[at];
                if (row < area.top) {
                    frameChanged += changed;
                    continue;
                }
                clientChanged += changed;
                const int x = column, y = row - area.top;
                if (x >= area.ignoreX && x < area.ignoreX + area.ignoreWidth && y >= area.ignoreY
                    && y < area.ignoreY + area.ignoreHeight)
                    continue;
                unsettled += picture.pixels[at] != last[at];
            }
        }
        std::printf("%.1f %ld %ld %ld\n", picture.ms, frameChanged, clientChanged, unsettled);
    }
}

} // namespace shown
