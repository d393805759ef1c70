// The game on the desktop: filling the screen at 4:3, the window's class
// and icon, a fatal error shown in a box, and a quiet start without sound.
#include <gtest/gtest.h>

#include <unistd.h>

#include <SDL_syswm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "platform/options.h"
#include "platform/sdl/sdl_internal.h"
#include "private_xvfb.h"
#include "sdl_test_env.h"

namespace {

// ---- Filling at 4:3 ----

TEST(FillLayout, LargestFourByThreeCentredWholeMultiplesStayInteger)
{
    struct Row { int dw, dh, w, h, ox, oy, k; bool integer; } rows[] = {
        {1366, 768, 1024, 768, 171, 0, 2, false},   // a common laptop screen: 1.6x
        {1920, 1080, 1440, 1080, 240, 0, 3, false},
        {1280, 1024, 1280, 960, 0, 32, 2, true},    // exactly 2x: plain pixels
        {640, 480, 640, 480, 0, 0, 1, true},
        {1000, 2000, 1000, 750, 0, 625, 2, false},  // a tall window
    };
    for (const Row& r : rows) {
        SdlFill f = sdl_fill_layout(r.dw, r.dh);
        EXPECT_EQ(f.w, r.w) << r.dw << "x" << r.dh;
        EXPECT_EQ(f.h, r.h) << r.dw << "x" << r.dh;
        EXPECT_EQ(f.ox, r.ox) << r.dw << "x" << r.dh;
        EXPECT_EQ(f.oy, r.oy) << r.dw << "x" << r.dh;
        EXPECT_EQ(f.k, r.k) << r.dw << "x" << r.dh;
        EXPECT_EQ(f.integer, r.integer) << r.dw << "x" << r.dh;
        EXPECT_EQ(f.w * 3, f.h * 4);
    }
}

// A framebuffer of hard edges: one-pixel stripes, a checkerboard and flat
// areas, in colours whose channels differ.
std::vector<uint8_t> edgy_picture()
{
    std::vector<uint8_t> fb(GFX_W * GFX_H);
    for (int y = 0; y < GFX_H; y++)
        for (int x = 0; x < GFX_W; x++) {
            uint8_t c = 0;
            if (x < 100) c = (uint8_t)(x % 2 ? 15 : 1);
            else if (y < 100) c = (uint8_t)(((x / 3) + (y / 3)) % 2 ? 14 : 4);
            else c = (uint8_t)((x / 40 + y / 40) % 16);
            fb[y * GFX_W + x] = c;
        }
    return fb;
}

struct Canvas {
    int w, h;
    std::vector<uint32_t> px;
    Canvas(int w_, int h_) : w(w_), h(h_), px((size_t)w_ * h_, 0xDEADBEEF) {}
    uint32_t at(int x, int y) const { return px[(size_t)y * w + x]; }
};

uint32_t lut_xrgb[16];
void make_lut()
{
    for (int i = 0; i < 16; i++) lut_xrgb[i] = gfx_default_rgb[i];
}

// Each channel of v lies between those of a and b.
bool between(uint32_t v, uint32_t a, uint32_t b)
{
    for (int sh = 0; sh < 24; sh += 8) {
        int x = (v >> sh) & 0xFF, p = (a >> sh) & 0xFF, q = (b >> sh) & 0xFF;
        if (x < std::min(p, q) || x > std::max(p, q)) return false;
    }
    return true;
}

TEST(FillScaler, SharpPixelsWithOneBlendedStepAtTheirEdgesAndMarginsUntouched)
{
    make_lut();
    const std::vector<uint8_t> fb = edgy_picture();
    const int dw = 1366, dh = 768;
    SdlFillTables t;
    sdl_fill_tables(&t, sdl_fill_layout(dw, dh));
    Canvas c(dw, dh);
    SDL_Rect r = sdl_fill_rect(fb.data(), lut_xrgb, GfxRect{0, 0, 639, 479}, c.px.data(), dw * 4, dw, dh, t);
    EXPECT_EQ(r.x, 171);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.w, 1024);
    EXPECT_EQ(r.h, 768);
    long pure = 0, total = 0;
    for (int y = 0; y < dh; y++)
        for (int x = 0; x < dw; x++) {
            const uint32_t v = c.at(x, y);
            if (x < 171 || x >= 171 + 1024) {
                ASSERT_EQ(v, 0xDEADBEEFu) << "margin written at " << x << "," << y;
                continue;
            }
            // The source pixel under the drawable pixel's centre, and its
            // neighbours: a blend lies between two of them.
            const int sx = (int)((x - 171 + 0.5) * 640 / 1024), sy = (int)((y + 0.5) * 480 / 768);
            const uint32_t own = lut_xrgb[fb[sy * GFX_W + sx]];
            total++;
            if (v == own) {
                pure++;
                continue;
            }
            bool ok = false;
            for (int dy = -1; dy <= 1 && !ok; dy++)
                for (int dx = -1; dx <= 1 && !ok; dx++) {
                    int nx = std::clamp(sx + dx, 0, 639), ny = std::clamp(sy + dy, 0, 479);
                    for (int ey = -1; ey <= 1 && !ok; ey++)
                        for (int ex = -1; ex <= 1 && !ok; ex++) {
                            int mx = std::clamp(sx + ex, 0, 639), my = std::clamp(sy + ey, 0, 479);
                            uint32_t a = lut_xrgb[fb[ny * GFX_W + nx]], b = lut_xrgb[fb[my * GFX_W + mx]];
                            uint32_t a2 = lut_xrgb[fb[ny * GFX_W + mx]], b2 = lut_xrgb[fb[my * GFX_W + nx]];
                            if (between(v, std::min({a, b, a2, b2}), std::max({a, b, a2, b2}))) ok = true;
                            if (between(v, a, b) || between(v, a2, b2)) ok = true;
                        }
                }
            ASSERT_TRUE(ok) << "pixel " << x << "," << y << " is no mix of its neighbours";
        }
    // Enlarged to 2x first, then to 1.6x: most pixels stay pure colours (a
    // plain bilinear enlargement would blur nearly every stripe pixel).
    EXPECT_GT(pure, total * 55 / 100);
    // The stripes stay stripes: across the one-pixel stripes the brightest
    // and darkest pixels keep most of the contrast.
    int lo = 255, hi = 0;
    for (int x = 171; x < 171 + 150; x++) {
        int g = (c.at(x, 400) >> 8) & 0xFF;
        lo = std::min(lo, g);
        hi = std::max(hi, g);
    }
    EXPECT_GT(hi - lo, 200);
    sdl_fill_tables(&t, SdlFill{0, 0, 0, 0, 0, false});
}

TEST(FillScaler, RedrawingAChangedRectangleGivesWhatAWholeRedrawGives)
{
    make_lut();
    std::vector<uint8_t> fb = edgy_picture();
    struct Case { int dw, dh; GfxRect r; } cases[] = {
        {1366, 768, {300, 200, 334, 234}},   // a sprite
        {1366, 768, {0, 0, 0, 0}},           // the corner pixel
        {1366, 768, {639, 479, 639, 479}},
        {1920, 1080, {101, 50, 101, 50}},    // one pixel inside the checkerboard
        {1000, 2000, {10, 470, 630, 479}},
    };
    for (const Case& k : cases) {
        SdlFillTables t;
        sdl_fill_tables(&t, sdl_fill_layout(k.dw, k.dh));
        Canvas part(k.dw, k.dh), whole(k.dw, k.dh);
        sdl_fill_rect(fb.data(), lut_xrgb, GfxRect{0, 0, 639, 479}, part.px.data(), k.dw * 4, k.dw, k.dh, t);
        std::vector<uint8_t> changed = fb;
        for (int y = k.r.y1; y <= k.r.y2; y++)
            for (int x = k.r.x1; x <= k.r.x2; x++) changed[y * GFX_W + x] ^= 9;
        SDL_Rect r = sdl_fill_rect(changed.data(), lut_xrgb, k.r, part.px.data(), k.dw * 4, k.dw, k.dh, t);
        sdl_fill_rect(changed.data(), lut_xrgb, GfxRect{0, 0, 639, 479}, whole.px.data(), k.dw * 4, k.dw, k.dh, t);
        EXPECT_GT(r.w, 0);
        long differ = 0;
        for (size_t i = 0; i < part.px.size(); i++) differ += part.px[i] != whole.px[i];
        EXPECT_EQ(differ, 0) << k.dw << "x" << k.dh << " rect " << k.r.x1 << "," << k.r.y1;
        sdl_fill_tables(&t, SdlFill{0, 0, 0, 0, 0, false});
    }
}

// ---- The window on the desktop ----

// The window on an X server of its own, so that what the desktop reads of
// it (class, icon) can be read back, whatever display the tests run on.
PrivateXvfb desktop_xvfb;

class DesktopWindow : public testing::Test {
protected:
    static void SetUpTestSuite() { desktop_xvfb.start(1024, 768); }
    static void TearDownTestSuite() { desktop_xvfb.stop(); }
    void SetUp() override
    {
        if (desktop_xvfb.display.empty()) GTEST_SKIP() << desktop_xvfb.failure;
        display_env_.emplace(desktop_xvfb.display);
        ASSERT_TRUE(open_test_window());
        opened_ = true;
    }
    void TearDown() override
    {
        if (opened_) close_test_window();
        pc_options_reset();
        display_env_.reset();
    }

private:
    std::optional<PrivateDisplay> display_env_;
    bool opened_ = false;
};

std::string run(const std::string& cmd)
{
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

TEST_F(DesktopWindow, CarriesTheDesktopFilesClassAndTheGamesIcon)
{
    // The icon: the player's yellow figure on a transparent ground.
    SDL_Surface* icon = sdl_make_icon(64);
    ASSERT_NE(icon, nullptr);
    auto rgba = [icon](int x, int y) {
        Uint32 v;
        std::memcpy(&v, (uint8_t*)icon->pixels + y * icon->pitch + x * 4, 4);
        Uint8 r, g, b, a;
        SDL_GetRGBA(v, icon->format, &r, &g, &b, &a);
        return (uint32_t)r << 24 | g << 16 | b << 8 | a;
    };
    EXPECT_EQ(rgba(0, 0) & 0xFF, 0u) << "the corner is not transparent";
    EXPECT_EQ(rgba(20, 40), (gfx_default_rgb[YELLOW] << 8) | 0xFF);
    SDL_FreeSurface(icon);

    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(sdl_window(), &info));
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    if (run("command -v xprop").empty()) GTEST_SKIP() << "xprop is not installed";
    const std::string id = std::to_string((unsigned long)info.info.x11.window);
    const std::string on = "DISPLAY=" + desktop_xvfb.display + " ";
    EXPECT_EQ(run(on + "xprop -id " + id + " WM_CLASS"), "WM_CLASS(STRING) = \"org.zumpek.Zumpek\", \"org.zumpek.Zumpek\"\n");
    EXPECT_NE(run(on + "xprop -id " + id + " _NET_WM_ICON").find("Icon (64 x 64)"), std::string::npos);
}

// ---- A fatal error seen by the player ----

struct BoxCall { Uint32 flags; std::string title, text; };
std::vector<BoxCall> boxes;
int fake_box(Uint32 flags, const char* title, const char* text, SDL_Window*)
{
    boxes.push_back(BoxCall{flags, title, text});
    return 0;
}
std::string captured;
void capture(const char* b, size_t n) { captured.append(b, n); }

// Leaves as the game's fatal errors do: the window closed, one line
// printed, the status. Returns the status pc_exit was called with.
int fatal(const char* line, int status)
{
    closegraph();
    dos_printf("%s", line);
    try {
        pc_exit(status);
    } catch (const ExitCalled& e) {
        return e.status;
    }
    return -1;
}

TEST(ErrorBox, AFatalErrorAfterTheWindowWasShownIsAlsoShownInABox)
{
    unsetenv("ZUMPEK_NO_ERROR_BOX");
    struct Case { const char* line; int status; bool window; const char* box; } cases[] = {
        {"Error al leer archivo tablero.cim. Instale de nuevo el juego.\n", 255, true,
         "Error al leer archivo tablero.cim. Instale de nuevo el juego."},
        {"Fuera de memoria\n", 1, true, "Fuera de memoria"},
        {"Archivo nivel\x82.bin\n", 1, true, "Archivo nivel\xC3\xA9.bin"},   // the PC's characters in UTF-8
        {"  :-)  \n", 0, true, nullptr},                                      // a normal end shows nothing
        {"Error: Program is corrupted\n", 1, false, nullptr},                // no window was ever shown
    };
    for (const Case& c : cases) {
        boxes.clear();
        captured.clear();
        sdl_set_message_box(fake_box);
        if (c.window) {
            ASSERT_TRUE(open_test_window());
            unsetenv("ZUMPEK_NO_ERROR_BOX");
        } else {
            use_test_drivers();
            unsetenv("ZUMPEK_NO_ERROR_BOX");
            pc_set_exit_hook(throw_on_exit);
        }
        pc_capture_output(capture);
        EXPECT_EQ(fatal(c.line, c.status), c.status) << c.line;
        pc_capture_output(nullptr);
        EXPECT_EQ(captured, c.line) << "standard output changed";
        if (c.box) {
            ASSERT_EQ(boxes.size(), 1u) << c.line;
            EXPECT_EQ(boxes[0].flags, (Uint32)SDL_MESSAGEBOX_ERROR);
            EXPECT_EQ(boxes[0].title, "Zum - Pek");
            EXPECT_EQ(boxes[0].text, c.box);
        } else {
            EXPECT_TRUE(boxes.empty()) << c.line;
        }
        pc_set_exit_hook(nullptr);
        sdl_set_message_box(nullptr);
    }
    setenv("ZUMPEK_NO_ERROR_BOX", "1", 1);
}

// ---- Without a sound card ----

TEST(NoSoundCard, AtMostOneLineOfOurOwnOnStandardError)
{
    // The system's own driver order, as a player's machine has it; this
    // machine may have no sound card at all, which is the case that counts.
    unsetenv("SDL_AUDIODRIVER");
    fflush(stderr);
    char path[] = "/tmp/zp_stderr_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const int saved = dup(2);
    dup2(fd, 2);
    sdl_audio_open();
    const int rate = sdl_audio_rate();
    sdl_audio_close();
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    close(fd);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string err;
    if (FILE* f = std::fopen(path, "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) err.append(buf, n);
        std::fclose(f);
    }
    std::remove(path);
    int lines = 0;
    for (char ch : err) lines += ch == '\n';
    if (rate > 0) {
        EXPECT_EQ(lines, 0) << err;
    } else {
        EXPECT_EQ(lines, 1) << err;
        EXPECT_EQ(err.rfind("zumpek: no sound device (", 0), 0u) << err;
        EXPECT_NE(err.find("the game runs without sound"), std::string::npos) << err;
    }
}

}  // namespace
