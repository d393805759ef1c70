// The score file: check values, scrambling, the default table, ranking and
// insertion, the round trip through the file, and the safe save.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "scores/scores.h"
#include "support/harness.h"

namespace {

// The record as the player would read it: bytes 0-36 unscrambled.
std::string plain_record(const uint8_t* record) {
    uint8_t work[37];
    unscramble_text(37, record, work);
    return std::string(reinterpret_cast<const char*>(work), 37);
}

std::string name_of(int16_t i) {
    char name[30], text[8];
    get_score_entry(i, name, text);
    return name;
}

std::string score_text_of(int16_t i) {
    char name[30], text[8];
    get_score_entry(i, name, text);
    return text;
}

// Each test runs in its own directory with a freshly allocated table.
class ScoreFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(alloc_scores(), 1); }
    void TearDown() override { free_scores(); }
    ScratchDir dir;

    // Loads the default table into memory through the file.
    void load_defaults() { ASSERT_EQ(load_scores("score.scr"), 0); }
};

}  // namespace

// ---- Check value ----

TEST(ScoreCheck, MatchesPolynomialRemainder) {
    // The check value is the message, read as a polynomial over GF(2) with
    // the first byte's top bit highest, modulo the divisor. Expected values
    // from an independent long division.
    struct Case { std::vector<uint8_t> bytes; uint16_t check; };
    const Case cases[] = {
        {{0x12, 0x34}, 0x1234},
        {{0x80, 0x00}, 0x0BB7},
        {{0x00, 0x01, 0x00}, 0x0100},
        {{0x01, 0x00, 0x00}, 0x176E},
        {{'Z', 'u', 'm', ' ', '-', ' ', 'P', 'e', 'k'}, 0x7F28},
        {std::vector<uint8_t>(39, 0xFF), 0x0220},
    };
    for (const Case& c : cases)
        EXPECT_EQ(checksum16(c.bytes.data(), int16_t(c.bytes.size()), 0x8BB7), c.check)
            << c.bytes.size() << " bytes";
}

TEST(ScoreCheck, SealedRecordVerifiesAndEveryByteChangeIsCaught) {
    uint8_t record[39];
    for (int i = 0; i < 39; ++i) record[i] = static_cast<uint8_t>(i * 37 + 5);
    for (int trial = 0; trial < 4; ++trial) {
        record[0] = static_cast<uint8_t>(0x40 * trial + 0x3F);   // top bits of the first word vary
        seal_record(record, 39, SCORE_CHECK_DIVISOR);
        ASSERT_EQ(checksum16(record, 39, SCORE_CHECK_DIVISOR), 0) << "trial " << trial;
        for (int pos = 0; pos < 39; ++pos) {
            for (uint8_t flip : {0x01, 0x80, 0xFF}) {
                uint8_t damaged[39];
                std::memcpy(damaged, record, 39);
                damaged[pos] ^= flip;
                EXPECT_NE(checksum16(damaged, 39, SCORE_CHECK_DIVISOR), 0)
                    << "byte " << pos << " xor " << int(flip);
            }
        }
    }
}

TEST(ScoreCheck, AnotherDivisorFailsTheCheck) {
    uint8_t record[39] = {'A', 'B', 'C'};
    seal_record(record, 39, 0x8005);
    EXPECT_NE(checksum16(record, 39, SCORE_CHECK_DIVISOR), 0);
}

// ---- Scrambling and text helpers ----

TEST(ScoreScramble, PrintableBytesRoundTripOthersPassUnchanged) {
    std::vector<uint8_t> all(256), scrambled(256), back(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
    scramble_text(256, all.data(), scrambled.data());
    for (int i = 0; i < 256; ++i) {
        if (i >= 0x20 && i <= 0x7F) {
            EXPECT_EQ(scrambled[i], i - 0x11) << i;   // the stored files depend on this offset
            EXPECT_GE(scrambled[i], 0x01);
        } else {
            EXPECT_EQ(scrambled[i], i) << i;
        }
    }
    unscramble_text(256, scrambled.data(), back.data());
    for (int i = 0x20; i <= 0x7F; ++i) EXPECT_EQ(back[i], i);
    EXPECT_EQ(back[0], 0);   // the NUL after a name stays NUL
    for (int i = 0x80; i < 256; ++i) EXPECT_EQ(back[i], i);

    // In place.
    uint8_t text[] = "Zum - Pek 123";
    scramble_text(13, text, text);
    EXPECT_NE(std::memcmp(text, "Zum - Pek 123", 13), 0);
    unscramble_text(13, text, text);
    EXPECT_EQ(std::memcmp(text, "Zum - Pek 123", 13), 0);
}

TEST(ScoreText, PrependChar) {
    char text[8] = "50";
    prepend_char(text, ' ');
    EXPECT_STREQ(text, " 50");
    char empty[2] = "";
    prepend_char(empty, 'x');
    EXPECT_STREQ(empty, "x");
}

// ---- The default table ----

TEST_F(ScoreFile, MissingFileIsCreatedWithTheDefaultTable) {
    ASSERT_FALSE(std::filesystem::exists("score.scr"));
    ASSERT_EQ(load_scores("score.scr"), 0);
    std::string file = read_file("score.scr");
    ASSERT_EQ(file.size(), 390u);
    for (int16_t i = 0; i < 10; ++i) {
        EXPECT_EQ(name_of(i), "Super ZUMPEK");
        EXPECT_EQ(score_text_of(i), std::string("   ") + char('9' - i) + "000");
        EXPECT_EQ(get_score_value(i), 9000 - 1000 * i);
        // The file holds exactly what is in memory.
        EXPECT_EQ(std::memcmp(file.data() + 39 * i, scores[i], 39), 0);
    }
    EXPECT_EQ(top_score(), 9000);
    // Layout of a stored record: name, NUL, spaces to byte 29, score text.
    std::string plain = plain_record(scores[0]);
    EXPECT_EQ(plain, std::string("Super ZUMPEK") + '\0' + std::string(17, ' ') + "   9000");
    EXPECT_EQ(file[12], '\0');   // the NUL is not scrambled
    EXPECT_FALSE(std::filesystem::exists("score.scr.tmp"));
}

// Records as they lie in the file, byte for byte, worked out by hand from
// the record layout, the scramble offset 0x11 and the divisor 0x8BB7.
TEST_F(ScoreFile, StoredRecordsMatchKnownBytes) {
    const uint8_t default_top[39] = {
        0x42, 0x64, 0x5F, 0x54, 0x61, 0x0F, 0x49, 0x44, 0x3C, 0x3F, 0x34, 0x3A, 0x00,   // "Super ZUMPEK", NUL
        0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F,   // spaces to byte 29
        0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x28, 0x1F, 0x1F, 0x1F,               // "   9000"
        0x4B, 0x48};                                                                    // check value
    const uint8_t bob_50[39] = {
        0x31, 0x5E, 0x51, 0x00, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F,   // "Bob", NUL, spaces
        0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F,
        0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x24, 0x1F,               // "     50"
        0x38, 0xBA};
    load_defaults();
    std::string file = read_file("score.scr");
    EXPECT_EQ(std::memcmp(file.data(), default_top, 39), 0);
    insert_score("Bob", 50, 0);
    EXPECT_EQ(std::memcmp(scores[0], bob_50, 39), 0);
    ASSERT_EQ(save_scores("score.scr"), 0);
    file = read_file("score.scr");
    EXPECT_EQ(std::memcmp(file.data(), bob_50, 39), 0);
    EXPECT_EQ(std::memcmp(file.data() + 39, default_top, 39), 0);
}

TEST_F(ScoreFile, WriteDefaultsLeavesTheTableInMemoryAlone) {
    insert_score("Kept", 12345, 0);
    std::vector<uint8_t> before(scores[0], scores[0] + 39);
    ASSERT_EQ(write_default_scores("other.scr"), 0);
    EXPECT_EQ(std::vector<uint8_t>(scores[0], scores[0] + 39), before);
    EXPECT_EQ(read_file("other.scr").size(), 390u);
}

// ---- Loading ----

TEST_F(ScoreFile, OneDamagedByteReplacesTheWholeFile) {
    load_defaults();
    insert_score("Alice", 20000, 0);
    insert_score("Bob", 15000, 1);
    ASSERT_EQ(save_scores("score.scr"), 0);
    std::string file = read_file("score.scr");
    file[39 * 5 + 31] ^= 0x04;   // a score digit of record 5
    write_file("score.scr", file);

    ASSERT_EQ(load_scores("score.scr"), 0);
    EXPECT_EQ(name_of(0), "Super ZUMPEK");   // the intact records went too
    EXPECT_EQ(top_score(), 9000);
    EXPECT_EQ(read_file("score.scr").size(), 390u);
}

TEST_F(ScoreFile, ShortFileIsAnErrorAndIsLeftAsItWas) {
    load_defaults();
    std::string file = read_file("score.scr");
    for (size_t size : {size_t(0), size_t(38), size_t(389)}) {
        std::string shortened = file.substr(0, size);
        write_file("score.scr", shortened);
        EXPECT_EQ(load_scores("score.scr"), 2) << size;
        EXPECT_EQ(read_file("score.scr"), shortened) << size;
    }
}

// A close that fails while the file is read is reported as 3 whatever was
// read, and a damaged file is then left as it was rather than replaced.
TEST_F(ScoreFile, FailedCloseWhileLoadingIsThree) {
    load_defaults();
    const std::string intact = read_file("score.scr");
    std::string damaged = intact;
    damaged[45] = static_cast<char>(damaged[45] ^ 0x04);
    const std::string files[] = {intact, intact.substr(0, 100), damaged};
    for (const std::string& file : files) {
        write_file("score.scr", file);
        pc_fault_close_fails(1);
        int16_t result = load_scores("score.scr");
        pc_faults_clear();
        EXPECT_EQ(result, 3) << file.size();
        EXPECT_EQ(read_file("score.scr"), file) << file.size();
    }
}

TEST_F(ScoreFile, LongerFileUsesTheFirstTenRecordsAndTheNextSaveTrims) {
    load_defaults();
    insert_score("Carol", 777, 9);
    ASSERT_EQ(save_scores("score.scr"), 0);
    write_file("score.scr", read_file("score.scr") + "trailing bytes");
    free_scores();
    ASSERT_EQ(alloc_scores(), 1);
    ASSERT_EQ(load_scores("score.scr"), 0);
    EXPECT_EQ(name_of(9), "Carol");
    EXPECT_EQ(get_score_value(9), 777);
    ASSERT_EQ(save_scores("score.scr"), 0);
    EXPECT_EQ(read_file("score.scr").size(), 390u);
}

// What stands under the table's name but cannot be read as a file (a FIFO
// with no writer, a directory, a file the system will not give) is an
// error as a short file is, at once, and is left as it was: it is never
// taken for a missing table and written over.
TEST_F(ScoreFile, WhatCannotBeReadIsAnErrorAndIsLeftAlone) {
    struct Case { const char* what; void (*make)(); int fault; };
    const Case cases[] = {
        {"a FIFO", [] { ASSERT_EQ(mkfifo("score.scr", 0644), 0); }, 0},
        {"a directory", [] { ASSERT_EQ(mkdir("score.scr", 0755), 0); }, 0},
        {"an I/O error", [] { write_file("score.scr", "whatever the disk holds"); }, EIO},
        {"no permission", [] { write_file("score.scr", "whatever the disk holds"); }, EACCES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all("score.scr");
        c.make();
        struct stat before;
        ASSERT_EQ(lstat("score.scr", &before), 0);
        pc_fault_open_fails(c.fault);
        EXPECT_EQ(load_scores("score.scr"), 2);
        pc_faults_clear();
        struct stat after;
        ASSERT_EQ(lstat("score.scr", &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
    }
    std::filesystem::remove_all("score.scr");
}

// A table followed by a gigabyte (a sparse file, nothing on the disk) is
// read as far as its ten records and no further.
TEST_F(ScoreFile, AHugeFileIsReadOnlyAsFarAsTheTable) {
    load_defaults();
    insert_score("Carol", 777, 0);
    ASSERT_EQ(save_scores("score.scr"), 0);
    ASSERT_EQ(truncate("score.scr", 1L << 30), 0);
    free_scores();
    ASSERT_EQ(alloc_scores(), 1);
    ASSERT_EQ(load_scores("score.scr"), 0);
    EXPECT_EQ(name_of(0), "Carol");
}

// ---- Ranking and insertion ----

TEST_F(ScoreFile, QualifyingAndRankAgainstTheDefaultTable) {
    load_defaults();   // 9000, 8000, ..., 1000, 0
    struct Case { int32_t value; int16_t qualifies; int16_t rank; };
    const Case cases[] = {
        {-1, 0, 10}, {0, 0, 10},       // equal to the tenth does not qualify
        {1, 1, 9}, {999, 1, 9},
        {1000, 1, 9},                   // an equal score goes below the equal entry
        {1001, 1, 8}, {9000, 1, 1}, {9001, 1, 0}, {5000000, 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(score_qualifies(c.value), c.qualifies) << c.value;
        EXPECT_EQ(score_rank(c.value), c.rank) << c.value;
    }
}

TEST_F(ScoreFile, InsertAtTheTopMovesEveryEntryDown) {
    load_defaults();
    std::vector<std::vector<uint8_t>> before;
    for (int i = 0; i < 10; ++i) before.emplace_back(scores[i], scores[i] + 39);
    insert_score("Dora", 10000, 0);
    EXPECT_EQ(name_of(0), "Dora");
    EXPECT_EQ(get_score_value(0), 10000);
    for (int i = 1; i < 10; ++i)
        EXPECT_EQ(std::vector<uint8_t>(scores[i], scores[i] + 39), before[i - 1]) << i;
    EXPECT_EQ(get_score_value(9), 1000);   // the old 0 dropped out
    EXPECT_EQ(checksum16(scores[0], 39, SCORE_CHECK_DIVISOR), 0);
}

TEST_F(ScoreFile, SubmitPlacesAndSavesOnlyWhatQualifies) {
    load_defaults();
    std::string old_file = read_file("score.scr");
    EXPECT_EQ(submit_score("Nobody", 0, "score.scr"), 0);
    EXPECT_EQ(read_file("score.scr"), old_file);
    EXPECT_EQ(name_of(9), "Super ZUMPEK");

    EXPECT_EQ(submit_score("Eve", 1, "score.scr"), 0);
    EXPECT_EQ(name_of(9), "Eve");
    EXPECT_EQ(submit_score("Finn", 8000, "score.scr"), 0);
    EXPECT_EQ(name_of(2), "Finn");   // after the equal 8000
    EXPECT_EQ(get_score_value(1), 8000);
    EXPECT_EQ(name_of(1), "Super ZUMPEK");

    free_scores();
    ASSERT_EQ(alloc_scores(), 1);
    ASSERT_EQ(load_scores("score.scr"), 0);
    EXPECT_EQ(name_of(2), "Finn");
    EXPECT_EQ(name_of(9), "Super ZUMPEK");   // Eve was pushed out again by Finn
    EXPECT_EQ(get_score_value(9), 1000);
}

TEST_F(ScoreFile, NamesAndScoresRoundTripThroughTheFile) {
    load_defaults();
    const std::string name28 = "Abcdefghijklmnopqrstuvwxyz!~";
    const std::string name29 = "The quick brown fox jumps ove";
    ASSERT_EQ(name28.size(), 28u);
    ASSERT_EQ(name29.size(), 29u);
    insert_score(name28.c_str(), 1234567, 0);
    insert_score(name29.c_str(), 9999, 1);
    insert_score(" spaced  name ", 50, 2);
    insert_score("", 42, 3);
    ASSERT_EQ(save_scores("score.scr"), 0);
    free_scores();
    ASSERT_EQ(alloc_scores(), 1);
    ASSERT_EQ(load_scores("score.scr"), 0);

    EXPECT_EQ(name_of(0), name28);
    EXPECT_EQ(score_text_of(0), "1234567");
    EXPECT_EQ(get_score_value(0), 1234567);
    EXPECT_EQ(name_of(1), name29);
    EXPECT_EQ(plain_record(scores[1])[29], '\0');   // its NUL fills the last name byte
    EXPECT_EQ(name_of(2), " spaced  name ");
    EXPECT_EQ(score_text_of(2), "     50");
    EXPECT_EQ(get_score_value(2), 50);
    EXPECT_EQ(name_of(3), "");
    EXPECT_EQ(get_score_value(3), 42);
}

TEST_F(ScoreFile, ScoresBeyondSevenDigitsAreCappedAndNegativesStoredAsZero) {
    load_defaults();
    struct Case { int32_t value; const char* text; int32_t stored; };
    const Case cases[] = {
        {9999999, "9999999", 9999999},
        {10000000, "9999999", 9999999},
        {2147483647, "9999999", 9999999},
        {-5, "      0", 0},
        {-2147483647 - 1, "      0", 0},
        {0, "      0", 0},
    };
    for (const Case& c : cases) {
        insert_score("Cap", c.value, 4);
        EXPECT_EQ(score_text_of(4), c.text) << c.value;
        EXPECT_EQ(get_score_value(4), c.stored) << c.value;
        EXPECT_EQ(checksum16(scores[4], 39, SCORE_CHECK_DIVISOR), 0);
        // The name field is untouched by a long score.
        EXPECT_EQ(name_of(4), "Cap");
    }
}

TEST_F(ScoreFile, EntryOutsideTheTableIsLeftAlone) {
    load_defaults();
    char name[30] = "unchanged", text[8] = "same";
    get_score_entry(10, name, text);
    get_score_entry(-1, name, text);
    EXPECT_STREQ(name, "unchanged");
    EXPECT_STREQ(text, "same");
}

TEST_F(ScoreFile, DeleteFileReportsTheDelete) {
    write_file("gone.scr", "x");
    EXPECT_EQ(delete_file("gone.scr"), 1);
    EXPECT_FALSE(std::filesystem::exists("gone.scr"));
    EXPECT_EQ(delete_file("gone.scr"), 0);
}

TEST_F(ScoreFile, SaveReplacesAFileThatWasReadOnly) {
    load_defaults();
    std::filesystem::permissions("score.scr", std::filesystem::perms::owner_read |
                                                  std::filesystem::perms::group_read);
    insert_score("Gina", 30000, 0);
    ASSERT_EQ(save_scores("score.scr"), 0);
    ASSERT_EQ(load_scores("score.scr"), 0);
    EXPECT_EQ(name_of(0), "Gina");
}

TEST_F(ScoreFile, ASaveKeepsTheFilesMode) {
    load_defaults();
    for (mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0444)}) {
        ASSERT_EQ(chmod("score.scr", mode), 0);
        insert_score("Gina", 30000 + int32_t(mode), 0);
        ASSERT_EQ(save_scores("score.scr"), 0);
        struct stat st;
        ASSERT_EQ(stat("score.scr", &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
        EXPECT_EQ(get_score_value(0), 30000 + int32_t(mode));
    }
}

// A score.scr that is a link to a table elsewhere (shared between two
// players' directories, say) is written through: the table it points to is
// replaced, beside itself, and the link stays. A link that leads nowhere
// or to something other than a file is no place to write: the save fails
// and nothing is made.
TEST_F(ScoreFile, ALinkedTableIsWrittenThroughAndTheLinkStays) {
    ASSERT_EQ(mkdir("shared", 0755), 0);
    ASSERT_EQ(load_scores("shared/table.scr"), 0);
    ASSERT_EQ(chmod("shared/table.scr", 0640), 0);
    ASSERT_EQ(symlink("shared/table.scr", "score.scr"), 0);
    ASSERT_EQ(load_scores("score.scr"), 0);
    EXPECT_EQ(submit_score("Ines", 20000, "score.scr"), 0);
    struct stat st;
    ASSERT_EQ(lstat("score.scr", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat("shared/table.scr", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    std::vector<std::string> here, there;
    for (const auto& e : std::filesystem::directory_iterator(".")) here.push_back(e.path().filename().string());
    for (const auto& e : std::filesystem::directory_iterator("shared"))
        there.push_back(e.path().filename().string());
    std::sort(here.begin(), here.end());
    EXPECT_EQ(here, (std::vector<std::string>{"score.scr", "shared"}));
    EXPECT_EQ(there, (std::vector<std::string>{"table.scr"}));
    ASSERT_EQ(load_scores("shared/table.scr"), 0);
    EXPECT_EQ(name_of(0), "Ines");

    for (const char* where : {"nowhere.scr", "fifo"}) {
        SCOPED_TRACE(where);
        ASSERT_EQ(unlink("score.scr"), 0);
        const bool fifo = std::string(where) == "fifo";
        if (fifo) {
            ASSERT_EQ(mkfifo("fifo", 0644), 0);
        }
        ASSERT_EQ(symlink(where, "score.scr"), 0);
        insert_score("Jo", 25000, 0);
        EXPECT_NE(save_scores("score.scr"), 0);
        EXPECT_EQ(lstat(where, &st) == 0, fifo);
        if (fifo) {
            EXPECT_TRUE(S_ISFIFO(st.st_mode));
        }
    }
}

// ---- The safe save: a failed save leaves the old file as it was ----

struct SaveFault {
    const char* what;
    void (*inject)();
    int16_t result;
};
inline void PrintTo(const SaveFault& c, std::ostream* os) { *os << c.what; }


class ScoreSaveFault : public ScoreFile, public ::testing::WithParamInterface<SaveFault> {
protected:
    void TearDown() override {
        pc_faults_clear();
        ScoreFile::TearDown();
    }
};

TEST_P(ScoreSaveFault, OldFileStaysIntactAndLoadable) {
    load_defaults();
    insert_score("Old", 50000, 0);
    ASSERT_EQ(save_scores("score.scr"), 0);
    const std::string old_file = read_file("score.scr");

    insert_score("New", 60000, 0);
    GetParam().inject();
    EXPECT_EQ(save_scores("score.scr"), GetParam().result);
    pc_faults_clear();

    // The new entry stays in memory; the file keeps the old table.
    EXPECT_EQ(name_of(0), "New");
    EXPECT_EQ(read_file("score.scr"), old_file);
    for (const auto& e : std::filesystem::directory_iterator("."))
        EXPECT_EQ(e.path().filename(), "score.scr") << "left behind";
    free_scores();
    ASSERT_EQ(alloc_scores(), 1);
    ASSERT_EQ(load_scores("score.scr"), 0);
    EXPECT_EQ(name_of(0), "Old");
    EXPECT_EQ(get_score_value(0), 50000);
}

INSTANTIATE_TEST_SUITE_P(Faults, ScoreSaveFault, ::testing::Values(
    SaveFault{"cannot_create", [] { pc_fault_creat_fails(1); }, 1},
    SaveFault{"nothing_written", [] { pc_fault_short_write_after(0); }, 2},
    SaveFault{"short_first_record", [] { pc_fault_short_write_after(20); }, 2},
    SaveFault{"short_last_record", [] { pc_fault_short_write_after(389); }, 2},
    SaveFault{"short_write_and_close_fails", [] { pc_fault_short_write_after(100); pc_fault_close_fails(1); }, 3},
    SaveFault{"flush_fails", [] { pc_fault_flush_fails(1); }, 3},
    SaveFault{"close_fails", [] { pc_fault_close_fails(1); }, 3},
    SaveFault{"rename_fails", [] { pc_fault_rename_fails(1); }, 1}),
    [](const ::testing::TestParamInfo<SaveFault>& i) { return std::string(i.param.what); });

TEST_F(ScoreFile, DamagedFileIsKeptWhenTheDefaultsCannotBeWritten) {
    load_defaults();
    std::string file = read_file("score.scr");
    file[39 * 2] ^= 0x01;
    write_file("score.scr", file);
    pc_fault_short_write_after(200);
    EXPECT_EQ(load_scores("score.scr"), 2);
    pc_faults_clear();
    EXPECT_EQ(read_file("score.scr"), file);
    EXPECT_FALSE(std::filesystem::exists("score.scr.tmp"));
}

TEST_F(ScoreFile, MissingFileThatCannotBeCreated) {
    pc_fault_creat_fails(1);
    EXPECT_EQ(load_scores("score.scr"), 1);
    pc_faults_clear();
    EXPECT_FALSE(std::filesystem::exists("score.scr"));
}

TEST_F(ScoreFile, StaleTemporaryFileDoesNotGetInTheWay) {
    load_defaults();
    write_file("score.scr.tmp", "left over from a crash");
    insert_score("Hana", 70000, 0);
    ASSERT_EQ(save_scores("score.scr"), 0);
    // Not this save's own file: it may be another game's save in progress.
    EXPECT_EQ(read_file("score.scr.tmp"), "left over from a crash");
    ASSERT_EQ(load_scores("score.scr"), 0);
    EXPECT_EQ(name_of(0), "Hana");
}

TEST(ScoreAlloc, FailedAllocationReportsZero) {
    for (int n = 0; n <= 10; ++n) {
        pc_fault_alloc_fails_after(n);
        EXPECT_EQ(alloc_scores(), 0) << n;
        pc_faults_clear();
        free_scores();   // what was allocated stays allocated; free it here
    }
    pc_fault_alloc_fails_after(11);
    EXPECT_EQ(alloc_scores(), 1);
    pc_faults_clear();
    free_scores();
}
