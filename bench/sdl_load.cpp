// The cost of the game's window: opens it through the platform, as the game
// does, and for N seconds either sits in the frame loop's clock poll with
// nothing drawn ("idle") or moves a 35x35 image every BIOS tick ("redraw").
// Measured from outside by bench/window_load.sh.
//
//   sdl_load idle|redraw [seconds]
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dos.h"
#include "platform/graphics.h"
#include "platform/sdl/sdl_internal.h"

static void draw_backdrop()
{
    // Something like a board: a frame, a grid of walls and dots.
    setfillstyle(SOLID_FILL, BLUE);
    bar(0, 0, 639, 479);
    setfillstyle(SOLID_FILL, BLACK);
    bar(10, 10, 469, 469);
    setcolor(LIGHTGRAY);
    for (int x = 10; x < 470; x += 14) line(x, 10, x, 469);
    for (int y = 10; y < 470; y += 14) line(10, y, 469, y);
    for (int y = 17; y < 470; y += 14)
        for (int x = 17; x < 470; x += 14) putpixel(x, y, YELLOW);
    setfillstyle(SOLID_FILL, LIGHTGRAY);
    bar(480, 10, 629, 469);
}

int main(int argc, char** argv)
{
    if (argc < 2 || (std::strcmp(argv[1], "idle") != 0 && std::strcmp(argv[1], "redraw") != 0)) {
        std::fprintf(stderr, "usage: sdl_load idle|redraw [seconds]\n");
        return 2;
    }
    const bool redraw = std::strcmp(argv[1], "redraw") == 0;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 20;

    if (gfx_open_vga() != grOk) {
        std::fprintf(stderr, "sdl_load: no graphics\n");
        return 1;
    }
    draw_backdrop();

    // The moving image: a 35x35 sprite made on screen and taken with getimage.
    static unsigned char sprite[2048];
    setfillstyle(SOLID_FILL, BLACK);
    bar(0, 0, 34, 34);
    setfillstyle(SOLID_FILL, YELLOW);
    bar(5, 5, 29, 29);
    setcolor(RED);
    rectangle(0, 0, 34, 34);
    line(0, 0, 34, 34);
    if (imagesize(0, 0, 34, 34) > sizeof sprite) return 1;
    getimage(0, 0, 34, 34, sprite);
    draw_backdrop();

    const int32_t end = bios_clock() + (int32_t)((long long)seconds * 1193182 / 65536);
    int x = 10, y = 10, dx = 7, dy = 7;
    for (;;) {
        // One clock read at the top of a frame, as the game's frame loop does.
        int32_t t0 = bios_clock();
        if (t0 >= end) break;
        if (redraw) {
            setfillstyle(SOLID_FILL, BLACK);
            bar(x, y, x + 34, y + 34);
            x += dx;
            y += dy;
            if (x < 10 || x > 435) { dx = -dx; x += 2 * dx; }
            if (y < 10 || y > 435) { dy = -dy; y += 2 * dy; }
            putimage(x, y, sprite, COPY_PUT);
        }
        while (bios_clock() - t0 < 1) {
        }
    }
    // What the window cost in presents, for the report beside the CPU figures.
    SdlStats st = sdl_stats();
    std::fprintf(stderr, "sdl_load %s: %ld presents (%ld whole), %lld pixels scaled\n", argv[1],
                 st.presents, st.full_redraws, st.pixels);
    closegraph();
    pc_exit(0);
}
