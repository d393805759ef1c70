// Drawing what a loader handed back: the game puts every picture it loads on
// the screen with putimage, which takes the picture's size from the block's
// own header. Each block is drawn with every operation at places that make
// putimage read its first and its last rows and columns: whole on the screen
// where it fits, in each corner, and cut by each edge.
#pragma once
#include <cstdint>

#include "files/codec.h"
#include "platform/graphics.h"

namespace fuzz {

// Graphics mode for the drawing; once per process (the loaders' refusals
// leave graphics mode, but putimage draws into the same screen regardless).
inline void graphics_on() {
    registerfarbgidriver(EGAVGA_driver_far);
    int drv = VGA, mode = VGAHI;
    initgraph(&drv, &mode, "");
}

inline void draw_everywhere(const unsigned char* block) {
    const long w = long(block_width(block));
    const long h = long(block_height(block));
    const long sw = getmaxx() + 1, sh = getmaxy() + 1;
    const long places[][2] = {
        {0, 0},                      // top-left corner, first rows and columns
        {sw - w, sh - h},            // bottom-right corner, last rows and columns
        {sw - w, 0}, {0, sh - h},
        {-(w - 1), -(h - 1)},        // only its last pixel shows
        {sw - 1, sh - 1},            // only its first pixel shows
        {-(w / 2), (sh - h) / 2},    // cut by the left edge
        {(sw - w) / 2, sh - h / 2},  // cut by the bottom edge
    };
    for (int op : {COPY_PUT, XOR_PUT, OR_PUT, AND_PUT, NOT_PUT})
        for (const auto& p : places) putimage(int(p[0]), int(p[1]), block, op);
}

}  // namespace fuzz
