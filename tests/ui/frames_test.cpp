// Bevels, frames and centred text, checked pixel by pixel.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/graphics.h"
#include "support/harness.h"
#include "ui/ui.h"

namespace {

std::vector<uint8_t> screen() { return std::vector<uint8_t>(gfx_pixels(), gfx_pixels() + GFX_W * GFX_H); }

TEST(BevelEdges, CornersOfEveryRing) {
    fresh_graphics();
    bevel_edges(155, 190, 484, 389, 3, 15, 8);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(getpixel(155 + i, 190 + i), 15u);  // top left
        EXPECT_EQ(getpixel(484 - i, 190 + i), 15u);  // top right
        EXPECT_EQ(getpixel(155 + i, 389 - i), 15u);  // bottom left
        EXPECT_EQ(getpixel(484 - i, 389 - i), 8u);   // bottom right
        EXPECT_EQ(getpixel(300, 389 - i), 8u);       // bottom edge
        EXPECT_EQ(getpixel(484 - i, 300), 8u);       // right edge
        EXPECT_EQ(getpixel(155 + i, 300), 15u);      // left edge
    }
    // Nothing inside the three rings nor outside the rectangle.
    EXPECT_EQ(getpixel(158, 193), 0u);
    EXPECT_EQ(getpixel(481, 386), 0u);
    EXPECT_EQ(getpixel(154, 190), 0u);
    EXPECT_EQ(getpixel(485, 389), 0u);
}

TEST(BevelEdges, WidthZeroDrawsNothingButSetsTheColour) {
    fresh_graphics();
    std::vector<uint8_t> before = screen();
    bevel_edges(10, 10, 50, 50, 0, 15, 8);
    EXPECT_EQ(screen(), before);
    EXPECT_EQ(getcolor(), 8);
}

TEST(FrameLines, ThreeCornersTakeTheBottomRightColour) {
    fresh_graphics();
    frame_lines(155, 190, 484, 389, 15, 8);
    EXPECT_EQ(getpixel(155, 190), 15u);
    EXPECT_EQ(getpixel(484, 190), 8u);
    EXPECT_EQ(getpixel(155, 389), 8u);
    EXPECT_EQ(getpixel(484, 389), 8u);
    EXPECT_EQ(getpixel(300, 190), 15u);
    EXPECT_EQ(getpixel(155, 300), 15u);
    EXPECT_EQ(getpixel(156, 191), 0u);
}

TEST(DialogPanel, FaceAndThreeRings) {
    fresh_graphics();
    dialog_panel(100, 100, 300, 200, 7, 6, 15, 8);
    struct Probe { int x, y; unsigned colour; } probes[] = {
        {100, 150, 15}, {200, 100, 15}, {300, 150, 8}, {200, 200, 8},  // outer: raised
        {101, 150, 6}, {299, 150, 6}, {200, 101, 6}, {200, 199, 6},    // middle
        {102, 150, 8}, {200, 102, 8}, {298, 150, 15}, {200, 198, 15},  // inner: sunken
        {103, 103, 7}, {200, 150, 7}, {297, 197, 7},                   // face
        {99, 150, 0}, {301, 150, 0},
    };
    for (const Probe& p : probes) EXPECT_EQ(getpixel(p.x, p.y), p.colour) << p.x << "," << p.y;
    fillsettingstype fs;
    getfillsettings(&fs);
    EXPECT_EQ(fs.pattern, SOLID_FILL);
    EXPECT_EQ(fs.color, 7);
}

TEST(RaisedPanel, FilledFaceInsideItsBevel) {
    fresh_graphics();
    raised_panel(20, 20, 60, 40, 2, 7, 15, 8);
    EXPECT_EQ(getpixel(20, 20), 15u);
    EXPECT_EQ(getpixel(21, 21), 15u);
    EXPECT_EQ(getpixel(60, 40), 8u);
    EXPECT_EQ(getpixel(59, 39), 8u);
    EXPECT_EQ(getpixel(22, 22), 7u);
    EXPECT_EQ(getpixel(58, 38), 7u);
    EXPECT_EQ(getcolor(), 8);
}

struct CenterCase {
    int extra;     // span - textwidth
    int offset;    // expected start - left
    bool drawn;
};

class CenterText : public ::testing::TestWithParam<CenterCase> {};

// The same text drawn at the expected place on a clean screen must give the
// very same pixels; a text one pixel too wide leaves the screen untouched.
TEST_P(CenterText, StartsWhereTheSpanSays) {
    const CenterCase& c = GetParam();
    const char* text = "Centro Wq";
    fresh_graphics();
    settextstyle(TRIPLEX_FONT, HORIZ_DIR, 2);
    setcolor(14);
    int w = textwidth(text);
    int left = 100, right = left + w - 1 + c.extra;
    moveto(5, 5);
    center_text(text, static_cast<int16_t>(left), static_cast<int16_t>(right), 50);
    std::vector<uint8_t> got = screen();
    int cp_x = getx();

    fresh_graphics();
    settextstyle(TRIPLEX_FONT, HORIZ_DIR, 2);
    setcolor(14);
    if (c.drawn) outtextxy(left + c.offset, 50, text);
    EXPECT_EQ(got, screen());
    EXPECT_EQ(cp_x, c.drawn ? left + c.offset + w : 5);
}

INSTANTIATE_TEST_SUITE_P(Spans, CenterText,
                         ::testing::Values(CenterCase{0, 0, true},     // exactly as wide: starts at left
                                           CenterCase{-1, 0, false},   // one pixel too wide: dropped
                                           CenterCase{1, 0, true},     // odd remainder goes right
                                           CenterCase{2, 1, true}, CenterCase{41, 20, true}));

}  // namespace
