// What the runner writes: screenshots as PNG (read back with libpng and
// compared pixel by pixel with the screen) and the game state as JSON.
#include <gtest/gtest.h>

#include <cstdio>
#include <png.h>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "state/world.h"
#include "state/state.h"
#include "state/world_json.h"
#include "support/harness.h"

namespace {

// Three bytes per pixel in the order red, green, blue, row after row from the top with no padding,
// which is the layout at() indexes.
struct Image { int w = 0, h = 0; std::vector<uint8_t> rgb; };

// Uses libpng's simplified reading in two steps: the begin call fills in the size from the header,
// the finish call decodes the pixels. A file without a readable header returns false and leaves
// *out as it was; a failure while decoding also returns false, but by then w, h and the buffer
// size are set.
bool read_png(const std::string& path, Image* out) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
    img.format = PNG_FORMAT_RGB;
    out->w = static_cast<int>(img.width);
    out->h = static_cast<int>(img.height);
    // PNG_IMAGE_SIZE works from img.format as well as the size, so the format has to be set first:
    // 640 x 480 in RGB needs 921600 bytes.
    out->rgb.resize(PNG_IMAGE_SIZE(img));
    bool ok = png_image_finish_read(&img, nullptr, out->rgb.data(), 0, nullptr) != 0;
    png_image_free(&img);
    return ok;
}

// Packs the pixel as 0xRRGGBB, the form the palette entries are compared in. x and y must lie
// inside the image. Pixel (639, 479) of a 640 wide image starts at byte (479 * 640 + 639) * 3 =
// 921597.
uint32_t at(const Image& im, int x, int y) {
    const uint8_t* p = &im.rgb[(static_cast<size_t>(y) * im.w + x) * 3];
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

TEST(Png, TheScreenAsShownWithPaletteAndBackground) {
    ScratchDir dir;
    fresh_graphics();
    // Sixteen bars of 40 pixels fill the width of 640 exactly, so every colour number appears
    // once: colour 15 covers x 600 to 639.
    for (int c = 0; c < 16; c++) {
        setfillstyle(SOLID_FILL, c);
        bar(c * 40, 100, c * 40 + 39, 139);
    }
    // The very last pixel shows an image that is cut short, flipped or shifted.
    putpixel(639, 479, YELLOW);
    setbkcolor(BLUE);  // colour 0 now shows blue everywhere
    ASSERT_EQ(hl_write_png("shot.png"), 1);

    Image im;
    ASSERT_TRUE(read_png("shot.png", &im));
    ASSERT_EQ(im.w, 640);
    ASSERT_EQ(im.h, 480);
    uint32_t pal[16];
    gfx_palette(pal);
    const uint8_t* px = gfx_pixels();
    // Both loops stop at five wrong pixels, so a wholly wrong picture gives five messages and not
    // 307200.
    int wrong = 0;
    for (int y = 0; y < 480 && wrong < 5; y++)
        for (int x = 0; x < 640 && wrong < 5; x++)
            if (at(im, x, y) != pal[px[y * 640 + x] & 15]) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
                wrong++;
            }
    // These four compare with the fixed default colours and not with gfx_palette, so a mistake
    // shared by the palette and the PNG still shows. x = 14 * 40 + 5 = 565 lies inside the bar of
    // colour 14, yellow.
    EXPECT_EQ(at(im, 0, 0), gfx_default_rgb[BLUE]) << "background shows as blue";
    EXPECT_EQ(at(im, 14 * 40 + 5, 120), gfx_default_rgb[YELLOW]);
    EXPECT_EQ(at(im, 15 * 40 + 5, 120), gfx_default_rgb[WHITE]);
    EXPECT_EQ(at(im, 639, 479), gfx_default_rgb[YELLOW]);
}

TEST(Png, AnUnwritablePathFails) {
    fresh_graphics();
    EXPECT_EQ(hl_write_png("/nonexistent-dir/shot.png"), 0);
    EXPECT_EQ(hl_write_png(nullptr), 0);
}

// A value of the dump by its key: the text after "key": up to , or }.
std::string value_of(const std::string& json, const std::string& key, size_t from = 0) {
    // The quotes make the whole key match, and `from` skips earlier objects that use the same key.
    // The search doesn't stop at the end of an object, so a key absent there can be found in a
    // later one.
    size_t p = json.find("\"" + key + "\": ", from);
    if (p == std::string::npos) return "<missing>";
    // The 4 counts the two quotes, the colon and the space: for "tick" the value starts 8
    // characters after the opening quote.
    p += key.size() + 4;
    size_t e = json.find_first_of(",}\n", p);
    return json.substr(p, e - p);
}

TEST(Json, DumpsTheWorldStateByItsOwnNames) {
    hl_reset();
    hl_set_dump(world_json);
    // The clock ticks about 18.2 times a second, so 1000 ms gives the 18 whole ticks expected
    // below.
    delay(1000);
    score = 123450;
    lives = 7;
    level_number = 3;
    file_number = 4;
    dots_eaten = 12;
    dots_total = 300;
    bars_out = 2;
    bar_stock = 5;
    trap_bonus = 1;
    sound_on = 0;
    vsync_on = 1;
    player.col = 10;
    player.row = 20;
    player.dir = DIR_LEFT;
    player.trap_state = 0;
    player.trap_count = 0;
    n_chasers = 2;
    chasers[0].col = 30;
    chasers[0].dir = DIR_UP;
    chasers[0].trap_state = TRAP_HBAR;
    chasers[0].trap_count = 17;
    chasers[1].col = 31;
    chasers[1].trap_state = TRAP_PEN;
    chasers[2].col = 99;  // beyond n_chasers: not in the dump
    n_prey = 0;

    std::string j = hl_dump_json();
    EXPECT_EQ(value_of(j, "tick"), "18");
    EXPECT_EQ(value_of(j, "score"), "123450");
    EXPECT_EQ(value_of(j, "lives"), "7");
    EXPECT_EQ(value_of(j, "level_number"), "3");
    EXPECT_EQ(value_of(j, "file_number"), "4");
    EXPECT_EQ(value_of(j, "dots_eaten"), "12");
    EXPECT_EQ(value_of(j, "dots_total"), "300");
    EXPECT_EQ(value_of(j, "bars_out"), "2");
    EXPECT_EQ(value_of(j, "bar_stock"), "5");
    EXPECT_EQ(value_of(j, "trap_bonus"), "1");
    EXPECT_EQ(value_of(j, "sound_on"), "0");
    EXPECT_EQ(value_of(j, "vsync_on"), "1");
    // The player and the chasers share the keys col and dir, so each lookup starts at its own
    // section. Their values differ (10 and 30), which shows a mix-up.
    size_t pl = j.find("\"player\"");
    EXPECT_EQ(value_of(j, "col", pl), "10");
    EXPECT_EQ(value_of(j, "row", pl), "20");
    // Directions are dumped as numbers, the same as the second byte of the arrow keys: 75 for
    // left, 72 for up.
    EXPECT_EQ(value_of(j, "dir", pl), "75");
    size_t ch = j.find("\"chasers\"");
    EXPECT_EQ(value_of(j, "col", ch), "30");
    EXPECT_EQ(value_of(j, "dir", ch), "72");
    EXPECT_EQ(value_of(j, "trap_state", ch), "1");
    EXPECT_EQ(value_of(j, "trap_count", ch), "17");
    // The second chaser is found by its column, which no other object here has; its trap_state is
    // then the next one in the text.
    EXPECT_EQ(value_of(j, "trap_state", j.find("\"col\": 31")), "-1");
    EXPECT_EQ(j.find("\"col\": 99"), std::string::npos);
    EXPECT_NE(j.find("\"prey\": []"), std::string::npos);

    // Structure: balanced brackets and braces, no trailing commas.
    int depth = 0;
    // The scan doesn't treat quoted text specially, so it relies on the dump having no brackets or
    // commas inside strings. Depth is checked at each character, as "][" would also end at 0.
    for (size_t i = 0; i < j.size(); i++) {
        if (j[i] == '{' || j[i] == '[') depth++;
        if (j[i] == '}' || j[i] == ']') depth--;
        ASSERT_GE(depth, 0);
        if (j[i] == ',') {
            size_t n = j.find_first_not_of(" \n", i + 1);
            ASSERT_TRUE(n != std::string::npos && j[n] != '}' && j[n] != ']') << "trailing comma at " << i;
        }
    }
    EXPECT_EQ(depth, 0);

    n_chasers = 50;  // a broken count never reads past the table
    n_prey = -3;
    std::string k = hl_dump_json();
    EXPECT_NE(k.find("\"prey\": []"), std::string::npos);
    // These are globals that outlive the test, so the broken count is taken out again before
    // another test can meet it.
    n_chasers = 0;
    sound_on = 1;
}

}  // namespace
