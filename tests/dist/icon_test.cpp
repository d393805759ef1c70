// The desktop icons: the figure of a sprite frame cut out, centred, scaled
// nearest-neighbour, its surrounding black made transparent; and the icons
// made from our own player sprite at every installed size.
#include <gtest/gtest.h>

#include <png.h>

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "icon.h"
#include "image_tool.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "png_read.h"
#include "support/harness.h"

using zpimage::Picture;

namespace {

// A picture from rows of hex digits, '.' for colour 0.
Picture pic(std::initializer_list<const char*> rows) {
    Picture p;
    for (const char* r : rows) {
        p.w = int(std::strlen(r));
        for (const char* c = r; *c; c++)
            p.px.push_back(uint8_t(*c == '.' ? 0 : *c <= '9' ? *c - '0' : *c - 'a' + 10));
        p.h++;
    }
    return p;
}

std::string mask_rows(const Picture& p, const std::vector<uint8_t>& m) {
    std::string s;
    for (int y = 0; y < p.h; y++) {
        for (int x = 0; x < p.w; x++) s += m[size_t(y * p.w + x)] ? 'g' : 'f';
        s += '\n';
    }
    return s;
}

TEST(IconGround, IsTheBlackReachableFromTheEdgeStepByStep) {
    // Left: a closed ring; middle: a ring open at the bottom; right: a hole
    // that touches the outside only at its corners.
    Picture p = pic({"...........",
                     ".444.222...",
                     ".4.4.2.2.3.",
                     ".444.2.23.3",
                     ".........3.",
                     "..........."});
    EXPECT_EQ(mask_rows(p, zpicon::ground_mask(p)),
              "ggggggggggg\n"
              "gfffgfffggg\n"
              "gfffgfgfgfg\n"
              "gfffgfgffff\n"
              "gggggggggfg\n"
              "ggggggggggg\n");
}

TEST(IconMake, CutsCentresAndScalesTheFigure) {
    // A 4x2 figure off-centre in a 35x35 frame; its bottom-right pixel is
    // black and open to the ground, so it turns transparent.
    Picture p{35, 35, std::vector<uint8_t>(35 * 35, 0)};
    const int fig[2][4] = {{1, 2, 3, 4}, {5, 6, 7, 0}};
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 4; x++) p.px[size_t((20 + y) * 35 + 10 + x)] = uint8_t(fig[y][x]);

    zpicon::Rgba icon;
    std::string err;
    ASSERT_TRUE(zpicon::make_icon(p, 8, icon, err)) << err;
    ASSERT_EQ(icon.w, 8);
    ASSERT_EQ(icon.h, 8);
    // The 4x4 square around the figure, each pixel doubled: a blank row
    // above and below the figure's two rows.
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            const int fy = y / 2 - 1, fx = x / 2;
            const int colour = fy >= 0 && fy < 2 ? fig[fy][fx] : 0;
            const uint8_t* d = &icon.px[size_t(y * 8 + x) * 4];
            const uint32_t rgb = uint32_t(d[0]) << 16 | uint32_t(d[1]) << 8 | d[2];
            if (colour == 0) {
                EXPECT_EQ(d[3], 0) << "(" << x << "," << y << ") must be transparent";
            } else {
                EXPECT_EQ(d[3], 255) << "(" << x << "," << y << ")";
                EXPECT_EQ(rgb, gfx_default_rgb[colour]) << "(" << x << "," << y << ")";
            }
        }
}

TEST(IconMake, RefusesNoFigureAndBadSizes) {
    Picture black{35, 35, std::vector<uint8_t>(35 * 35, 0)};
    zpicon::Rgba icon;
    std::string err;
    EXPECT_FALSE(zpicon::make_icon(black, 32, icon, err));
    EXPECT_NE(err.find("nothing"), std::string::npos) << err;
    Picture dot = pic({"...", ".e.", "..."});
    for (int size : {0, -5, 1025}) {
        err.clear();
        EXPECT_FALSE(zpicon::make_icon(dot, size, icon, err)) << size;
        EXPECT_NE(err.find("size"), std::string::npos) << err;
    }
    ASSERT_TRUE(zpicon::make_icon(dot, 1, icon, err)) << err;
    EXPECT_EQ(icon.px[3], 255);
}

// The player's sprite, frame 0, as the build makes the icons from it.
class PlayerIcon : public ::testing::TestWithParam<int> {
protected:
    static Picture frame0() {
        std::ifstream in(std::string(ZP_SOURCE_DIR) + "/assets/art/sprites.txt");
        std::stringstream ss;
        ss << in.rdbuf();
        zpimage::Art art;
        std::string err;
        EXPECT_TRUE(zpimage::parse_text_map(ss.str(), art, err)) << err;
        return art.frames.empty() ? Picture{} : art.frames[0];
    }
};

TEST_P(PlayerIcon, FillsTheIconWithTheSpritesColoursOnATransparentGround) {
    const int size = GetParam();
    const Picture f = frame0();
    ASSERT_EQ(f.w, 35);
    zpicon::Rgba icon;
    std::string err;
    ASSERT_TRUE(zpicon::make_icon(f, size, icon, err)) << err;

    std::set<uint32_t> sprite_rgb;
    for (uint8_t c : f.px) sprite_rgb.insert(gfx_default_rgb[c]);
    int min_x = size, max_x = -1, min_y = size, max_y = -1, black = 0;
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            const uint8_t* d = &icon.px[size_t(y * size + x) * 4];
            ASSERT_TRUE(d[3] == 0 || d[3] == 255) << "alpha " << int(d[3]);
            if (d[3] == 0) continue;
            const uint32_t rgb = uint32_t(d[0]) << 16 | uint32_t(d[1]) << 8 | d[2];
            EXPECT_TRUE(sprite_rgb.count(rgb)) << std::hex << rgb;
            black += rgb == 0;
            min_x = std::min(min_x, x), max_x = std::max(max_x, x);
            min_y = std::min(min_y, y), max_y = std::max(max_y, y);
        }
    // The figure reaches the edges along its longer side; the corners of a
    // round figure stay see-through; the eye keeps its black pupil.
    EXPECT_TRUE((min_x == 0 && max_x == size - 1) || (min_y == 0 && max_y == size - 1))
        << min_x << ".." << max_x << " x " << min_y << ".." << max_y;
    EXPECT_EQ(icon.px[3], 0);
    EXPECT_EQ(icon.px[size_t(size * size - 1) * 4 + 3], 0);
    if (size >= 32) {
        EXPECT_GT(black, 0);
    }

    ScratchDir dir;
    ASSERT_TRUE(zpicon::write_rgba_png("icon.png", icon));
    PngFile png;
    ASSERT_TRUE(read_png_file("icon.png", png, err)) << err;
    EXPECT_EQ(png.color_type, PNG_COLOR_TYPE_RGB_ALPHA);
    EXPECT_EQ(png.bit_depth, 8);
    EXPECT_EQ(png.w, size);
    EXPECT_EQ(png.h, size);
    EXPECT_TRUE(png.px == icon.px);
}

INSTANTIATE_TEST_SUITE_P(InstalledSizes, PlayerIcon, ::testing::Values(16, 32, 48, 64, 128, 256));

}  // namespace
