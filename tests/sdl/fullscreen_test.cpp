// Full screen where the window system does not grant it: on an X server
// with no window manager the window keeps its size while SDL takes it for
// the size of the screen. What the X server shows in the window must still
// be the whole picture, laid out for the window's real size. Each test runs
// on a private Xvfb of its own (no window manager there, a known screen
// size), whatever display the tests were started on.
#include <gtest/gtest.h>

#include <SDL_syswm.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/graphics.h"
#include "platform/options.h"
#include "platform/sdl/sdl_internal.h"
#include "private_xvfb.h"
#include "sdl_test_env.h"

namespace {

const int SCREEN_W = 1600, SCREEN_H = 1200;   // the default window is 2x there

PrivateXvfb xvfb;

// ---- What the X server shows ----
// Xlib as SDL has loaded it.
struct Xlib {
    Status (*get_geometry)(Display*, Drawable, Window*, int*, int*, unsigned*, unsigned*, unsigned*, unsigned*);
    XImage* (*get_image)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int);
    int (*move_resize)(Display*, Window, int, int, unsigned, unsigned);
    int (*sync)(Display*, Bool);
};

bool load_xlib(Xlib* x)
{
    void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!lib) return false;
    x->get_geometry = (decltype(x->get_geometry))dlsym(lib, "XGetGeometry");
    x->get_image = (decltype(x->get_image))dlsym(lib, "XGetImage");
    x->move_resize = (decltype(x->move_resize))dlsym(lib, "XMoveResizeWindow");
    x->sync = (decltype(x->sync))dlsym(lib, "XSync");
    dlclose(lib);   // SDL keeps it loaded
    return x->get_geometry && x->get_image && x->move_resize && x->sync;
}

// The window as the X server has it: its size and its pixels (0xRRGGBB).
struct Shown {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    uint32_t at(int x, int y) const { return px[(size_t)y * w + x]; }
};

class FullscreenRefused : public testing::Test {
protected:
    static void SetUpTestSuite() { xvfb.start(SCREEN_W, SCREEN_H); }
    static void TearDownTestSuite() { xvfb.stop(); }

    void SetUp() override
    {
        if (xvfb.display.empty()) GTEST_SKIP() << xvfb.failure;
        display_env_.emplace(xvfb.display);
        pc_options_reset();
    }
    void TearDown() override
    {
        close();
        pc_options_reset();
        display_env_.reset();
    }

    // Opens the game's window with the options set, and draws blocks of
    // 8x8 in the picture's corners and a grey ground.
    void open()
    {
        ASSERT_TRUE(open_test_window());
        open_ = true;
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_TRUE(SDL_GetWindowWMInfo(sdl_window(), &info));
        ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
        display_ = info.info.x11.display;
        xwin_ = info.info.x11.window;
        ASSERT_TRUE(load_xlib(&x_));
        setfillstyle(SOLID_FILL, DARKGRAY);
        bar(0, 0, 639, 479);
        for (const Corner& c : corners) {
            setfillstyle(SOLID_FILL, c.colour);
            bar(c.x, c.y, c.x + 7, c.y + 7);
        }
    }

    // Presents, then reads the window back from the X server.
    Shown shown()
    {
        be_wait_until(be_now_us() + 40000, 0);
        Shown s;
        Window root;
        int x, y;
        unsigned w = 0, h = 0, border, depth;
        x_.sync(display_, False);
        if (!x_.get_geometry(display_, xwin_, &root, &x, &y, &w, &h, &border, &depth)) return s;
        XImage* im = x_.get_image(display_, xwin_, 0, 0, w, h, AllPlanes, ZPixmap);
        if (!im) return s;
        s.w = (int)w;
        s.h = (int)h;
        s.px.resize((size_t)w * h);
        for (int yy = 0; yy < s.h; yy++)
            for (int xx = 0; xx < s.w; xx++) s.px[(size_t)yy * s.w + xx] = (uint32_t)XGetPixel(im, xx, yy) & 0xFFFFFF;
        XDestroyImage(im);
        return s;
    }

    // Empty when the window shows the whole picture as the layout for its
    // size says (integer scale, or the 4:3 fill), with black margins;
    // otherwise what is wrong.
    static std::string whole_picture(const Shown& s)
    {
        if (s.w <= 0) return "the window could not be read";
        int ox, oy, pw, ph;
        if (pc_options.fill) {
            const SdlFill f = sdl_fill_layout(s.w, s.h);
            ox = f.ox, oy = f.oy, pw = f.w, ph = f.h;
        } else {
            const SdlLayout L = sdl_layout(s.w, s.h);
            ox = L.ox, oy = L.oy, pw = GFX_W * L.scale, ph = GFX_H * L.scale;
        }
        const std::string size = " in a " + std::to_string(s.w) + "x" + std::to_string(s.h) + " window";
        if (ox < 0 || oy < 0) return "the picture does not fit" + size;
        for (const Corner& c : corners) {
            // The block's centre, where no smooth step reaches.
            const int x = ox + (c.x + 4) * pw / GFX_W, y = oy + (c.y + 4) * ph / GFX_H;
            if (s.at(x, y) != gfx_default_rgb[c.colour])
                return "corner block " + std::to_string(c.x) + "," + std::to_string(c.y) + " not at " +
                       std::to_string(x) + "," + std::to_string(y) + size;
        }
        const int mid_x = ox + pw / 2, mid_y = oy + ph / 2;
        if (s.at(mid_x, mid_y) != gfx_default_rgb[DARKGRAY]) return "no picture in the middle" + size;
        if (ox > 0 && (s.at(ox - 1, mid_y) != 0 || s.at(0, mid_y) != 0)) return "left margin not black" + size;
        if (oy > 0 && (s.at(mid_x, oy - 1) != 0 || s.at(mid_x, 0) != 0)) return "top margin not black" + size;
        if (ox + pw < s.w && s.at(s.w - 1, mid_y) != 0) return "right margin not black" + size;
        if (oy + ph < s.h && s.at(mid_x, s.h - 1) != 0) return "bottom margin not black" + size;
        return "";
    }

    // Presents until the window shows the whole picture (the X server may
    // take a moment over a change of size); what is wrong after 4 s.
    std::string settles()
    {
        std::string why;
        for (int i = 0; i < 100; i++) {
            why = whole_picture(shown());
            if (why.empty()) break;
        }
        return why;
    }

    void close()
    {
        if (open_) close_test_window();
        open_ = false;
    }

    void alt_enter()
    {
        SDL_Event e;
        SDL_zero(e);
        e.key.windowID = SDL_GetWindowID(sdl_window());
        e.key.keysym.sym = SDLK_RETURN;
        e.key.keysym.scancode = SDL_SCANCODE_RETURN;
        e.key.keysym.mod = KMOD_LALT;
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        SDL_PushEvent(&e);
        e.type = SDL_KEYUP;
        e.key.state = SDL_RELEASED;
        SDL_PushEvent(&e);
    }

    void window_size(int* w, int* h)
    {
        Window root;
        int x, y;
        unsigned uw = 0, uh = 0, border, depth;
        x_.get_geometry(display_, xwin_, &root, &x, &y, &uw, &uh, &border, &depth);
        *w = (int)uw;
        *h = (int)uh;
    }

    struct Corner { int x, y, colour; };
    static constexpr Corner corners[4] = {
        {0, 0, WHITE}, {632, 0, LIGHTRED}, {0, 472, LIGHTGREEN}, {632, 472, YELLOW}};

    Display* display_ = nullptr;
    Window xwin_ = 0;
    Xlib x_{};

private:
    std::optional<PrivateDisplay> display_env_;
    bool open_ = false;
};

TEST_F(FullscreenRefused, TheWholePictureShowsInTheWindowItKept)
{
    struct Case { const char* name; int scale, fill; int w, h; } cases[] = {
        {"largest scale", 0, 0, 1280, 960},
        {"--scale 1", 1, 0, 640, 480},
        {"--fill", 0, 1, 1280, 960},
        {"--fill --scale 1", 1, 1, 640, 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pc_options.fullscreen = 1;
        pc_options.scale = c.scale;
        pc_options.fill = c.fill;
        ASSERT_NO_FATAL_FAILURE(open());
        // Full screen was asked for; the X server kept the window as it
        // was made.
        int w = 0, h = 0;
        window_size(&w, &h);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(settles(), "");
        close();
        pc_options_reset();
    }
}

TEST_F(FullscreenRefused, AltEnterBackAndForthKeepsTheWholePicture)
{
    pc_options.fullscreen = 0;
    pc_options.fill = 1;
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(settles(), "") << "in a window";
    for (int i = 0; i < 2; i++) {
        alt_enter();
        EXPECT_EQ(settles(), "") << "full screen asked for, time " << i + 1;
        alt_enter();
        EXPECT_EQ(settles(), "") << "back in a window, time " << i + 1;
    }
    int w = 0, h = 0;
    window_size(&w, &h);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 960);
}

TEST_F(FullscreenRefused, AWindowSizedToTheScreenLaterIsFilled)
{
    // Someone else (a script, a late window manager) gives the window the
    // size of the screen SDL already took it for: only an expose says so.
    pc_options.fullscreen = 1;
    pc_options.fill = 1;
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(settles(), "");
    x_.move_resize(display_, xwin_, 0, 0, SCREEN_W, SCREEN_H);
    x_.sync(display_, False);
    std::string why;
    Shown s;
    for (int i = 0; i < 100; i++) {
        s = shown();
        why = whole_picture(s);
        if (why.empty() && s.w == SCREEN_W) break;
    }
    EXPECT_EQ(why, "");
    EXPECT_EQ(s.w, SCREEN_W);
    // 1600x1200 is 2.5x: a smooth last step, the picture edge to edge.
    EXPECT_EQ(s.at(SCREEN_W / 2, 2), gfx_default_rgb[DARKGRAY]);
    EXPECT_EQ(s.at(2, SCREEN_H / 2), gfx_default_rgb[DARKGRAY]);
    EXPECT_EQ(s.at(SCREEN_W - 3, SCREEN_H - 3), gfx_default_rgb[YELLOW]);
}

}  // namespace
