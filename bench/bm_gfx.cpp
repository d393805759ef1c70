// Speed of the drawing primitives on the headless backend. The headless game
// aims at well over 100,000 frames a second, and a frame puts a handful of
// 35x35 sprites, so those must cost a small fraction of a microsecond each.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "platform/graphics.h"
#include "platform/headless/headless.h"

namespace {

void start_graphics() {
    hl_reset();
    gfx_open_vga();
}

// The backend would take the changed rectangles once per shown frame; do the
// same so the list stays as short as in the game.
void drain_dirty() {
    GfxRect r[16];
    gfx_take_dirty(r, 16);
}

void BM_Line(benchmark::State& st) {
    start_graphics();
    int i = 0;
    for (auto _ : st) {
        setcolor(i & 15);
        line(i % 640, 0, 639 - i % 640, 479);
        if ((++i & 63) == 0) drain_dirty();
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_Line);

void BM_Bar35(benchmark::State& st) {
    start_graphics();
    int i = 0;
    for (auto _ : st) {
        setfillstyle(SOLID_FILL, i & 15);
        const int x = (i * 7) % 600, y = (i * 13) % 440;
        bar(x, y, x + 34, y + 34);
        if ((++i & 63) == 0) drain_dirty();
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_Bar35);

void BM_Putpixel(benchmark::State& st) {
    start_graphics();
    int i = 0;
    for (auto _ : st) {
        putpixel((i * 7) % 640, (i * 13) % 480, i & 15);
        if ((++i & 255) == 0) drain_dirty();
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_Putpixel);

void BM_TextComplex3(benchmark::State& st) {
    start_graphics();
    settextstyle(COMPLEX_FONT, HORIZ_DIR, 3);
    int i = 0;
    for (auto _ : st) {
        setcolor(i & 15);
        outtextxy(200, 250, "View High Scores");
        if ((++i & 63) == 0) drain_dirty();
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_TextComplex3);

void BM_TextDefault1(benchmark::State& st) {
    start_graphics();
    int i = 0;
    for (auto _ : st) {
        setcolor(i & 15);
        outtextxy(100, 100, "B E S T   S C O R E S");
        if ((++i & 63) == 0) drain_dirty();
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_TextDefault1);

void BM_Putimage35(benchmark::State& st) {
    start_graphics();
    for (int y = 0; y < 35; ++y)
        for (int x = 0; x < 35; ++x) putpixel(x, y, (x + y) & 15);
    std::vector<unsigned char> sprite(imagesize(0, 0, 34, 34));
    getimage(0, 0, 34, 34, sprite.data());
    const int op = int(st.range(0));
    int i = 0;
    for (auto _ : st) {
        // Odd and even columns: both nibble alignments.
        putimage((i * 7) % 600, (i * 13) % 440, sprite.data(), op);
        if ((++i & 63) == 0) drain_dirty();
    }
    st.SetItemsProcessed(st.iterations());
    st.SetBytesProcessed(st.iterations() * 35 * 35);
}
BENCHMARK(BM_Putimage35)->Arg(COPY_PUT)->Arg(OR_PUT)->Arg(XOR_PUT);

void BM_Getimage35(benchmark::State& st) {
    start_graphics();
    std::vector<unsigned char> sprite(imagesize(0, 0, 34, 34));
    int i = 0;
    for (auto _ : st) {
        const int x = (i++ * 7) % 600;
        getimage(x, 100, x + 34, 134, sprite.data());
        benchmark::DoNotOptimize(sprite.data());
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_Getimage35);

void BM_PutimageFullScreen(benchmark::State& st) {
    start_graphics();
    // imagesize answers 0xFFFF for the whole screen, so size the block here:
    // two header words and 320 bytes for each of the 480 rows.
    const size_t size = 4 + size_t(GFX_W + 1) / 2 * GFX_H;
    std::vector<unsigned char> screen(size);
    for (int y = 0; y < GFX_H; ++y)
        for (int x = 0; x < GFX_W; ++x) putpixel(x, y, (x ^ y) & 15);
    getimage(0, 0, GFX_W - 1, GFX_H - 1, screen.data());
    for (auto _ : st) {
        putimage(0, 0, screen.data(), COPY_PUT);
        drain_dirty();
    }
    st.SetItemsProcessed(st.iterations());
    st.SetBytesProcessed(st.iterations() * GFX_W * GFX_H);
}
BENCHMARK(BM_PutimageFullScreen);

}  // namespace

BENCHMARK_MAIN();
