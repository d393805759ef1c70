// Ctrl+F5: the platform's screenshot key. It writes the screen as an indexed
// PNG into screenshots/ of the directory the game runs in, and the game
// never sees the key.
#include <gtest/gtest.h>

#include <dirent.h>
#include <png.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/conio.h"
#include "platform/graphics.h"
#include "platform/sdl/sdl_internal.h"
#include "sdl_test_env.h"

namespace {

// Presses the key through SDL's event queue, then reads the picture back from disk with libpng and
// compares it with the palette and pixels the game's screen holds. The fixture gives each test an
// empty directory as the working directory, and a window. A press is only queued until be_pump
// handles it, so stderr capture starts before the pump and files are looked for after it. The test
// of key combinations needs none of this and asks the hotkey function directly.
std::vector<std::string> list_dir(const std::string& dir)
{
    std::vector<std::string> names;
    // A directory that cannot be opened gives an empty list, just like one with nothing in it.
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

struct Png {
    bool ok = false;
    // The type starts at -1 because 0 is a real PNG colour type, greyscale.
    int w = 0, h = 0, depth = 0, type = -1, n_palette = 0;
    png_color palette[256];
    std::vector<uint8_t> index;   // one colour number per pixel
};

Png read_png(const std::string& path)
{
    Png p;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return p;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here. The caller then gets a fresh Png with ok
    // false, not a half-filled one.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return Png();
    }
    png_init_io(png, f);
    png_read_info(png, info);
    p.w = (int)png_get_image_width(png, info);
    p.h = (int)png_get_image_height(png, info);
    // Taken before unpacking is requested, so this is the depth stored in the file.
    p.depth = png_get_bit_depth(png, info);
    p.type = png_get_color_type(png, info);
    png_colorp pal = nullptr;
    if (png_get_PLTE(png, info, &pal, &p.n_palette))
        for (int i = 0; i < p.n_palette; i++) p.palette[i] = pal[i];
    png_set_packing(png);   // one byte per pixel
    // Applies the packing request and has to come before the rows are read. A 640 pixel row at 4
    // bits is 320 bytes in the file and 640 here, which is what the row buffers are sized for.
    png_read_update_info(png, info);
    std::vector<uint8_t> rows((size_t)p.w * p.h);
    std::vector<png_bytep> rp(p.h);
    for (int y = 0; y < p.h; y++) rp[y] = rows.data() + (size_t)y * p.w;
    png_read_image(png, rp.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    p.index = rows;
    p.ok = true;
    return p;
}

class Screenshot : public testing::Test {
protected:
    std::string old_cwd, dir;
    void SetUp() override
    {
        char buf[4096];
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        old_cwd = buf;
        char tmpl[] = "/tmp/zp_shot_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        // The directory changes before the window opens, and screenshots/ is looked up relative to
        // it.
        ASSERT_EQ(chdir(dir.c_str()), 0);
        ASSERT_TRUE(open_test_window());
        // Drops what opening the window queued, so the next pump starts from the test's own
        // events.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override
    {
        close_test_window();
        // Back to the old directory first, so the process is not standing in the one being
        // deleted.
        ASSERT_EQ(chdir(old_cwd.c_str()), 0);
        std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }

    static void press_ctrl_f5()
    {
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event e;
            SDL_zero(e);
            e.type = type;
            e.key.windowID = SDL_GetWindowID(sdl_window());
            e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.sym = SDLK_F5;
            e.key.keysym.scancode = SDL_SCANCODE_F5;
            e.key.keysym.mod = KMOD_LCTRL;
            SDL_PushEvent(&e);
        }
    }

    // A picture that uses every colour and a changed palette entry.
    static void draw_picture()
    {
        // Sixteen bars of 40 columns fill the 640 pixel width; the last, colour 15, covers 600 to
        // 639.
        for (int c = 0; c < 16; c++) {
            setfillstyle(SOLID_FILL, c);
            bar(c * 40, 0, c * 40 + 39, 479);
        }
        setcolor(WHITE);
        // The bars alone make every row alike; the diagonal makes rows differ, so rows written in
        // the wrong order show up.
        line(0, 0, 639, 479);
        setbkcolor(BLUE);   // colour 0 shows as blue
    }
};

TEST_F(Screenshot, CtrlF5WritesTheScreenAsAnIndexedPngAndTheGameSeesNoKey)
{
    draw_picture();
    testing::internal::CaptureStderr();
    press_ctrl_f5();
    be_pump();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(kb_count(), 0) << "the key reached the game";

    std::vector<std::string> names = list_dir("screenshots");
    ASSERT_EQ(names.size(), 1u) << err;
    EXPECT_TRUE(std::regex_match(names[0], std::regex(R"(zumpek-\d{8}-\d{6}-\d{3}\.png)"))) << names[0];
    const std::string path = dir + "/screenshots/" + names[0];
    EXPECT_NE(err.find(path), std::string::npos) << "says where: " << err;

    Png p = read_png(path);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.w, 640);
    EXPECT_EQ(p.h, 480);
    EXPECT_EQ(p.type, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(p.depth, 4);
    ASSERT_EQ(p.n_palette, 16);
    uint32_t rgb[16];
    gfx_palette(rgb);
    EXPECT_EQ(rgb[0], gfx_default_rgb[BLUE]);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ((uint32_t)p.palette[i].red << 16 | p.palette[i].green << 8 | p.palette[i].blue, rgb[i]) << i;
    const uint8_t* fb = gfx_pixels();
    int wrong = 0;
    // Counts the differences, so a bad picture gives one failure with a number instead of up to
    // 307200 messages.
    for (int i = 0; i < GFX_W * GFX_H; i++) wrong += p.index[i] != fb[i];
    EXPECT_EQ(wrong, 0);

    // A second press keeps the first picture and adds another.
    setfillstyle(SOLID_FILL, RED);
    bar(0, 0, 99, 99);
    // Two presses wait in the queue for a single pump, so their files are made close together and
    // still need names of their own: 1 + 2 = 3.
    press_ctrl_f5();
    press_ctrl_f5();
    be_pump();
    EXPECT_EQ(list_dir("screenshots").size(), 3u);
    EXPECT_EQ(kb_count(), 0);
}

TEST(ScreenshotKey, OnlyCtrlF5IsKeptByThePlatform)
{
    // Ctrl has to be held, and Alt along with it rules the key out.
    const Uint16 mods[] = {0, KMOD_LSHIFT, KMOD_LALT, KMOD_LCTRL | KMOD_LALT};
    for (Uint16 mod : mods) EXPECT_EQ(sdl_is_platform_hotkey(SDLK_F5, SDL_SCANCODE_F5, mod), HOTKEY_NONE) << mod;
    EXPECT_EQ(sdl_is_platform_hotkey(SDLK_F5, SDL_SCANCODE_F5, KMOD_RCTRL), HOTKEY_SCREENSHOT);
    // Num Lock is a state, not a held key, and must not spoil the match; either Ctrl key will do.
    EXPECT_EQ(sdl_is_platform_hotkey(SDLK_F5, SDL_SCANCODE_F5, KMOD_LCTRL | KMOD_NUM), HOTKEY_SCREENSHOT);
    EXPECT_EQ(sdl_is_platform_hotkey(SDLK_F6, SDL_SCANCODE_F6, KMOD_LCTRL), HOTKEY_NONE);
}

TEST_F(Screenshot, WhereNoDirectoryCanBeMadeItSaysSoAndTheGameGoesOn)
{
    FILE* f = std::fopen("screenshots", "w");   // a file where the directory should be
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    testing::internal::CaptureStderr();
    press_ctrl_f5();
    be_pump();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cannot save a screenshot"), std::string::npos) << err;
    EXPECT_EQ(kb_count(), 0);
    struct stat st;
    // The file that was in the way must still be a plain file, neither removed nor replaced by a
    // directory.
    ASSERT_EQ(stat("screenshots", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(sdl_save_screenshot("screenshots"), "");
}

}  // namespace
