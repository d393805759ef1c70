// The window: its layout and scaler on their own, then the real window
// (Xvfb when DISPLAY is set, SDL's dummy driver otherwise): what it shows,
// when it presents, and how it fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "platform/sdl/sdl_internal.h"
#include "sdl_test_env.h"

namespace {

// ---- Layout and scaler ----

TEST(WindowLayout, IntegerScaleCentredInTheDrawable)
{
    struct Row { int w, h, scale, ox, oy; } rows[] = {
        {640, 480, 1, 0, 0},     {1280, 960, 2, 0, 0},     {1400, 1000, 2, 60, 20},
        {1920, 1080, 2, 320, 60}, {2560, 1440, 3, 320, 0},  {3840, 2160, 4, 640, 120},
        {700, 480, 1, 30, 0},    {1279, 959, 1, 319, 239}, {600, 400, 1, -20, -40},
    };
    for (const Row& r : rows) {
        SdlLayout L = sdl_layout(r.w, r.h);
        EXPECT_EQ(L.scale, r.scale) << r.w << "x" << r.h;
        EXPECT_EQ(L.ox, r.ox) << r.w << "x" << r.h;
        EXPECT_EQ(L.oy, r.oy) << r.w << "x" << r.h;
    }
}

TEST(WindowLayout, InitialScaleFitsTheUsableDesktopWithItsTitleBar)
{
    struct Row { int w, h, scale; } rows[] = {
        {1920, 1040, 2}, {1920, 1080, 2}, {1366, 728, 1}, {1280, 1024, 2}, {1280, 960, 1},
        {2560, 1400, 2}, {2560, 1600, 3}, {3840, 2100, 4}, {800, 600, 1}, {320, 200, 1},
    };
    for (const Row& r : rows) EXPECT_EQ(sdl_initial_scale(r.w, r.h), r.scale) << r.w << "x" << r.h;
}

// A framebuffer whose every pixel differs from its neighbours, a colour
// table of distinct values, and a drawable with guard words all round.
struct ScaleFixture {
    std::vector<uint8_t> fb = std::vector<uint8_t>(GFX_W * GFX_H);
    uint32_t lut[16];
    int dw, dh, bpp;
    std::vector<uint8_t> dst;
    static constexpr uint8_t GUARD = 0xA5;
    ScaleFixture(int w, int h, int bytes_pp) : dw(w), dh(h), bpp(bytes_pp)
    {
        for (int y = 0; y < GFX_H; y++)
            for (int x = 0; x < GFX_W; x++) fb[y * GFX_W + x] = (uint8_t)((x + 3 * y) & 15);
        for (int i = 0; i < 16; i++) lut[i] = 0x10203 * (i + 1) & (bpp == 4 ? 0xFFFFFFFFu : (1u << (8 * bpp)) - 1);
        dst.assign((size_t)(dh + 2) * pitch(), GUARD);
    }
    int pitch() const { return dw * bpp + 8; }   // rows padded, as surfaces may be
    uint8_t* pixels() { return dst.data() + pitch(); }   // one guard row above
    uint32_t at(int x, int y)
    {
        uint32_t v = 0;
        std::memcpy(&v, pixels() + (size_t)y * pitch() + (size_t)x * bpp, bpp);
        return v;
    }
    bool untouched(int x, int y)
    {
        const uint8_t* p = pixels() + (size_t)y * pitch() + (size_t)x * bpp;
        for (int i = 0; i < bpp; i++)
            if (p[i] != GUARD) return false;
        return true;
    }
};

struct ScaleCase { const char* name; int dw, dh, bpp; GfxRect r; SDL_Rect expect; };
std::ostream& operator<<(std::ostream& os, const ScaleCase& c) { return os << c.name; }

class Scaler : public testing::TestWithParam<ScaleCase> {};

TEST_P(Scaler, WritesExactlyTheScaledRectangle)
{
    const ScaleCase& c = GetParam();
    ScaleFixture f(c.dw, c.dh, c.bpp);
    const SdlLayout L = sdl_layout(c.dw, c.dh);
    SDL_Rect got = sdl_scale_rect(f.fb.data(), f.lut, c.r, f.pixels(), f.pitch(), c.bpp, c.dw, c.dh, L);
    EXPECT_EQ(got.x, c.expect.x);
    EXPECT_EQ(got.y, c.expect.y);
    EXPECT_EQ(got.w, c.expect.w);
    EXPECT_EQ(got.h, c.expect.h);
    int wrong = 0;
    for (int y = 0; y < c.dh; y++) {
        for (int x = 0; x < c.dw; x++) {
            bool inside = x >= got.x && x < got.x + got.w && y >= got.y && y < got.y + got.h;
            if (inside) {
                int sx = (x - L.ox) / L.scale, sy = (y - L.oy) / L.scale;
                if (f.at(x, y) != f.lut[f.fb[sy * GFX_W + sx]] && wrong++ < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << " is not source " << sx << "," << sy;
            } else if (!f.untouched(x, y) && wrong++ < 5) {
                ADD_FAILURE() << "pixel " << x << "," << y << " outside the rectangle was written";
            }
        }
    }
    // Nothing before the first row or after the last one.
    for (int i = 0; i < f.pitch(); i++) {
        ASSERT_EQ(f.dst[i], ScaleFixture::GUARD);
        ASSERT_EQ(f.dst[f.dst.size() - 1 - i], ScaleFixture::GUARD);
    }
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Window, Scaler,
    testing::Values(
        ScaleCase{"sprite_2x_letterboxed", 1400, 1000, 4, {10, 5, 44, 39}, {80, 30, 70, 70}},
        ScaleCase{"whole_screen_1x", 640, 480, 4, {0, 0, 639, 479}, {0, 0, 640, 480}},
        ScaleCase{"corner_pixel_3x", 1920, 1440, 4, {639, 479, 639, 479}, {1917, 1437, 3, 3}},
        ScaleCase{"sixteen_bit", 1280, 960, 2, {100, 200, 104, 201}, {200, 400, 10, 4}},
        ScaleCase{"twenty_four_bit", 1300, 970, 3, {0, 0, 2, 2}, {10, 5, 6, 6}},
        ScaleCase{"eight_bit", 640, 480, 1, {5, 5, 6, 6}, {5, 5, 2, 2}},
        ScaleCase{"drawable_too_small_clips", 600, 400, 4, {0, 0, 639, 479}, {0, 0, 600, 400}},
        ScaleCase{"rect_outside_the_screen", 640, 480, 4, {700, 10, 800, 20}, {0, 0, 0, 0}},
        ScaleCase{"rect_half_outside", 1280, 960, 4, {-20, 470, 3, 500}, {0, 940, 8, 20}}),
    [](const testing::TestParamInfo<ScaleCase>& i) { return std::string(i.param.name); });

TEST(ChangedSpan, FirstAndLastDifferingColumnWithinTheRange)
{
    struct Case { const char* name; std::vector<int> diffs; int x1, x2; bool changed; int c1, c2; } cases[] = {
        {"same", {}, 0, 639, false, 0, 0},
        {"one pixel", {300}, 0, 639, true, 300, 300},
        {"both ends", {0, 639}, 0, 639, true, 0, 639},
        {"two apart", {10, 20}, 5, 30, true, 10, 20},
        {"outside the range only", {4, 31}, 5, 30, false, 0, 0},
        {"range edges", {5, 30}, 5, 30, true, 5, 30},
        {"one column range", {7}, 7, 7, true, 7, 7},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> before(GFX_W, 3), now(GFX_W, 3);
        for (int x : c.diffs) now[x] = 12;
        int c1 = -1, c2 = -1;
        EXPECT_EQ(sdl_changed_span(now.data(), before.data(), c.x1, c.x2, &c1, &c2), c.changed) << c.name;
        if (c.changed) {
            EXPECT_EQ(c1, c.c1) << c.name;
            EXPECT_EQ(c2, c.c2) << c.name;
        }
    }
}

// ---- The real window ----

class Window : public testing::Test {
protected:
    void SetUp() override
    {
        use_test_drivers();
        pc_set_exit_hook(throw_on_exit);
        ASSERT_EQ(gfx_open_vga(), grOk);
        ASSERT_NE(sdl_window(), nullptr);
    }
    void TearDown() override
    {
        closegraph();
        be_shutdown();
        pc_set_exit_hook(nullptr);
    }

    // Shows the pending changes: waits out the rest of this display refresh.
    static void show() { be_wait_until(be_now_us() + 40000, 0); }

    // Shows the pending changes and whatever redraws the window system asks
    // for as it maps the window (an expose may come late).
    static void settle()
    {
        for (int i = 0; i < 50; i++) {
            const long full = sdl_stats().full_redraws;
            show();
            show();
            if (sdl_stats().full_redraws == full) return;
        }
    }

    static SDL_Surface* surface() { return SDL_GetWindowSurface(sdl_window()); }

    // The colour shown for screen pixel (x, y), read back from the window.
    static uint32_t shown(int x, int y)
    {
        SDL_Surface* s = surface();
        SdlLayout L = sdl_layout(s->w, s->h);
        return window_rgb(L.ox + x * L.scale + L.scale / 2, L.oy + y * L.scale + L.scale / 2);
    }
    static uint32_t window_rgb(int wx, int wy)
    {
        SDL_Surface* s = surface();
        uint32_t v = 0;
        std::memcpy(&v, (uint8_t*)s->pixels + wy * s->pitch + wx * s->format->BytesPerPixel,
                    s->format->BytesPerPixel);
        Uint8 r, g, b;
        SDL_GetRGB(v, s->format, &r, &g, &b);
        return (uint32_t)r << 16 | g << 8 | b;
    }
};

TEST_F(Window, OpensTitledResizableAtTheLargestScaleThatFits)
{
    SDL_Window* w = sdl_window();
    EXPECT_STREQ(SDL_GetWindowTitle(w), "Zum - Pek");
    EXPECT_TRUE(SDL_GetWindowFlags(w) & SDL_WINDOW_RESIZABLE);
    int mw = 0, mh = 0;
    SDL_GetWindowMinimumSize(w, &mw, &mh);
    EXPECT_EQ(mw, 640);
    EXPECT_EQ(mh, 480);
    SDL_Rect usable;
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
    int ww = 0, wh = 0;
    SDL_GetWindowSize(w, &ww, &wh);
    const int s = sdl_initial_scale(usable.w, usable.h);
    EXPECT_EQ(ww, 640 * s);
    EXPECT_EQ(wh, 480 * s);
}

TEST_F(Window, ShowsTheDrawingScaledWithBlackMargins)
{
    setfillstyle(SOLID_FILL, RED);
    bar(100, 100, 134, 134);
    putpixel(0, 0, WHITE);
    putpixel(639, 479, YELLOW);
    show();
    EXPECT_EQ(shown(100, 100), gfx_default_rgb[RED]);
    EXPECT_EQ(shown(134, 134), gfx_default_rgb[RED]);
    EXPECT_EQ(shown(135, 134), gfx_default_rgb[BLACK]);
    EXPECT_EQ(shown(0, 0), gfx_default_rgb[WHITE]);
    EXPECT_EQ(shown(639, 479), gfx_default_rgb[YELLOW]);

    // A larger window: the picture at its new scale, centred, black around.
    SDL_SetWindowSize(sdl_window(), 1400, 1000);
    for (int i = 0; i < 50 && surface()->w != 1400; i++) show();
    show();
    SDL_Surface* s = surface();
    ASSERT_EQ(s->w, 1400);
    ASSERT_EQ(s->h, 1000);
    EXPECT_EQ(shown(100, 100), gfx_default_rgb[RED]);
    EXPECT_EQ(shown(0, 0), gfx_default_rgb[WHITE]);
    EXPECT_EQ(window_rgb(60, 20), gfx_default_rgb[WHITE]);      // the picture's corner at 2x
    EXPECT_EQ(window_rgb(59, 20), 0u);                         // margin
    EXPECT_EQ(window_rgb(60, 19), 0u);
    EXPECT_EQ(window_rgb(1399, 999), 0u);
    EXPECT_EQ(window_rgb(1339, 979), gfx_default_rgb[YELLOW]);  // bottom-right pixel, last row
}

TEST_F(Window, PresentsOnlyWhatChangedAndNothingWhenNothingDid)
{
    show();
    const SdlStats before = sdl_stats();
    show();
    be_present_now();
    EXPECT_EQ(sdl_stats().presents, before.presents) << "an unchanged screen was presented";

    // A 35x35 sprite-sized change costs about its own area, not the screen.
    setfillstyle(SOLID_FILL, LIGHTGREEN);
    bar(300, 200, 334, 234);
    show();
    const SdlStats after = sdl_stats();
    EXPECT_EQ(after.presents, before.presents + 1);
    EXPECT_EQ(after.full_redraws, before.full_redraws);
    SdlLayout L = sdl_layout(surface()->w, surface()->h);
    EXPECT_GE(after.pixels - before.pixels, 35LL * 35 * L.scale * L.scale);
    EXPECT_LE(after.pixels - before.pixels, 40LL * 40 * L.scale * L.scale);
    EXPECT_EQ(shown(317, 217), gfx_default_rgb[LIGHTGREEN]);
}

TEST_F(Window, DrawingThePixelsThatAreShownAgainCostsNothing)
{
    setfillstyle(SOLID_FILL, LIGHTGREEN);
    bar(300, 200, 334, 234);
    settle();
    const SdlLayout L = sdl_layout(surface()->w, surface()->h);
    const long long s2 = (long long)L.scale * L.scale;

    // The same block over itself: no pixel changes, none is scaled.
    SdlStats before = sdl_stats();
    bar(300, 200, 334, 234);
    show();
    EXPECT_EQ(sdl_stats().pixels, before.pixels);
    EXPECT_EQ(sdl_stats().full_redraws, before.full_redraws);

    // The block one pixel lower, redrawn whole as a sprite is: the row it
    // left and the row it reached change, nothing else.
    before = sdl_stats();
    setfillstyle(SOLID_FILL, BLACK);
    bar(300, 200, 334, 235);
    setfillstyle(SOLID_FILL, LIGHTGREEN);
    bar(300, 201, 334, 235);
    show();
    EXPECT_EQ(sdl_stats().full_redraws, before.full_redraws);
    EXPECT_EQ(sdl_stats().pixels - before.pixels, 2 * 35 * s2);
    EXPECT_EQ(shown(317, 200), gfx_default_rgb[BLACK]);
    EXPECT_EQ(shown(317, 201), gfx_default_rgb[LIGHTGREEN]);
    EXPECT_EQ(shown(317, 235), gfx_default_rgb[LIGHTGREEN]);
    EXPECT_EQ(shown(317, 236), gfx_default_rgb[BLACK]);
}

TEST_F(Window, AfterManyPartialPresentsTheWindowShowsExactlyTheScreen)
{
    // Blocks drawn over each other, some in the colour already there, with
    // a whole redraw (a palette change) in the middle: every pixel of the
    // window must end up what the screen holds.
    unsigned seed = 12345;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return (int)((seed >> 16) % (unsigned)n);
    };
    for (int i = 0; i < 120; i++) {
        if (i == 60) setbkcolor(BLUE);
        const int x = next(620), y = next(460), w = 1 + next(40), h = 1 + next(40);
        setfillstyle(SOLID_FILL, next(3) == 0 ? LIGHTGREEN : next(16));
        bar(x, y, x + w, y + h);
        if (i % 3 == 0) putpixel(next(640), next(480), next(16));
        if (i % 4 == 0) show();
    }
    show();
    uint32_t rgb[16];
    gfx_palette(rgb);
    const uint8_t* fb = gfx_pixels();
    int wrong = 0;
    for (int y = 0; y < GFX_H; y++)
        for (int x = 0; x < GFX_W; x++)
            if (shown(x, y) != rgb[fb[y * GFX_W + x] & 15] && wrong++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " shows " << std::hex << shown(x, y);
    EXPECT_EQ(wrong, 0);
}

TEST_F(Window, PaletteChangeRedrawsEverythingButTheMargins)
{
    show();
    const SdlStats before = sdl_stats();
    setbkcolor(BLUE);
    show();
    EXPECT_EQ(sdl_stats().full_redraws, before.full_redraws + 1);
    EXPECT_EQ(shown(320, 240), gfx_default_rgb[BLUE]);
    EXPECT_EQ(shown(639, 0), gfx_default_rgb[BLUE]);
    SDL_Surface* s = surface();
    SdlLayout L = sdl_layout(s->w, s->h);
    if (L.ox > 0) {
        EXPECT_EQ(window_rgb(0, s->h / 2), 0u);
    }
}

TEST_F(Window, AtMostOnePresentPerRefreshAndTheLastDrawingShows)
{
    show();
    // A burst of drawings within one display refresh (the test's clock
    // stands still meanwhile): one present; the wait after it shows the
    // rest.
    TestClock clock;
    const long start = sdl_stats().presents;
    for (int i = 0; i < 20; i++) {
        putpixel(10 + i, 10, 1 + i % 15);
        be_present_now();
    }
    EXPECT_EQ(sdl_stats().presents - start, 1);
    show();
    EXPECT_EQ(sdl_stats().presents - start, 2);
    for (int i = 0; i < 20; i++) EXPECT_EQ(shown(10 + i, 10), gfx_default_rgb[1 + i % 15]) << i;
}

TEST(WindowOpen, FailsWithOneLineSayingWhy)
{
    // A display is named (none needs to be there: the driver fails first).
    const bool had = std::getenv("DISPLAY") != nullptr;
    if (!had) setenv("DISPLAY", ":97531", 1);
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    testing::internal::CaptureStderr();
    int rc = be_open_display();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_LT(rc, 0);
    EXPECT_EQ(err.rfind("zumpek: cannot open a window: ", 0), 0u) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    EXPECT_EQ(sdl_window(), nullptr);

    // Through the graphics interface the game sees a failed initgraph.
    registerfarbgidriver(EGAVGA_driver_far);
    int gd = VGA, gm = VGAHI;
    testing::internal::CaptureStderr();
    initgraph(&gd, &gm, "");
    testing::internal::GetCapturedStderr();
    EXPECT_LT(graphresult(), 0);
    EXPECT_FALSE(gfx_active());
    unsetenv("SDL_VIDEODRIVER");
    if (!had) unsetenv("DISPLAY");
    be_shutdown();
}

}  // namespace
