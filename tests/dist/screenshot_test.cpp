// Screenshots: the screen written as a 4-bit indexed PNG, read back with
// libpng: 16 palette entries equal to the colours on screen, and every
// pixel's index equal to its colour number.
#include <gtest/gtest.h>

#include <png.h>

#include <filesystem>

#include "platform/graphics.h"
#include "png_read.h"
#include "support/harness.h"

namespace {

// Neighbouring pixels differ (x * 7 steps through all 16 colours), so a
// swapped nibble, a shifted row or a lost column shows.
void draw_pattern() {
    for (int y = 0; y < GFX_H; y++)
        for (int x = 0; x < GFX_W; x++) putpixel(x, y, (x * 7 + y * 3 + x / 64) & 15);
}

class Screenshot : public ::testing::TestWithParam<int> {
protected:
    ScratchDir dir;
    void SetUp() override { fresh_graphics(); }
};

TEST_P(Screenshot, ReadsBackIndexedWithThePaletteAsShown) {
    draw_pattern();
    setbkcolor(GetParam());
    ASSERT_EQ(gfx_write_png_indexed("shot.png"), 1);

    PngFile png;
    std::string err;
    ASSERT_TRUE(read_png_file("shot.png", png, err)) << err;
    EXPECT_EQ(png.w, GFX_W);
    EXPECT_EQ(png.h, GFX_H);
    EXPECT_EQ(png.color_type, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(png.bit_depth, 4);
    ASSERT_EQ(png.channels, 1);

    uint32_t shown[16];
    gfx_palette(shown);
    ASSERT_EQ(png.palette.size(), 16u);
    for (int i = 0; i < 16; i++) EXPECT_EQ(png.palette[size_t(i)], shown[i]) << "palette entry " << i;
    EXPECT_EQ(png.palette[0], gfx_default_rgb[GetParam()]) << "colour 0 shows the background colour";

    const uint8_t* fb = gfx_pixels();
    int wrong = 0;
    for (int i = 0; i < GFX_W * GFX_H && wrong < 5; i++)
        if (png.px[size_t(i)] != fb[i]) {
            ADD_FAILURE() << "pixel (" << i % GFX_W << "," << i / GFX_W << ") reads " << int(png.px[size_t(i)])
                          << ", screen has " << int(fb[i]);
            wrong++;
        }
}

INSTANTIATE_TEST_SUITE_P(Background, Screenshot, ::testing::Values(BLACK, BLUE, WHITE));

TEST(ScreenshotFailure, AnUnwritablePathGivesZeroAndLeavesNothing) {
    ScratchDir dir;
    fresh_graphics();
    EXPECT_EQ(gfx_write_png_indexed("no-such-dir/shot.png"), 0);
    EXPECT_FALSE(std::filesystem::exists("no-such-dir/shot.png"));
    EXPECT_EQ(gfx_write_png_indexed(""), 0);
    EXPECT_EQ(gfx_write_png_indexed(nullptr), 0);
}

}  // namespace
