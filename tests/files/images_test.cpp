// The chunked reader and the two picture loaders.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "files/file_fixtures.h"
#include "files/files.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "support/harness.h"

using fixture::block_bytes;

namespace {

// A whole image block for a w x h picture: the header, then the pixels, two
// to a byte, each row padded to a whole byte.
std::string picture_block(int w, int h, int seed) {
    // The header stores each side less one, so a 7x7 picture begins with the words 6 and 6.
    uint8_t head[4];
    put_le16(head, static_cast<int16_t>(w - 1));
    put_le16(head + 2, static_cast<int16_t>(h - 1));
    std::string b = fixture::as_string(head, sizeof head);
    // The division comes before the multiplication, so that each row is rounded up by itself. A
    // 7x7 picture takes 4 * 7 = 28 bytes and 32 with its header; a 35x35 one takes 18 * 35 = 630,
    // and 634 with its header.
    for (int i = 0; i < (w + 1) / 2 * h; ++i) b += static_cast<char>((i * 5 + seed) & 0xFF);
    return b;
}

// Both loaders end with this one text, so the image and sprite tests share it. The path goes in
// exactly as the loader was given it.
std::string refusal(const std::string& path) {
    return "Error al leer archivo " + path + ". Instale de nuevo el juego.\n";
}

}  // namespace

// ---- read_far_block ----

struct ChunkCase {
    int file_size;
    int count;
    int result;      // what read_far_block gives
    int next_byte;   // offset of the next byte left in the file afterwards, -1 when undefined
};
// GoogleTest finds this overload through the namespace of ChunkCase, so the two must stay in the
// same one. Without it a failure would show the raw bytes of the struct.
inline void PrintTo(const ChunkCase& c, std::ostream* os) {
    *os << c.count << " of " << c.file_size << " bytes";
}


class ChunkedRead : public ::testing::TestWithParam<ChunkCase> {};

// Each case reads count bytes from the start of a fresh file and checks three things: the returned
// total, the bytes delivered, and where the file position was left.
TEST_P(ChunkedRead, PieceRule) {
    const ChunkCase c = GetParam();
    ScratchDir dir;
    const std::string data = block_bytes(c.file_size, 1);
    write_file("data.bin", data);
    int fd = dos_open("data.bin");
    ASSERT_GE(fd, 0);
    // The extra byte past count is a guard: it must still be 0xEE after the read.
    std::vector<unsigned char> dest(static_cast<size_t>(c.count) + 1, 0xEE);
    int16_t got = read_far_block(fd, dest.data(), static_cast<int16_t>(c.count));
    EXPECT_EQ(got, c.result);
    // Only the bytes the result vouches for are compared. What a short piece may have left in the
    // buffer after them is not checked.
    EXPECT_EQ(std::memcmp(dest.data(), data.data(), static_cast<size_t>(c.result)), 0);
    EXPECT_EQ(dest[static_cast<size_t>(c.count)], 0xEE) << "wrote past the block";
    // Reading one more byte shows that the reader consumed exactly what it reported. After a short
    // piece the position is not part of the rule, so those cases skip this.
    if (c.next_byte >= 0) {
        unsigned char b = 0;
        ASSERT_EQ(dos_read(fd, &b, 1), 1);
        EXPECT_EQ(b, static_cast<unsigned char>(data[static_cast<size_t>(c.next_byte)]));
    }
    dos_close(fd);
}

// Data is read in pieces of up to 1024 bytes, and a piece that comes short adds nothing to the
// result. For 32767 bytes from a file of 32766, 31 whole pieces give 31744; the last one wants
// 1023 bytes, gets 1022 and is not counted. 32767 is also the largest count the int16_t parameter
// can carry.
INSTANTIATE_TEST_SUITE_P(Pieces, ChunkedRead, ::testing::Values(
    ChunkCase{100, 0, 0, 0},            // a read of nothing succeeds
    ChunkCase{2000, 39, 39, 39},
    ChunkCase{2000, 1024, 1024, 1024},  // one piece
    ChunkCase{2000, 1025, 1025, 1025},  // 1024 and then 1
    ChunkCase{1024, 1025, 1024, -1},    // the second piece comes short
    ChunkCase{1500, 2048, 1024, -1},
    ChunkCase{1023, 1024, 0, -1},       // the only piece comes short
    ChunkCase{40000, 32767, 32767, 32767},
    ChunkCase{32766, 32767, 31744, -1}));

// ---- load_image ----

struct ImageCase {
    const char* what;
    std::string file;     // empty: no file at all
    int block_size;       // >0: loads, and the block is the last block_size bytes after the header
};
// Prints the name alone, since the file string can be over 32000 bytes long.
inline void PrintTo(const ImageCase& c, std::ostream* os) { *os << c.what; }


class ImageFile : public ::testing::TestWithParam<ImageCase> {};

TEST_P(ImageFile, LoadsOrIsRefused) {
    const ImageCase& c = GetParam();
    ScratchDir dir;
    // An empty string writes nothing, so that case tests a missing file and not one of zero
    // length.
    if (!c.file.empty()) write_file("pic.cim", c.file);
    fresh_graphics();
    unsigned char* block = nullptr;
    // A refusal ends the program, so the call runs inside run_catching, which hands back the exit,
    // its status and the output. The block is captured by reference to bring the result out.
    RunResult r = run_catching([&] { block = load_image("pic.cim"); });
    if (c.block_size > 0) {
        ASSERT_FALSE(r.exited) << r.output;
        ASSERT_NE(block, nullptr);
        // The block starts after the three header words, 6 bytes into the file. The loader returns
        // it without them.
        EXPECT_EQ(std::memcmp(block, c.file.data() + 6, static_cast<size_t>(c.block_size)), 0);
        EXPECT_TRUE(gfx_active());
        dos_free(block);
    } else {
        EXPECT_TRUE(r.exited);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.output, refusal("pic.cim"));
        EXPECT_FALSE(gfx_active()) << "graphics mode left before the message";
    }
}

// The size word must be 1 to 32767, as 0x8000 and above are negative in 16 bits. The block must
// then hold the picture its own header claims: 7x7 needs 32 bytes, so 31 are refused. Each name
// becomes part of a test name, so it must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ImageFile, ::testing::Values(
    ImageCase{"small", fixture::image_file(10, block_bytes(10, 2)), 10},
    ImageCase{"largest", fixture::image_file(32767, block_bytes(32767, 3)), 32767},
    ImageCase{"free_words_any_value", fixture::image_file(8, block_bytes(8, 4), 0xFFFF, 0x8000), 8},
    ImageCase{"extra_bytes_ignored", fixture::image_file(8, block_bytes(8, 5) + "junk"), 8},
    ImageCase{"size_zero", fixture::image_file(0, block_bytes(8, 5)), 0},
    ImageCase{"size_32768", fixture::image_file(0x8000, block_bytes(32768, 6)), 0},
    ImageCase{"size_65535", fixture::image_file(0xFFFF, block_bytes(100, 6)), 0},
    ImageCase{"truncated_block", fixture::image_file(2000, block_bytes(1999, 7)), 0},
    ImageCase{"short_header", std::string("\x06\x00\x06\x00\x08", 5), 0},
    ImageCase{"empty", std::string(), 0},
    // The block's own header gives the picture putimage draws: a block that
    // holds less than that picture is refused before anything draws it.
    ImageCase{"exactly_its_7x7_picture", fixture::image_file(32, picture_block(7, 7, 0)), 32},
    ImageCase{"one_byte_short_of_its_picture", fixture::image_file(31, picture_block(7, 7, 0).substr(0, 31)), 0},
    ImageCase{"ten_bytes_claiming_65536_square", fixture::image_file(10, std::string(4, '\xff') + "pixels"), 0},
    ImageCase{"header_only_claiming_7x7", fixture::image_file(4, std::string("\x06\x00\x06\x00", 4)), 0},
    ImageCase{"header_only_claiming_80x480", fixture::image_file(4, std::string("\x4f\x00\xdf\x01", 4)), 0},
    ImageCase{"one_byte_block", fixture::image_file(1, "\x06"), 0},
    ImageCase{"three_byte_block", fixture::image_file(3, std::string("\x00\x00\x00", 3)), 0}),
    [](const ::testing::TestParamInfo<ImageCase>& i) { return std::string(i.param.what); });

TEST(ImageFileName, MessageNamesThePathAsGiven) {
    ScratchDir dir;
    fresh_graphics();
    RunResult r = run_catching([] { load_image("NoSuch.CIM"); });
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.output, refusal("NoSuch.CIM"));
}

// ---- load_sprite_set ----

namespace {

// Each block gets its own seed, so a loader that put one in the wrong slot would fail the
// comparison.
std::vector<std::string> eight_blocks(int size) {
    std::vector<std::string> b;
    for (int k = 0; k < 8; ++k) b.push_back(fixture::sprite_block(size, 10 + k));
    return b;
}

// Eight blocks of `size` bytes whose headers give w x h pictures.
std::vector<std::string> eight_pictures(int w, int h, int size) {
    std::vector<std::string> b;
    for (int k = 0; k < 8; ++k) {
        std::string p = picture_block(w, h, k);
        // Cuts or zero-pads the picture to the wanted size while its header stays as it was. At
        // 633 bytes a 35x35 picture loses its last byte; at 652 a 34x35 one, which needs 599, is
        // padded, so only its shape is wrong.
        p.resize(static_cast<size_t>(size), '\0');
        b.push_back(p);
    }
    return b;
}

}  // namespace

struct SpriteCase {
    const char* what;
    std::string file;
    bool loads;
};
inline void PrintTo(const SpriteCase& c, std::ostream* os) { *os << c.what; }


class SpriteSet : public ::testing::TestWithParam<SpriteCase> {};

TEST_P(SpriteSet, LoadsOrIsRefused) {
    const SpriteCase& c = GetParam();
    ScratchDir dir;
    write_file("set.c8", c.file);
    fresh_graphics();
    // The slots start null so that, after a refusal, the test can tell which ones were filled.
    unsigned char* images[8] = {};
    RunResult r = run_catching([&] { load_sprite_set(images, "set.c8"); });
    if (c.loads) {
        ASSERT_FALSE(r.exited) << r.output;
        // The expected blocks are built afresh at 652 bytes, so a row marked as loading must use
        // that size and the seeds of eight_blocks.
        const std::vector<std::string> blocks = eight_blocks(652);
        for (int k = 0; k < 8; ++k) {
            ASSERT_NE(images[k], nullptr);
            EXPECT_EQ(std::memcmp(images[k], blocks[k].data(), 652), 0) << "slot " << k;
            dos_free(images[k]);
        }
    } else {
        EXPECT_TRUE(r.exited);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.output, refusal("set.c8"));
        EXPECT_FALSE(gfx_active());
        // A set can be refused after some blocks were already loaded, and those are released here.
        for (unsigned char* p : images) if (p) dos_free(p);
    }
}

namespace {
// 652 bytes is 18 more than the 634 a 35x35 picture needs: a block may be longer than its picture.
const std::vector<std::string> B = eight_blocks(652);
std::string without_last_byte(std::string s) { s.pop_back(); return s; }
}  // namespace

// The head must say 35, 35, a positive size and 8, and the eight blocks must follow whole. The 7x7
// blocks are complete pictures of 32 bytes and are still refused for their shape, while blocks of
// 2 bytes cannot even hold the four-byte picture header.
INSTANTIATE_TEST_SUITE_P(Cases, SpriteSet, ::testing::Values(
    SpriteCase{"valid", fixture::sprite_file(35, 35, 652, 8, B), true},
    SpriteCase{"extra_bytes_ignored", fixture::sprite_file(35, 35, 652, 8, B) + "more", true},
    SpriteCase{"count_7", fixture::sprite_file(35, 35, 652, 7, B), false},
    SpriteCase{"count_9", fixture::sprite_file(35, 35, 652, 9, B), false},
    SpriteCase{"height_34", fixture::sprite_file(35, 34, 652, 8, B), false},
    SpriteCase{"width_36", fixture::sprite_file(36, 35, 652, 8, B), false},
    SpriteCase{"size_zero", fixture::sprite_file(35, 35, 0, 8, B), false},
    SpriteCase{"size_negative", fixture::sprite_file(35, 35, 0x8000, 8, B), false},
    SpriteCase{"truncated_last_block", without_last_byte(fixture::sprite_file(35, 35, 652, 8, B)), false},
    SpriteCase{"header_only", fixture::sprite_file(35, 35, 652, 8, {}), false},
    SpriteCase{"short_header", std::string("\x23\x00\x23\x00\x8c\x02\x08", 7), false},
    // Every block must be a whole 35x35 picture (634 bytes here).
    SpriteCase{"blocks_short_of_35x35", fixture::sprite_file(35, 35, 633, 8, eight_pictures(35, 35, 633)), false},
    SpriteCase{"last_block_34x35", [] {
        std::vector<std::string> b = eight_blocks(652);
        // Only the eighth block is wrong, and it keeps the common size, so a loader that checked
        // just the first block would miss it.
        b[7] = eight_pictures(34, 35, 652)[7];
        return fixture::sprite_file(35, 35, 652, 8, b);
    }(), false},
    SpriteCase{"blocks_7x7", fixture::sprite_file(35, 35, 32, 8, eight_pictures(7, 7, 32)), false},
    SpriteCase{"tiny_blocks", fixture::sprite_file(35, 35, 2, 8, eight_pictures(35, 35, 2)), false}),
    [](const ::testing::TestParamInfo<SpriteCase>& i) { return std::string(i.param.what); });

TEST(SpriteSetLoads, SameFileTwiceGivesSeparateBlocks) {
    ScratchDir dir;
    write_file("set.c8", fixture::sprite_file(35, 35, 652, 8, B));
    unsigned char* a[8] = {};
    unsigned char* b[8] = {};
    load_sprite_set(a, "set.c8");
    load_sprite_set(b, "set.c8");
    for (int k = 0; k < 8; ++k) {
        // Differing pointers show that the second load did not hand out the first one's memory, so
        // all sixteen blocks are freed one by one below.
        EXPECT_NE(a[k], b[k]);
        EXPECT_EQ(std::memcmp(a[k], b[k], 652), 0);
    }
    a[0][0] ^= 0xFF;   // one monster's picture is not the other's
    EXPECT_NE(a[0][0], b[0][0]);
    for (int k = 0; k < 8; ++k) {
        dos_free(a[k]);
        dos_free(b[k]);
    }
}
