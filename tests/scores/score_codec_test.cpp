// The score codec (files/codec.h) against the game's score file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "files/codec.h"
#include "scores/scores.h"
#include "support/harness.h"

namespace {

std::string as_string(const uint8_t* b, size_t n) { return std::string(reinterpret_cast<const char*>(b), n); }

// The codec's default table is the one the game writes when it finds no
// score file, and an entry reads back as it was stored.
TEST(ScoreCodec, DefaultTableAndEntriesRoundTrip) {
    ScratchDir dir;
    ASSERT_EQ(write_default_scores("score.scr"), 0);
    uint8_t table[SCORE_FILE_BYTES];
    score_default_table(table);
    EXPECT_EQ(read_file("score.scr"), as_string(table, sizeof table));
    EXPECT_EQ(score_table_check(table, nullptr), 1);

    uint8_t record[SCORE_RECORD];
    score_record_encode("Ana", 12345, record);
    ScoreRecord r{};
    score_record_decode(record, &r);
    EXPECT_STREQ(r.name, "Ana");
    EXPECT_STREQ(r.text, "  12345");
    EXPECT_EQ(r.value, 12345);
    score_record_encode(std::string(40, 'n').c_str(), 123456789, record);   // name cut, score kept to 7 digits
    score_record_decode(record, &r);
    EXPECT_EQ(std::strlen(r.name), size_t(SCORE_NAME_MAX));
    EXPECT_EQ(r.value, 9999999);

    std::memcpy(table + 4 * SCORE_RECORD, record, SCORE_RECORD);
    table[4 * SCORE_RECORD + 3] ^= 1;
    CodecFault f{};
    EXPECT_EQ(score_table_check(table, &f), 0);
    EXPECT_EQ(f.item, 4);
}

}  // namespace
