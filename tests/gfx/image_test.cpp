// Image blocks: their size, their layout, round trips, the put operations
// and clipping at the screen's edges.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "gfx_util.h"
#include "platform/graphics.h"
#include "platform/le.h"
#include "support/harness.h"

using namespace gfxtest;

namespace {

class Images : public ::testing::Test {
protected:
    void SetUp() override { fresh_graphics(); }
};

// A deterministic picture of all 16 colours over the whole screen.
void paint_pattern(unsigned seed) {
    unsigned v = seed;
    for (int y = 0; y < GFX_H; ++y)
        for (int x = 0; x < GFX_W; ++x) {
            v = v * 1103515245u + 12345u;
            putpixel(x, y, int((v >> 16) & 15));
        }
}

struct SizeCase { int l, t, r, b; unsigned want; };

TEST(ImageSize, Table) {
    const SizeCase cases[] = {
        {0, 0, 0, 0, 5},                  // 1x1: one byte for one pixel
        {0, 0, 7, 0, 8},                  // 8x1
        {0, 0, 8, 0, 9},                  // 9x1: the odd pixel takes a whole byte
        {0, 0, 34, 34, 634},              // 35x35 sprite: 4 + 18 * 35
        {10, 20, 44, 54, 634},            // position does not matter
        {34, 34, 0, 0, 634},              // nor the order of the corners
        {0, 0, 80, 479, 19684},           // 81x480 picture: 4 + 41 * 480
        {0, 0, 639, 203, 65284},          // 640x204 still fits
        {0, 0, 639, 204, 0xFFFF},         // 640x205 would be 65604 bytes
        {0, 0, 1, 65529, 65534},          // just below the limit
        {0, 0, 1, 65530, 0xFFFF},         // exactly 65535 bytes: too big
        {0, 0, 639, 479, 0xFFFF},         // the whole screen
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0xFFFF},
    };
    for (const SizeCase& c : cases)
        EXPECT_EQ(imagesize(c.l, c.t, c.r, c.b), c.want) << c.l << "," << c.t << "," << c.r << "," << c.b;
}

TEST_F(Images, BlockLayoutIsHeaderThenPackedRows) {
    // 3x2 picture: colours 1 2 3 / 4 5 6 at (10, 20).
    const int px[2][3] = {{1, 2, 3}, {4, 5, 6}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) putpixel(10 + x, 20 + y, px[y][x]);
    ASSERT_EQ(imagesize(10, 20, 12, 21), 8u);
    unsigned char block[8];
    getimage(10, 20, 12, 21, block);
    const unsigned char want[8] = {2, 0, 1, 0, 0x12, 0x30, 0x45, 0x60};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(block[i], want[i]) << "byte " << i;
    // A 35x35 block says 34, 34.
    std::vector<unsigned char> big(imagesize(0, 0, 34, 34));
    getimage(0, 0, 34, 34, big.data());
    EXPECT_EQ(le_u16(big.data()), 34);
    EXPECT_EQ(le_u16(big.data() + 2), 34);
}

class RoundTrip : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { fresh_graphics(); }
};

TEST_P(RoundTrip, PutBackIsExactlyWhatWasSaved) {
    const int w = GetParam(), h = 13;
    paint_pattern(unsigned(w));
    const Screen original = snapshot();
    // Even and odd source and target columns, so nibble alignment changes.
    for (int sx : {0, 1, 2, 3}) {
        for (int dx : {0, 5, 6}) {
            std::vector<unsigned char> block(imagesize(sx, 7, sx + w - 1, 7 + h - 1));
            getimage(sx, 7, sx + w - 1, 7 + h - 1, block.data());
            gfx_reset();
            putimage(100 + dx, 50, block.data(), COPY_PUT);
            const Screen s = snapshot();
            for (int y = 0; y < GFX_H; ++y)
                for (int x = 0; x < GFX_W; ++x) {
                    const bool inside = x >= 100 + dx && x < 100 + dx + w && y >= 50 && y < 50 + h;
                    const uint8_t want = inside ? at(original, sx + x - (100 + dx), 7 + y - 50) : 0;
                    ASSERT_EQ(at(s, x, y), want) << "w " << w << " sx " << sx << " dx " << dx << " at " << x << "," << y;
                }
            // Restore the pattern for the next source.
            for (int y = 0; y < GFX_H; ++y)
                for (int x = 0; x < GFX_W; ++x) putpixel(x, y, at(original, x, y));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, RoundTrip, ::testing::Values(1, 7, 8, 9, 35));

TEST_F(Images, LargerThan32KAndWholeScreen) {
    paint_pattern(99);
    const Screen original = snapshot();
    // The menu panel: 330x200, more than 32767 bytes.
    const unsigned n = imagesize(155, 190, 484, 389);
    EXPECT_GT(n, 32767u);
    std::vector<unsigned char> panel(n);
    getimage(155, 190, 484, 389, panel.data());
    setfillstyle(SOLID_FILL, 7);
    bar(155, 190, 484, 389);
    putimage(155, 190, panel.data(), COPY_PUT);
    EXPECT_EQ(diff(original, snapshot()), "");

    // The whole screen works with a buffer of our own (imagesize says 0xFFFF).
    std::vector<unsigned char> all(4 + GFX_W / 2 * GFX_H);
    getimage(0, 0, GFX_W - 1, GFX_H - 1, all.data());
    gfx_reset();
    putimage(0, 0, all.data(), COPY_PUT);
    EXPECT_EQ(diff(original, snapshot()), "");
}

// ---- The put operations, bitwise on colour numbers ----

struct OpCase { int op; int dst, src, want; };

TEST_F(Images, PutOperationsTable) {
    const OpCase cases[] = {
        {COPY_PUT, 9, 6, 6},   {COPY_PUT, 15, 0, 0},
        {XOR_PUT, 10, 6, 12},  {XOR_PUT, 15, 15, 0},  {XOR_PUT, 0, 5, 5},
        {OR_PUT, 10, 6, 14},   {OR_PUT, 0, 0, 0},     {OR_PUT, 8, 1, 9},
        {AND_PUT, 10, 6, 2},   {AND_PUT, 15, 3, 3},   {AND_PUT, 4, 3, 0},
        {NOT_PUT, 9, 6, 9},    {NOT_PUT, 0, 0, 15},   {NOT_PUT, 7, 15, 0},
    };
    for (const OpCase& c : cases) {
        // A 3x1 source (src, src, src) put over (dst, dst, dst) with neighbours
        // that must stay as they are.
        putpixel(0, 0, c.src); putpixel(1, 0, c.src); putpixel(2, 0, c.src);
        unsigned char block[4 + 2];
        getimage(0, 0, 2, 0, block);
        for (int x = 10; x <= 16; ++x) putpixel(x, 5, x == 10 || x == 14 ? 3 : c.dst);
        putimage(11, 5, block, c.op);
        for (int x = 11; x <= 13; ++x)
            EXPECT_EQ(getpixel(x, 5), unsigned(c.want)) << "op " << c.op << " dst " << c.dst << " src " << c.src;
        EXPECT_EQ(getpixel(10, 5), 3u);
        EXPECT_EQ(getpixel(14, 5), 3u);
    }
}

TEST_F(Images, XorTwiceRestoresTheScreen) {
    paint_pattern(5);
    const Screen original = snapshot();
    std::vector<unsigned char> block(imagesize(3, 3, 37, 37));
    getimage(3, 3, 37, 37, block.data());
    putimage(201, 100, block.data(), XOR_PUT);
    EXPECT_NE(diff(original, snapshot()), "");
    putimage(201, 100, block.data(), XOR_PUT);
    EXPECT_EQ(diff(original, snapshot()), "");
}

// ---- Clipping at the screen's edges and the viewport ----

TEST_F(Images, PutimageClipsAtEveryEdge) {
    paint_pattern(7);
    std::vector<unsigned char> block(imagesize(0, 0, 34, 34));
    getimage(0, 0, 34, 34, block.data());
    const Screen src = snapshot();
    const int spots[][2] = {{-10, -10}, {620, -3}, {-20, 460}, {615, 470}, {-34, 0}, {639, 479},
                            {INT_MIN, 0}, {0, INT_MAX}, {-35, -35}, {640, 480}};
    for (auto& p : spots) {
        gfx_reset();
        putimage(p[0], p[1], block.data(), COPY_PUT);
        const Screen s = snapshot();
        for (int y = 0; y < GFX_H; ++y)
            for (int x = 0; x < GFX_W; ++x) {
                const long long ix = (long long)x - p[0], iy = (long long)y - p[1];
                const bool inside = ix >= 0 && ix < 35 && iy >= 0 && iy < 35;
                ASSERT_EQ(at(s, x, y), inside ? at(src, int(ix), int(iy)) : 0)
                    << "put at " << p[0] << "," << p[1] << " pixel " << x << "," << y;
            }
    }
}

TEST_F(Images, ViewportOffsetsAndClipsImages) {
    paint_pattern(11);
    std::vector<unsigned char> block(imagesize(0, 0, 34, 34));
    getimage(0, 0, 34, 34, block.data());
    const Screen src = snapshot();
    gfx_reset();
    setviewport(100, 100, 119, 119, 1);
    putimage(-5, -5, block.data(), COPY_PUT);
    // getimage reads viewport-relative too: the visible 20x20 part comes back.
    std::vector<unsigned char> part(imagesize(0, 0, 19, 19));
    getimage(0, 0, 19, 19, part.data());
    setviewport(0, 0, 639, 479, 1);
    const Screen s = snapshot();
    for (int y = 0; y < GFX_H; ++y)
        for (int x = 0; x < GFX_W; ++x) {
            const bool inside = x >= 100 && x <= 119 && y >= 100 && y <= 119;
            ASSERT_EQ(at(s, x, y), inside ? at(src, x - 95, y - 95) : 0) << x << "," << y;
        }
    gfx_reset();
    putimage(0, 0, part.data(), COPY_PUT);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(getpixel(x, y), at(src, x + 5, y + 5)) << x << "," << y;
}

TEST_F(Images, GetimageOffScreenReadsZero) {
    paint_pattern(3);
    const Screen src = snapshot();
    std::vector<unsigned char> block(imagesize(-3, -2, 4, 5));
    getimage(-3, -2, 4, 5, block.data());
    gfx_reset();
    putimage(100, 100, block.data(), COPY_PUT);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const int sx = x - 3, sy = y - 2;
            const uint8_t want = sx >= 0 && sy >= 0 ? at(src, sx, sy) : 0;
            ASSERT_EQ(getpixel(100 + x, 100 + y), want) << x << "," << y;
        }
}

}  // namespace
