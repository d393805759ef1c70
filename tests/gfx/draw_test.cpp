// Drawing primitives pixel by pixel: lines, rectangles, bars, pixels, the
// viewport and its clipping, the background colour, the defaults and the
// record of changed rectangles.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <map>

#include "gfx_util.h"
#include "platform/graphics.h"
#include "support/harness.h"

using namespace gfxtest;

namespace {

class Draw : public ::testing::Test {
protected:
    void SetUp() override { fresh_graphics(); }
};

// ---- Whole-screen cases: what a few calls must draw, exactly ----

struct Fill { int x1, y1, x2, y2, c; };  // inclusive box of expected colour
struct DrawCase {
    const char* name;
    std::function<void()> draw;
    std::vector<Fill> expect;  // painted in order over a black screen
};

void PrintTo(const DrawCase& c, std::ostream* os) { *os << c.name; }

class DrawCases : public ::testing::TestWithParam<DrawCase> {
protected:
    void SetUp() override { fresh_graphics(); }
};

TEST_P(DrawCases, CoversExactlyTheExpectedPixels) {
    const DrawCase& c = GetParam();
    c.draw();
    Screen want(GFX_W * GFX_H, 0);
    for (const Fill& f : c.expect)
        for (int y = f.y1; y <= f.y2; ++y)
            for (int x = f.x1; x <= f.x2; ++x) want[size_t(y) * GFX_W + x] = uint8_t(f.c);
    EXPECT_EQ(diff(want, snapshot()), "");
}

const int VL = 100, VT = 100, VR = 199, VB = 149;  // the viewport of the clipping cases

INSTANTIATE_TEST_SUITE_P(
    Primitives, DrawCases,
    ::testing::Values(
        DrawCase{"horizontal_line_both_ends", [] { setcolor(4); line(10, 5, 14, 5); }, {{10, 5, 14, 5, 4}}},
        DrawCase{"horizontal_line_reversed", [] { setcolor(4); line(14, 5, 10, 5); }, {{10, 5, 14, 5, 4}}},
        DrawCase{"vertical_line", [] { setcolor(2); line(3, 9, 3, 2); }, {{3, 2, 3, 9, 2}}},
        DrawCase{"diagonal_line",
                 [] { setcolor(9); line(20, 20, 23, 23); },
                 {{20, 20, 20, 20, 9}, {21, 21, 21, 21, 9}, {22, 22, 22, 22, 9}, {23, 23, 23, 23, 9}}},
        DrawCase{"anti_diagonal_line",
                 [] { setcolor(9); line(23, 20, 20, 23); },
                 {{23, 20, 23, 20, 9}, {22, 21, 22, 21, 9}, {21, 22, 21, 22, 9}, {20, 23, 20, 23, 9}}},
        DrawCase{"single_point_line", [] { setcolor(13); line(7, 7, 7, 7); }, {{7, 7, 7, 7, 13}}},
        DrawCase{"rectangle_1x1", [] { setcolor(5); rectangle(30, 30, 30, 30); }, {{30, 30, 30, 30, 5}}},
        DrawCase{"rectangle_3x3_outline_only",
                 [] { setcolor(5); rectangle(30, 30, 32, 32); },
                 {{30, 30, 32, 32, 5}, {31, 31, 31, 31, 0}}},
        DrawCase{"rectangle_corners_given_backwards",
                 [] { setcolor(5); rectangle(32, 32, 30, 30); },
                 {{30, 30, 32, 32, 5}, {31, 31, 31, 31, 0}}},
        DrawCase{"bar_inclusive_fill_colour_no_outline",
                 [] { setcolor(15); setfillstyle(SOLID_FILL, 6); bar(40, 50, 44, 52); },
                 {{40, 50, 44, 52, 6}}},
        DrawCase{"bar_one_column", [] { setfillstyle(SOLID_FILL, 3); bar(8, 1, 8, 4); }, {{8, 1, 8, 4, 3}}},
        DrawCase{"bar_empty_fill_writes_0",
                 [] { setfillstyle(SOLID_FILL, 3); bar(0, 0, 9, 9); setfillstyle(EMPTY_FILL, 12); bar(2, 2, 4, 4); },
                 {{0, 0, 9, 9, 3}, {2, 2, 4, 4, 0}}},
        DrawCase{"bar_other_pattern_drawn_solid",
                 [] { setfillstyle(HATCH_FILL, 10); bar(0, 0, 3, 3); },
                 {{0, 0, 3, 3, 10}}},
        DrawCase{"putpixel_masks_colour", [] { putpixel(639, 479, 0x1E); }, {{639, 479, 639, 479, 14}}},
        DrawCase{"whole_screen_bar_wild_corners",
                 [] { setfillstyle(SOLID_FILL, 1); bar(INT_MIN, INT_MIN, INT_MAX, INT_MAX); },
                 {{0, 0, 639, 479, 1}}},
        // Viewport: coordinates are relative to its corner; clip on keeps
        // everything inside it, clip off only inside the screen.
        DrawCase{"viewport_clip_on_wild_bar",
                 [] { setviewport(VL, VT, VR, VB, 1); setfillstyle(SOLID_FILL, 2); bar(-1000000000, -1000000000, 1000000000, 1000000000); },
                 {{VL, VT, VR, VB, 2}}},
        DrawCase{"viewport_clip_on_bar_over_corner",
                 [] { setviewport(VL, VT, VR, VB, 1); setfillstyle(SOLID_FILL, 2); bar(-10, -10, 10, 10); },
                 {{VL, VT, VL + 10, VT + 10, 2}}},
        DrawCase{"viewport_clip_off_bar_spills",
                 [] { setviewport(VL, VT, VR, VB, 0); setfillstyle(SOLID_FILL, 2); bar(-10, -10, 10, 10); },
                 {{VL - 10, VT - 10, VL + 10, VT + 10, 2}}},
        DrawCase{"viewport_clip_off_bar_stops_at_screen",
                 [] { setviewport(VL, VT, VR, VB, 0); setfillstyle(SOLID_FILL, 2); bar(-500, -500, 1000, 1000); },
                 {{0, 0, 639, 479, 2}}},
        DrawCase{"viewport_clip_on_line_through",
                 [] { setviewport(VL, VT, VR, VB, 1); setcolor(7); line(-50, 20, 5000, 20); line(30, INT_MIN, 30, INT_MAX); },
                 {{VL, VT + 20, VR, VT + 20, 7}, {VL + 30, VT, VL + 30, VB, 7}}},
        DrawCase{"viewport_clip_on_pixels_at_each_edge",
                 [] {
                     setviewport(VL, VT, VR, VB, 1);
                     for (int c : {-1, 0, 99, 100}) { putpixel(c, 10, 9); putpixel(10, c < 99 ? c : c - 50, 9); }
                 },
                 {{VL, VT + 10, VL, VT + 10, 9}, {VR, VT + 10, VR, VT + 10, 9},
                  {VL + 10, VT, VL + 10, VT, 9}, {VL + 10, VB, VL + 10, VB, 9}}},
        DrawCase{"viewport_clip_off_pixel_outside", [] { setviewport(VL, VT, VR, VB, 0); putpixel(-1, -1, 9); },
                 {{VL - 1, VT - 1, VL - 1, VT - 1, 9}}},
        DrawCase{"viewport_rectangle_on_its_edge",
                 [] { setviewport(VL, VT, VR, VB, 1); setcolor(11); rectangle(0, 0, VR - VL, VB - VT); },
                 {{VL, VT, VR, VB, 11}, {VL + 1, VT + 1, VR - 1, VB - 1, 0}}},
        DrawCase{"clearviewport_ignores_clip_flag",
                 [] { setfillstyle(SOLID_FILL, 4); bar(0, 0, 639, 479); setviewport(VL, VT, VR, VB, 0); clearviewport(); },
                 {{0, 0, 639, 479, 4}, {VL, VT, VR, VB, 0}}},
        DrawCase{"clearviewport_with_clip_on",
                 [] { setfillstyle(SOLID_FILL, 4); bar(0, 0, 639, 479); setviewport(VL, VT, VR, VB, 1); clearviewport(); },
                 {{0, 0, 639, 479, 4}, {VL, VT, VR, VB, 0}}},
        DrawCase{"bad_viewport_is_refused",
                 [] { setviewport(10, 10, 700, 20, 1); setfillstyle(SOLID_FILL, 5); bar(0, 0, 1, 1); },
                 {{0, 0, 1, 1, 5}}}),
    [](const ::testing::TestParamInfo<DrawCase>& i) { return std::string(i.param.name); });

// ---- Lines: every line is a proper Bresenham line, clipped or not ----

struct LineCase { long long x1, y1, x2, y2; };

// |2 v d - 2 u e| <= d, exactly, for 0 <= u <= 2^34, |v| <= 2^34 and
// 0 < d, |e| < 2^34, where the products may need 70 bits: with u and v split
// at bit 20, 2 v d - 2 u e = X * 2^21 + Y, |X| < 2^48 and |Y| < 2^56; the sum
// cannot be within d of zero unless |X| is small enough for it to fit 64 bits.
bool near_the_line(long long u, long long v, long long d, long long e) {
    const long long u1 = u >> 20, u0 = u & 0xFFFFF, v1 = v >> 20, v0 = v & 0xFFFFF;
    const long long X = v1 * d - u1 * e, Y = 2 * (v0 * d - u0 * e);
    if (X > (1LL << 36) || X < -(1LL << 36)) return false;
    const long long off = X * (1LL << 21) + Y;
    return (off < 0 ? -off : off) <= d;
}

// Checks the visible part of a line against the ideal one: every pixel lies
// within half a pixel of the true line on the minor axis, there is exactly
// one pixel per major coordinate where the line is safely on screen, and
// none beyond the end points.
void check_line(const LineCase& l, const Pixels& got) {
    const long long dx = l.x2 - l.x1, dy = l.y2 - l.y1;
    const bool xmajor = std::llabs(dx) >= std::llabs(dy);
    long long a1 = xmajor ? l.x1 : l.y1, b1 = xmajor ? l.y1 : l.x1;
    long long a2 = xmajor ? l.x2 : l.y2, b2 = xmajor ? l.y2 : l.x2;
    if (a1 > a2) { std::swap(a1, a2); std::swap(b1, b2); }
    const long long da = a2 - a1, db = b2 - b1;
    const long long amax = xmajor ? GFX_W - 1 : GFX_H - 1, bmax = xmajor ? GFX_H - 1 : GFX_W - 1;
    std::map<long long, int> per_major;
    for (auto [x, y] : got) {
        const long long a = xmajor ? x : y, b = xmajor ? y : x;
        ASSERT_GE(a, a1) << "pixel before the start (" << x << "," << y << ")";
        ASSERT_LE(a, a2) << "pixel after the end (" << x << "," << y << ")";
        // |(b - b1) - (a - a1) * db / da| <= 1/2, in integers.
        ASSERT_TRUE(near_the_line(a - a1, b - b1, da ? da : 1, db)) << "pixel off the line (" << x << "," << y << ")";
        per_major[a]++;
    }
    for (long long a = std::max(a1, 0LL); a <= std::min(a2, amax); ++a) {
        // The ideal minor coordinate, in halves; count only where it is on screen with room.
        const long double ideal = (long double)b1 + (da ? (long double)(a - a1) * db / da : 0);
        const int n = per_major.count(a) ? per_major[a] : 0;
        if (ideal >= 0.5L && ideal <= bmax - 0.5L) {
            EXPECT_EQ(n, 1) << "major coordinate " << a;
        } else {
            EXPECT_LE(n, 1) << "major coordinate " << a;
        }
    }
}

class Lines : public ::testing::TestWithParam<LineCase> {
protected:
    void SetUp() override { fresh_graphics(); }
};

TEST_P(Lines, AreBresenhamAndSymmetric) {
    const LineCase l = GetParam();
    auto in_int = [](long long v) { return v >= INT_MIN && v <= INT_MAX; };
    ASSERT_TRUE(in_int(l.x1) && in_int(l.y1) && in_int(l.x2) && in_int(l.y2));
    setcolor(15);
    line(int(l.x1), int(l.y1), int(l.x2), int(l.y2));
    const Pixels forward = lit(snapshot());
    check_line(l, forward);
    // Drawn the other way round it covers the same pixels (the game erases
    // and redraws its lines in either order).
    gfx_reset();
    line(int(l.x2), int(l.y2), int(l.x1), int(l.y1));
    EXPECT_EQ(lit(snapshot()), forward);
    // Both end points are drawn when they are on screen.
    for (auto [x, y] : {std::pair{l.x1, l.y1}, std::pair{l.x2, l.y2}}) {
        if (x >= 0 && x < GFX_W && y >= 0 && y < GFX_H) {
            EXPECT_TRUE(forward.count({int(x), int(y)})) << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Lines,
    ::testing::Values(LineCase{0, 0, 4, 2}, LineCase{0, 0, 2, 4}, LineCase{10, 10, 300, 11}, LineCase{5, 400, 6, 3},
                      LineCase{639, 0, 0, 479}, LineCase{100, 100, 37, 250}, LineCase{0, 0, 0, 0},
                      LineCase{-1000, -300, 1500, 800}, LineCase{-100000, 240, 100000, 250},
                      LineCase{320, -5000000, 321, 5000000}, LineCase{INT_MIN, 0, INT_MAX, 479},
                      LineCase{INT_MAX, INT_MAX, INT_MIN, INT_MIN}, LineCase{700, 10, 900, 300}));

// ---- Nothing is ever written outside the clip rectangle ----

TEST_F(Draw, WildCoordinatesNeverReachOutsideTheViewport) {
    const int wild[] = {INT_MIN, INT_MIN + 1, -65536, -1, 0, 1, 99, 100, 479, 639, 640, 65535, INT_MAX - 1, INT_MAX};
    unsigned char img[4 + 2 * 3] = {2, 0, 1, 0, 0xFF, 0xF0, 0xFF, 0xF0};  // 3x2 of colour 15
    setviewport(VL, VT, VR, VB, 1);
    setcolor(15);
    setfillstyle(SOLID_FILL, 15);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 10);
    for (int a : wild)
        for (int b : wild) {
            line(a, b, b, a);
            line(a, 0, b, 49);
            rectangle(a, b, ~a, ~b);
            bar(a, b, a / 2, b / 2);
            putpixel(a, b, 15);
            putimage(a, b, img, COPY_PUT);
            outtextxy(a, b, "Wild");
        }
    const Screen s = snapshot();
    for (int y = 0; y < GFX_H; ++y)
        for (int x = 0; x < GFX_W; ++x)
            if (x < VL || x > VR || y < VT || y > VB) {
                ASSERT_EQ(at(s, x, y), 0) << x << "," << y;
            }
    EXPECT_FALSE(lit(s).empty());
}

TEST_F(Draw, ViewportMovesOriginAndCurrentPosition) {
    moveto(33, 44);
    setviewport(VL, VT, VR, VB, 1);
    EXPECT_EQ(getx(), 0);
    EXPECT_EQ(gety(), 0);
    putpixel(5, 6, 3);
    EXPECT_EQ(getpixel(5, 6), 3u);          // reads are viewport-relative too
    EXPECT_EQ(at(snapshot(), VL + 5, VT + 6), 3);
    EXPECT_EQ(getpixel(-VL - 1, 0), 0u);    // outside the screen reads 0
    EXPECT_EQ(getmaxx(), 639);              // the screen's size, not the viewport's
    EXPECT_EQ(getmaxy(), 479);
    moveto(7, 8);
    clearviewport();
    EXPECT_EQ(getx(), 0);
    EXPECT_EQ(gety(), 0);
    EXPECT_EQ(at(snapshot(), VL + 5, VT + 6), 0);
}

TEST_F(Draw, LineDoesNotMoveCurrentPosition) {
    moveto(12, 34);
    line(0, 0, 100, 100);
    rectangle(1, 1, 5, 5);
    EXPECT_EQ(getx(), 12);
    EXPECT_EQ(gety(), 34);
}

// ---- Settings ----

TEST_F(Draw, DefaultsAfterInitgraph) {
    // Spoil everything, then start graphics again.
    setcolor(3); setfillstyle(HATCH_FILL, 4); setbkcolor(5); setviewport(1, 1, 50, 50, 0); moveto(9, 9);
    settextstyle(TRIPLEX_FONT, VERT_DIR, 7); settextjustify(CENTER_TEXT, CENTER_TEXT);
    bar(0, 0, 10, 10);
    int drv = VGA, mode = VGAHI;
    initgraph(&drv, &mode, "");
    EXPECT_EQ(graphresult(), grOk);
    EXPECT_TRUE(gfx_active());
    EXPECT_EQ(getcolor(), WHITE);
    fillsettingstype fs;
    getfillsettings(&fs);
    EXPECT_EQ(fs.pattern, SOLID_FILL);
    EXPECT_EQ(fs.color, WHITE);
    EXPECT_EQ(getbkcolor(), BLACK);
    textsettingstype ts;
    gettextsettings(&ts);
    EXPECT_EQ(ts.font, DEFAULT_FONT);
    EXPECT_EQ(ts.direction, HORIZ_DIR);
    EXPECT_EQ(ts.charsize, 1);
    EXPECT_EQ(ts.horiz, LEFT_TEXT);
    EXPECT_EQ(ts.vert, TOP_TEXT);
    EXPECT_EQ(getx(), 0);
    EXPECT_EQ(gety(), 0);
    EXPECT_TRUE(lit(snapshot()).empty());
    bar(INT_MIN, INT_MIN, INT_MAX, INT_MAX);  // the viewport is the whole screen again, clipped
    EXPECT_EQ(pixels_of(snapshot(), WHITE).size(), size_t(GFX_W * GFX_H));
}

TEST_F(Draw, GraphresultResetsWhenRead) {
    setfillstyle(99, 1);          // refused
    settextstyle(DEFAULT_FONT, 5, 1);
    EXPECT_EQ(graphresult(), grError);
    EXPECT_EQ(graphresult(), grOk);
    fillsettingstype fs;
    getfillsettings(&fs);
    EXPECT_EQ(fs.pattern, SOLID_FILL);  // the old settings are kept
}

TEST_F(Draw, ClosegraphIsHarmlessTwice) {
    EXPECT_TRUE(gfx_active());
    closegraph();
    EXPECT_FALSE(gfx_active());
    closegraph();
    EXPECT_FALSE(gfx_active());
}

TEST_F(Draw, InitgraphRefusesOtherModes) {
    int drv = VGA, mode = VGAMED;
    initgraph(&drv, &mode, "");
    EXPECT_LT(graphresult(), 0);
    EXPECT_LT(drv, 0);
    drv = DETECT;
    initgraph(&drv, &mode, "");
    EXPECT_EQ(graphresult(), grOk);
    EXPECT_EQ(drv, VGA);
    EXPECT_EQ(mode, VGAHI);
}

TEST_F(Draw, BackgroundColourRecoloursZeroOnly) {
    putpixel(1, 1, 1);
    uint32_t pal[16];
    gfx_palette(pal);
    EXPECT_EQ(pal[0], 0x000000u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(pal[i], gfx_default_rgb[i]);
    EXPECT_EQ(gfx_default_rgb[BROWN], 0xAA5500u);
    EXPECT_EQ(gfx_default_rgb[LIGHTBLUE], 0x5555FFu);

    setbkcolor(BLUE);
    gfx_palette(pal);
    EXPECT_EQ(getbkcolor(), BLUE);
    EXPECT_EQ(pal[0], gfx_default_rgb[BLUE]);  // every 0 pixel shows blue
    EXPECT_EQ(pal[1], gfx_default_rgb[BLUE]);
    EXPECT_EQ(pal[15], gfx_default_rgb[WHITE]);
    EXPECT_EQ(getpixel(0, 0), 0u);             // the framebuffer is untouched
    EXPECT_EQ(getpixel(1, 1), 1u);
    // Clearing writes 0, which shows as the background.
    clearviewport();
    EXPECT_TRUE(lit(snapshot()).empty());
    setbkcolor(BLACK);
    gfx_palette(pal);
    EXPECT_EQ(pal[0], 0x000000u);
}

// ---- Changed rectangles for the window backend ----

int covered(const GfxRect* r, int n, int x, int y) {
    for (int i = 0; i < n; ++i)
        if (x >= r[i].x1 && x <= r[i].x2 && y >= r[i].y1 && y <= r[i].y2) return 1;
    return 0;
}

TEST_F(Draw, ChangedRectanglesStaySmallAndCoverEveryChange) {
    GfxRect r[8];
    gfx_take_dirty(r, 8);  // the reset marked everything
    EXPECT_EQ(gfx_take_dirty(r, 8), 0);

    // A 35x35 sprite marks about its own area.
    std::vector<unsigned char> sprite(imagesize(0, 0, 34, 34));
    setfillstyle(SOLID_FILL, 12);
    bar(0, 0, 34, 34);
    getimage(0, 0, 34, 34, sprite.data());
    gfx_take_dirty(r, 8);
    putimage(300, 200, sprite.data(), COPY_PUT);
    ASSERT_EQ(gfx_take_dirty(r, 8), 1);
    EXPECT_EQ(r[0].x1, 300); EXPECT_EQ(r[0].y1, 200);
    EXPECT_EQ(r[0].x2, 334); EXPECT_EQ(r[0].y2, 234);

    // Scattered drawing: every changed pixel lies in a returned rectangle,
    // far-apart changes are not merged into one screen-sized box, and a
    // small `max` still covers everything.
    for (int max : {8, 2, 1}) {
        const Screen before = snapshot();
        setcolor(max);
        putpixel(5, 5, 14);
        line(600, 10, 630, 12);
        rectangle(20, 400, 60, 440);
        putimage(500, 300, sprite.data(), XOR_PUT);
        settextstyle(DEFAULT_FONT, HORIZ_DIR, 2);
        outtextxy(200, 100, "Zum");
        const int n = gfx_take_dirty(r, max);
        ASSERT_GE(n, 1);
        ASSERT_LE(n, max);
        const Screen after = snapshot();
        for (int y = 0; y < GFX_H; ++y)
            for (int x = 0; x < GFX_W; ++x)
                if (at(before, x, y) != at(after, x, y)) {
                    ASSERT_TRUE(covered(r, n, x, y)) << x << "," << y;
                }
        if (max == 8) {
            long long total = 0;
            for (int i = 0; i < n; ++i) total += (long long)(r[i].x2 - r[i].x1 + 1) * (r[i].y2 - r[i].y1 + 1);
            EXPECT_LT(total, GFX_W * GFX_H / 10);
        }
        EXPECT_EQ(gfx_take_dirty(r, max), 0);
    }

    // A palette change marks the whole screen.
    setbkcolor(GREEN);
    ASSERT_EQ(gfx_take_dirty(r, 8), 1);
    EXPECT_EQ(r[0].x1, 0); EXPECT_EQ(r[0].y1, 0);
    EXPECT_EQ(r[0].x2, 639); EXPECT_EQ(r[0].y2, 479);
    setbkcolor(GREEN);  // no change, nothing to show
    EXPECT_EQ(gfx_take_dirty(r, 8), 0);
}

}  // namespace
