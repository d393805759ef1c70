// zumpek-image: text maps, image and sprite-set files, PNG, and the game's
// own pictures in assets/art.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "files/files.h"
#include "platform/dos.h"
#include "image_tool.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "platform/le.h"
#include "support/harness.h"

using namespace zpimage;

namespace {

// Every test starts with the platform reset, so memory, screen and clock don't depend on the tests
// before it.
class ImageTool : public ::testing::Test {
protected:
    void SetUp() override { hl_reset(); }
};

// A picture whose every pixel differs from its neighbours, so a shifted,
// swapped or mis-packed pixel shows.
Picture pattern(int w, int h, int seed = 0) {
    // Colours rise by 7 to the right and by 3 downwards, modulo 16, so neighbours can't be equal:
    // (0,0) is 0, (1,0) is 7, (0,1) is 3 and (2,1) is 17 & 15 = 1. The seed shifts all colours
    // alike, which gives different pictures of the same size.
    Picture p{w, h, {}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.px.push_back(uint8_t((x * 7 + y * 3 + seed) & 15));
    return p;
}

// Frame k is drawn with seed k, so each frame differs from the others and two frames in the wrong
// order don't pass.
Art sprite_set() {
    Art a;
    a.kind = KIND_C8;
    for (int k = 0; k < SPRITE_FRAMES; ++k) a.frames.push_back(pattern(SPRITE_PX, SPRITE_PX, k));
    return a;
}

// Binary mode leaves the line ends as they are. A file that can't be opened gives an empty string,
// which the text map parser would then refuse.
std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Reads a 16-bit little-endian word as a signed number, so the bytes 00 80 give -32768.
int word(const std::vector<uint8_t>& b, size_t at) { return int16_t(le_u16(&b[at])); }

}  // namespace

// ---- Text maps ----

TEST_F(ImageTool, TextMapReadsColoursFramesAndComments) {
    Art a;
    std::string err;
    ASSERT_TRUE(parse_text_map("# a comment\ncim 3 2\n\n.9a\nF0f\n", a, err)) << err;
    ASSERT_EQ(a.kind, KIND_CIM);
    ASSERT_EQ(a.frames.size(), 1u);
    // A dot is colour 0 and the other colours are hex digits in either case: ".9a" is 0, 9, 10 and
    // "F0f" is 15, 0, 15. The blank line between the header and the rows isn't counted as a row.
    EXPECT_EQ(a.frames[0].px, (std::vector<uint8_t>{0, 9, 10, 15, 0, 15}));

    // format_text_map writes what parse_text_map reads back unchanged
    Art b = sprite_set(), c;
    // The second argument has a line break in it; if its second line weren't written as a comment
    // too, the parser would take it for part of the map.
    ASSERT_TRUE(parse_text_map(format_text_map(b, "two\nlines"), c, err)) << err;
    ASSERT_EQ(c.frames.size(), 8u);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(c.frames[size_t(k)].px, b.frames[size_t(k)].px) << "frame " << k;
}

TEST_F(ImageTool, TextMapFaultsNameTheLine) {
    const std::string rows35(35, '.');
    std::string frame;
    // One whole frame of 35 rows in colour 0, for the cases whose fault must lie elsewhere.
    for (int y = 0; y < 35; ++y) frame += rows35 + "\n";
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    } cases[] = {
        {"no header", "# only a comment\n", "no header"},
        {"unknown kind", "png 3 3\n", "line 1: unknown kind"},
        {"sprite set not 35x35", "c8 34 35\n", "line 1: a sprite set is 35x35"},
        {"image too big", "cim 641 2\n", "line 1: an image must be"},
        {"short row", "cim 3 2\n...\n..\n", "line 3: row has 2 pixels, expected 3"},
        {"long row", "cim 3 2\n....\n...\n", "line 2: row has 4 pixels"},
        {"bad colour", "cim 3 1\n.g.\n", "line 2: column 2: 'g' is not a colour"},
        {"too many rows", "cim 1 1\n.\n.\n", "line 3: more than 1 rows"},
        {"too few rows", "cim 1 2\n.\n", "ends early"},
        {"rows before frame 0", "c8 35 35\n" + rows35 + "\n", "line 2: pixel row before"},
        {"frames out of order", "c8 35 35\nframe 1\n", "line 2: expected frame 0"},
        {"short frame", "c8 35 35\nframe 0\n" + rows35 + "\nframe 1\n", "line 4: frame 0 has 1 rows"},
        {"seven frames", "c8 35 35\n" + [&] {
             // Seven complete frames, so the missing eighth is the only fault.
             std::string s;
             for (int k = 0; k < 7; ++k) s += "frame " + std::to_string(k) + "\n" + frame;
             return s;
         }(), "7 of 8 frames"},
    };
    for (const Case& c : cases) {
        Art a;
        std::string err;
        EXPECT_FALSE(parse_text_map(c.text, a, err)) << c.what;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.what << ": got \"" << err << "\"";
    }
}

// ---- Files ----

TEST_F(ImageTool, ImageFileHoldsSizeAndThePlatformsBlock) {
    // Odd widths pad each row to a byte; the block must be the platform's own.
    for (int w : {1, 7, 8, 35, 81}) {
        Art a;
        a.frames.push_back(pattern(w, 3));
        std::vector<uint8_t> bytes;
        std::string err;
        ASSERT_TRUE(encode_file(a, bytes, err)) << err;
        // The block has 4 bytes of header and then half a byte per pixel, each row rounded up to a
        // whole byte. Width 7 and height 3 give 4 + 4 * 3 = 16, so the file is 22 bytes long.
        const unsigned size = imagesize(0, 0, w - 1, 2);
        ASSERT_EQ(bytes.size(), 6 + size_t(size)) << "width " << w;
        // The file starts with three words, width, height and block size; the block follows at
        // byte 6 and its pixels at byte 10.
        EXPECT_EQ(word(bytes, 0), w);
        EXPECT_EQ(word(bytes, 2), 3);
        EXPECT_EQ(word(bytes, 4), int(size));
        EXPECT_EQ(word(bytes, 6), w - 1);  // the block's own header: width - 1, height - 1
        EXPECT_EQ(word(bytes, 8), 2);
        // pixels (0,0) and (1,0) share the first byte, high nibble first
        if (w > 1) {
            // For the test pattern these two pixels are 0 and 7, so the byte is 0x07. With the
            // nibbles swapped it would be 0x70.
            EXPECT_EQ(bytes[10], uint8_t(a.frames[0].at(0, 0) << 4 | a.frames[0].at(1, 0)));
        }

        Art back;
        ASSERT_TRUE(decode_file(bytes, KIND_CIM, back, err)) << err;
        EXPECT_EQ(back.frames[0].px, a.frames[0].px) << "width " << w;
    }
}

TEST_F(ImageTool, FilesLoadThroughTheGamesLoaders) {
    ScratchDir dir;
    std::vector<uint8_t> bytes;
    std::string err;
    Art set = sprite_set();
    ASSERT_TRUE(encode_file(set, bytes, err)) << err;
    ASSERT_TRUE(zpimage::write_file("set.c8", bytes.data(), bytes.size()));
    Art img;
    // At 41 bytes a row, 480 rows and the header come to 19684 bytes, well below the limit for a
    // block.
    img.frames.push_back(pattern(81, 480, 5));
    ASSERT_TRUE(encode_file(img, bytes, err)) << err;
    ASSERT_TRUE(zpimage::write_file("panel.cim", bytes.data(), bytes.size()));

    unsigned char* images[8] = {};
    // A loader that gives up ends the program. run_catching turns that into r.exited, so the test
    // can fail with the loader's own message.
    RunResult r = run_catching([&] { load_sprite_set(images, "set.c8"); });
    ASSERT_FALSE(r.exited) << r.output;
    unsigned char* panel = nullptr;
    r = run_catching([&] { panel = load_image("panel.cim"); });
    ASSERT_FALSE(r.exited) << r.output;

    // What the game puts on the screen is the picture, pixel for pixel.
    for (int k = 0; k < 8; ++k) {
        Picture seen;
        // The loaded image is a bare block with no file header, so its length has to be given: 4 +
        // 18 * 35 = 634 bytes for 35x35.
        ASSERT_TRUE(read_block(images[k], imagesize(0, 0, 34, 34), seen, err)) << err;
        EXPECT_EQ(seen.px, set.frames[size_t(k)].px) << "slot " << k;
        // The loaders hand over memory that the caller releases with dos_free.
        dos_free(images[k]);
    }
    gfx_reset();
    // 559 + 81 = 640, so the picture ends exactly at the right edge. COPY_PUT replaces what is
    // there, so the screen must show the picture's own colours.
    putimage(559, 0, panel, COPY_PUT);
    const uint8_t* fb = gfx_pixels();
    int wrong = 0;
    // The screen buffer has one colour number per byte, GFX_W to a row, so the comparison needs no
    // palette.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 81; ++x) wrong += fb[y * GFX_W + 559 + x] != img.frames[0].at(x, y);
    EXPECT_EQ(wrong, 0);
    dos_free(panel);
}

TEST_F(ImageTool, RefusesWhatTheGameCannotLoad) {
    std::string err;
    std::vector<uint8_t> bytes;
    // 640x103 needs a block of 32964 bytes: over the limit; 640x102 fits.
    Art big;
    // The size is stored in a signed word, so 32767 is the most a block may have. At 320 bytes a
    // row, 102 rows give 32644 bytes and one row more goes over.
    big.frames.push_back(Picture{640, 103, std::vector<uint8_t>(640 * 103, 1)});
    EXPECT_FALSE(encode_file(big, bytes, err));
    EXPECT_NE(err.find("more than 32767"), std::string::npos) << err;
    big.frames[0] = Picture{640, 102, std::vector<uint8_t>(640 * 102, 1)};
    EXPECT_TRUE(encode_file(big, bytes, err)) << err;

    Art seven = sprite_set();
    // A sprite set has exactly eight frames; seven are refused even though each is well formed.
    seven.frames.pop_back();
    EXPECT_FALSE(encode_file(seven, bytes, err));
    Art wrong_size = sprite_set();
    // One frame is a row short, and the message has to say which.
    wrong_size.frames[3] = pattern(35, 34);
    EXPECT_FALSE(encode_file(wrong_size, bytes, err));
    EXPECT_NE(err.find("frame 3"), std::string::npos) << err;
}

TEST_F(ImageTool, DecodingRefusesDamagedFiles) {
    std::vector<uint8_t> good;
    std::string err;
    ASSERT_TRUE(encode_file(sprite_set(), good, err)) << err;
    // Gives a copy of the good file with one word replaced, low byte first, so each case has a
    // single fault and `good` stays whole.
    auto with = [&](size_t at, int v) {
        std::vector<uint8_t> b = good;
        b[at] = uint8_t(v & 0xFF);
        b[at + 1] = uint8_t((v >> 8) & 0xFF);
        return b;
    };
    // A sprite set begins with four words: width at 0, height at 2, block size at 4 and number of
    // images at 6. The eight blocks follow without gaps, 8 + 8 * 634 = 5080 bytes in all. The case
    // "size not the block's" therefore stores 633, which is inside the allowed range but wrong for
    // 35x35, and 0x8000 reads as -32768.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message;
    } cases[] = {
        {"empty", {}, "shorter than its 8-byte header"},
        {"width 34", with(0, 34), "must be 35x35"},
        {"height 34", with(2, 34), "must be 35x35"},
        {"seven images", with(6, 7), "holds 7 images"},
        {"size 0", with(4, 0), "outside 1 .. 32767"},
        {"size negative", with(4, 0x8000), "outside 1 .. 32767"},
        {"size not the block's", with(4, int(good.size() - 8) / 8 - 1), "bytes, expected"},
        {"ends in the last block", std::vector<uint8_t>(good.begin(), good.end() - 1), "file ends inside image 7"},
    };
    for (const Case& c : cases) {
        Art a;
        EXPECT_FALSE(decode_file(c.bytes, KIND_C8, a, err)) << c.what;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.what << ": got \"" << err << "\"";
    }
    std::vector<uint8_t> extra = good;
    extra.push_back(0x55);
    Art a;
    EXPECT_TRUE(decode_file(extra, KIND_C8, a, err)) << "bytes after the last block are ignored: " << err;
}

// ---- PNG ----

TEST_F(ImageTool, PngRoundTripsAndRefusesForeignColours) {
    ScratchDir dir;
    Art set = sprite_set();
    // Puts the eight frames side by side, 8 * 35 = 280 pixels wide, so one PNG holds the whole
    // set.
    Picture strip = join_frames(set);
    ASSERT_EQ(strip.w, 280);
    ASSERT_TRUE(write_png("set.png", strip));
    Picture back;
    std::string err;
    ASSERT_TRUE(read_png("set.png", back, err)) << err;
    Art frames;
    ASSERT_TRUE(split_frames(back, KIND_C8, frames, err)) << err;
    for (int k = 0; k < 8; ++k) EXPECT_EQ(frames.frames[size_t(k)].px, set.frames[size_t(k)].px) << k;
    // A picture one frame wide can't be cut into eight, and is refused rather than filled up.
    EXPECT_FALSE(split_frames(pattern(35, 35), KIND_C8, frames, err));

    // An editor's anti-aliased pixel at (2,1) is not one of the 16 colours.
    const char* path = "off.png";
    {
        Picture p = pattern(4, 3);
        ASSERT_TRUE(write_png(path, p));
        // rewrite one pixel with a colour near, but not equal to, light grey
        png_image img{};
        // The PNG is changed through libpng directly, because the tool's own writer takes colour
        // numbers and so can't produce a colour outside the 16.
        img.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&img, path));
        img.format = PNG_FORMAT_RGB;
        std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(img));
        ASSERT_TRUE(png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr));
        // Row 1, column 2 of a picture 4 wide: pixel 6, which starts at byte 18.
        uint8_t* px = &rgb[(1 * 4 + 2) * 3];
        // Light grey is AAAAAA, so red is off by just one. Even that must be refused and not
        // rounded to the nearest colour.
        px[0] = 0xAB, px[1] = 0xAA, px[2] = 0xAA;
        // `img` still holds the width, height and format from reading, which is what the write
        // call needs.
        ASSERT_TRUE(png_image_write_to_file(&img, path, 0, rgb.data(), 0, nullptr));
    }
    EXPECT_FALSE(read_png(path, back, err));
    EXPECT_NE(err.find("1 pixels are not one of the 16 colours: (2,1)=#ABAAAA"), std::string::npos) << err;
}

// ---- The game's pictures ----

// Every text map in assets/art builds; the sizes are the ones the game
// expects; sprites keep a black outer ring, so a sprite put one step further
// on wipes the strip it leaves.
TEST_F(ImageTool, GamePicturesBuildWithTheirSizes) {
    namespace fs = std::filesystem;
    // ZP_SOURCE_DIR comes from the build, so the pictures are found whatever directory the test
    // runs in.
    const fs::path art = fs::path(ZP_SOURCE_DIR) / "assets" / "art";
    int seen = 0;
    for (const auto& entry : fs::directory_iterator(art)) {
        if (entry.path().extension() != ".txt") continue;
        ++seen;
        // The file name without its ending decides which size rule applies below; a name that fits
        // none of the special ones must be a sprite set.
        const std::string name = entry.path().stem().string();
        Art a;
        std::string err;
        ASSERT_TRUE(parse_text_map(slurp(entry.path().string()), a, err)) << name << ": " << err;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(encode_file(a, bytes, err)) << name << ": " << err;
        const Picture& p = a.frames[0];
        if (name == "tablero") {
            EXPECT_EQ(p.w, 81);
            EXPECT_EQ(p.h, 480);
        } else if (name == "gameover") {
            EXPECT_GE(p.w, 200);
            EXPECT_LE(p.w, 300);
        } else if (name.rfind("wall", 0) == 0) {
            // A name that begins with "wall" is a wall piece, so a further one is checked without
            // a change here.
            EXPECT_EQ(p.w, 7) << name;
            EXPECT_EQ(p.h, 7) << name;
        } else {
            EXPECT_EQ(a.kind, KIND_C8) << name;
            for (size_t k = 0; k < a.frames.size(); ++k) {
                const Picture& f = a.frames[k];
                // Counts positions along the edges, not pixels: for each i the top, bottom, left
                // and right edge pixels are combined, and any colour among the four adds one. Only
                // an entirely black ring gives 0.
                int lit = 0;
                for (int i = 0; i < 35; ++i)
                    lit += (f.at(i, 0) | f.at(i, 34) | f.at(0, i) | f.at(34, i)) != 0;
                EXPECT_EQ(lit, 0) << name << " frame " << k << " has colour on its outer ring";
            }
        }
    }
    // Guards against a loop that checks nothing: an art directory with too few text maps would
    // otherwise pass.
    EXPECT_GE(seen, 13);
}
