// The file codecs (files/codec.h): a record survives encode and decode
// whole, and a refusal names the field, its owner and its byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "files/codec.h"
#include "files/file_fixtures.h"
#include "support/harness.h"

namespace {

// Checks the codecs against bytes built by the fixtures: a level is decoded, compared field by
// field and encoded back to the same bytes. A parameterised suite then spoils one field per row
// and checks which fault level_decode reports, and a last test does the same for the sprite-set
// and image heads. The helper here encodes into LEVEL_BYTES_MAX bytes and shrinks to the length
// level_encode returns, so a failed encode, which returns 0, gives an empty vector.
std::vector<uint8_t> encode(const LevelRecord& r) {
    std::vector<uint8_t> out(LEVEL_BYTES_MAX);
    out.resize(level_encode(&r, out.data(), static_cast<uint32_t>(out.size())));
    return out;
}

TEST(LevelCodec, RoundTripKeepsEveryField) {
    fixture::Level lv;
    lv.trailing = "xyz";
    const std::string file = lv.bytes();
    LevelRecord r{};
    CodecFault f{};
    ASSERT_EQ(level_decode(reinterpret_cast<const uint8_t*>(file.data()), static_cast<uint32_t>(file.size()), &r, &f),
              1);
    EXPECT_EQ(r.tag, lv.tag);
    EXPECT_STREQ(r.tile, "wall.cim");
    EXPECT_EQ(r.cols, 12);
    EXPECT_EQ(r.rows, 10);
    ASSERT_EQ(r.n_chasers, 1);
    ASSERT_EQ(r.n_prey, 1);
    EXPECT_STREQ(r.prey[0].sprite, "prey.c8");
    EXPECT_EQ(r.prey[0].dir, DIR_UP);
    EXPECT_EQ(r.player.col, 3);
    EXPECT_EQ(r.flee_odds, 5);
    EXPECT_EQ(r.outline, 9);
    EXPECT_EQ(r.trailing, 3u);
    // The grid is not NUL-terminated text, so its length is given: 12 columns by 10 rows is 120
    // bytes.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.grid), 120), lv.grid_bytes());

    // Encoded again: the same bytes, less the trailing ones.
    const std::vector<uint8_t> again = encode(r);
    EXPECT_EQ(std::string(again.begin(), again.end()), file.substr(0, file.size() - 3));
}

TEST(LevelCodec, EncoderStopsAtItsRoom) {
    fixture::Level lv;
    const std::string file = lv.bytes();
    LevelRecord r{};
    // The fault argument may be null when the caller does not want the details.
    ASSERT_EQ(level_decode(reinterpret_cast<const uint8_t*>(file.data()), static_cast<uint32_t>(file.size()), &r, nullptr),
              1);
    // The buffer ends up exactly as long as the file, but the encoder is told of one byte less.
    // The record needs the full length, so the call must return 0 and leave the last byte at 0xEE.
    std::vector<uint8_t> out(file.size() - 1, 0xEE);
    out.push_back(0xEE);   // one guard byte beyond the room given
    EXPECT_EQ(level_encode(&r, out.data(), static_cast<uint32_t>(file.size() - 1)), 0u);
    EXPECT_EQ(out.back(), 0xEE);
}

// One row of the refusal table. The item tells which of several like things is at fault: -1 for a
// field the level has once, the row index for the grid, and for monsters an index that runs
// through the chasers first, so prey 0 is MAX_MONSTERS.
struct Refusal {
    const char* what;
    void (*change)(fixture::Level&);
    int16_t kind;
    const char* field;
    int16_t item;
};

class LevelRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(LevelRefusal, NamesTheField) {
    fixture::Level lv;
    GetParam().change(lv);
    const std::string file = lv.bytes();
    LevelRecord r{};
    CodecFault f{};
    ASSERT_EQ(level_decode(reinterpret_cast<const uint8_t*>(file.data()), static_cast<uint32_t>(file.size()), &r, &f),
              0);
    EXPECT_EQ(f.kind, GetParam().kind);
    EXPECT_STREQ(f.field, GetParam().field);
    EXPECT_EQ(f.item, GetParam().item);
    // The fault may lie at the very end of a file that stops early, so a position equal to the
    // size is allowed.
    EXPECT_LE(f.at, file.size());
}

// Keeping 1 byte cuts the two-byte tag in half, and keeping 5 leaves the tag and three letters of
// the tile name without its NUL. The short grid has 12 * 9 + 5 = 113 bytes, nine whole rows and a
// piece of row 9, hence item 9.
INSTANTIATE_TEST_SUITE_P(
    Faults, LevelRefusal,
    ::testing::Values(
        Refusal{"empty", [](fixture::Level& l) { l.keep = 1; }, FAULT_ENDS, "level tag", -1},
        Refusal{"in_tile_name", [](fixture::Level& l) { l.keep = 5; }, FAULT_ENDS, "wall tile name", -1},
        Refusal{"tile_name_14", [](fixture::Level& l) { l.wall = "abcdefghij.cim"; }, FAULT_TOO_LONG, "wall tile name", -1},
        Refusal{"no_columns", [](fixture::Level& l) { l.cols = 0; }, FAULT_RANGE, "column count", -1},
        Refusal{"rows_101", [](fixture::Level& l) { l.rows = 101; }, FAULT_RANGE, "row count", -1},
        Refusal{"chasers_11", [](fixture::Level& l) { l.chaser_count = 11; }, FAULT_RANGE, "chaser count", -1},
        Refusal{"prey_negative", [](fixture::Level& l) { l.prey_count = -1; }, FAULT_RANGE, "prey count", -1},
        Refusal{"prey_sprite_13", [](fixture::Level& l) { l.prey[0].sprite = "abcdefghi.c8x"; }, FAULT_TOO_LONG,
                "sprite-set name", MAX_MONSTERS},
        Refusal{"in_grid", [](fixture::Level& l) { l.grid = std::string(12 * 9 + 5, '\0'); }, FAULT_ENDS, "grid row", 9}),
    [](const ::testing::TestParamInfo<Refusal>& i) { return std::string(i.param.what); });

TEST(PictureCodec, HeadsDecodeWhatTheyEncodeAndRefuseOtherShapes) {
    const SpriteHead good{SPRITE_SIDE, SPRITE_SIDE, 620, SPRITE_COUNT};
    uint8_t bytes[SPRITE_HEAD_BYTES];
    sprite_head_encode(&good, bytes);
    SpriteHead back{};
    CodecFault f{};
    ASSERT_EQ(sprite_head_decode(bytes, &back, &f), 1);
    EXPECT_EQ(back.size, 620);
    // The first pair fixes the element type, so the later ones can be bare braces. The last head
    // has both a wrong height and a negative block size; expecting "height" pins down that the
    // shape is checked before the size.
    for (auto [bad, field] : {std::pair{SpriteHead{34, 35, 620, 8}, "width"}, {SpriteHead{35, 35, 620, 7}, "image count"},
                              {SpriteHead{35, 35, 0, 8}, "block size"}, {SpriteHead{35, 36, -5, 8}, "height"}}) {
        sprite_head_encode(&bad, bytes);
        EXPECT_EQ(sprite_head_decode(bytes, &back, &f), 0) << field;
        EXPECT_STREQ(f.field, field);
    }
    const ImageHead image{6, 6, -1};
    uint8_t head[IMAGE_HEAD_BYTES];
    image_head_encode(&image, head);
    ImageHead got{};
    EXPECT_EQ(image_head_decode(head, &got, &f), 0);   // a size word from 32768 up is no size
    EXPECT_EQ(f.kind, FAULT_RANGE);

    // A whole file whose block is one byte short.
    const std::string file = fixture::image_file(10, fixture::block_bytes(9, 1));
    const uint8_t* block = nullptr;
    // The size word promises 10 bytes and only 9 follow, so the fault is FAULT_ENDS and not
    // FAULT_RANGE: the word itself is acceptable.
    EXPECT_EQ(image_file_decode(reinterpret_cast<const uint8_t*>(file.data()), static_cast<uint32_t>(file.size()), &got,
                                &block, &f),
              0);
    EXPECT_EQ(f.kind, FAULT_ENDS);
}

}  // namespace
