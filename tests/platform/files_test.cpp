// DOS file calls on real files in a scratch directory: binary round trips,
// case-blind names, attributes, handles, and the injected faults the score
// file's safe save is tested with. Also the heap blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/stat.h>

#include "platform/dos.h"
#include "platform/headless/headless.h"
#include "support/harness.h"

namespace {

// Every test gets a fresh dir, because gtest builds a new fixture object for each one and destroys
// it after TearDown. hl_reset runs first and pc_faults_clear last, so a fault armed in one test
// cannot reach the next, even when an ASSERT leaves the body early.
class Files : public ::testing::Test {
protected:
    void SetUp() override { hl_reset(); }
    void TearDown() override { pc_faults_clear(); }
    ScratchDir dir;
};

// Returns what dos_write reported, which under a short-write fault can be less than the size asked
// for. A failed create or close gives -1 instead, so comparing with the exact length checks all
// three calls at once.
int write_all(const char* name, const std::string& bytes) {
    int h = dos_creat(name);
    if (h < 0) return -1;
    int n = dos_write(h, bytes.data(), static_cast<unsigned>(bytes.size()));
    if (dos_close(h) != 0) return -1;
    return n;
}

// A failed open gives a marker text, which keeps a missing file apart from an empty one. A read
// error ends the loop just as the end of the file does, and the bytes read so far are returned.
std::string read_all(const char* name) {
    int h = dos_open(name);
    if (h < 0) return "<missing>";
    std::string out;
    char buf[7];  // small on purpose: reads come in pieces
    int n;
    while ((n = dos_read(h, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    dos_close(h);
    return out;
}

// Gives 0 when stat fails, the same value as a file with no rights at all, so compare with a full
// mode where it matters that the file exists.
mode_t mode_of(const char* name) {
    struct stat st;
    return stat(name, &st) == 0 ? (st.st_mode & 0777) : 0;
}

TEST_F(Files, BinaryRoundTripWithoutTextTranslation) {
    // The length is given because the bytes include a NUL, where a plain C string would end. CR
    // LF, a lone LF and 0x1A, the DOS end-of-text mark, are what a text mode would change or stop
    // at.
    const std::string bytes("line\r\nnext\nend\x1a\0\xff", 17);
    ASSERT_EQ(write_all("data.bin", bytes), 17);
    EXPECT_EQ(read_file("data.bin"), bytes);
    // Through the seven-byte buffer the 17 bytes arrive as 7, 7 and 3, and then a 0 ends the loop.
    EXPECT_EQ(read_all("data.bin"), bytes);
    // Creating again truncates.
    ASSERT_EQ(write_all("data.bin", "ab"), 2);
    EXPECT_EQ(read_file("data.bin"), "ab");
    EXPECT_EQ(mode_of("data.bin"), 0644u);
}

TEST_F(Files, ReadingPastTheEndGivesWhatIsThereThenZero) {
    write_file("short.bin", "abc");
    int h = dos_open("short.bin");
    ASSERT_GE(h, 0);
    char buf[10];
    EXPECT_EQ(dos_read(h, buf, 10), 3);
    EXPECT_EQ(dos_read(h, buf, 10), 0);
    EXPECT_EQ(dos_write(h, "x", 1), -1) << "opened read-only";
    EXPECT_EQ(dos_close(h), 0);
}

TEST_F(Files, NamesAreFoundWhateverTheirCase) {
    write_file("SCORE.SCR", "scores");
    EXPECT_EQ(read_all("score.scr"), "scores");
    EXPECT_EQ(read_all("Score.Scr"), "scores");
    EXPECT_EQ(dos_setattr("score.scr", 0x01), 0);
    EXPECT_EQ(mode_of("SCORE.SCR") & 0222, 0u);
    // The read-only attribute has to go before the create below, which needs a writable file.
    EXPECT_EQ(dos_setattr("score.scr", 0x20), 0);
    // Creating by another case replaces the same file, as on DOS.
    ASSERT_EQ(write_all("score.scr", "new"), 3);
    EXPECT_EQ(read_file("SCORE.SCR"), "new");
    // read_file goes by the exact name, while read_all goes through dos_open and its case-blind
    // search. Only read_file can therefore show that no lower-case twin was made, on a file system
    // that tells case apart.
    EXPECT_EQ(read_file("score.scr"), "") << "no second file";
    // A rename over it by another case replaces it too.
    write_file("score.tmp", "fresh");
    EXPECT_EQ(dos_rename("score.tmp", "Score.scr"), 0);
    EXPECT_EQ(read_file("SCORE.SCR"), "fresh");
    EXPECT_EQ(dos_unlink("score.SCR"), 0);
    EXPECT_EQ(dos_open("score.scr"), -1);
}

TEST_F(Files, AnExactNameWinsAndPathsWithADirectoryAreTakenAsTheyAre) {
    write_file("Level.bin", "mixed");
    write_file("level.bin", "lower");
    EXPECT_EQ(read_all("level.bin"), "lower");
    EXPECT_EQ(read_all("Level.bin"), "mixed");
    // Neither file has this exact name, so the search decides: 'L' (0x4C) sorts before 'l' (0x6C),
    // and Level.bin comes first.
    EXPECT_EQ(read_all("LEVEL.BIN"), "mixed") << "first match in byte order";
    mkdir("sub", 0755);
    write_file("sub/DATA.BIN", "x");
    // The case-blind search covers bare names only; with a directory in the path the spelling must
    // match.
    EXPECT_EQ(dos_open("sub/data.bin"), -1);
    EXPECT_EQ(read_all("sub/DATA.BIN"), "x");
}

TEST_F(Files, FailuresAreMinusOne) {
    mkdir("adir", 0755);
    char buf[4];
    EXPECT_EQ(dos_open("missing.bin"), -1);
    EXPECT_EQ(dos_open(""), -1);
    EXPECT_EQ(dos_open("adir"), -1) << "a directory is not a file";
    EXPECT_EQ(dos_creat("adir"), -1);
    EXPECT_EQ(dos_creat("nodir/x.bin"), -1);
    EXPECT_EQ(dos_setattr("missing.bin", 0x20), -1);
    EXPECT_EQ(dos_unlink("missing.bin"), -1);
    EXPECT_EQ(dos_rename("missing.bin", "other.bin"), -1);
    // Handles that are not ours, or no longer open.
    EXPECT_EQ(dos_read(0, buf, 4), -1);
    EXPECT_EQ(dos_write(1, "x", 1), -1);
    EXPECT_EQ(dos_close(2), -1);
    int h = dos_creat("a.bin");
    ASSERT_GE(h, 0);
    EXPECT_EQ(dos_close(h), 0);
    EXPECT_EQ(dos_close(h), -1);
    EXPECT_EQ(dos_read(h, buf, 4), -1);
    EXPECT_EQ(dos_flush(h), -1);
}

TEST_F(Files, ReadOnlyAttributeRemovesWriteRightsAndArchiveRestoresThem) {
    write_file("f.bin", "x");
    // Sets the starting mode outright, so that the umask has no say in it.
    chmod("f.bin", 0644);
    EXPECT_EQ(dos_setattr("f.bin", 0x01), 0);
    EXPECT_EQ(mode_of("f.bin"), 0444u);
    // 0x21 is archive (0x20) and read-only (0x01) together, and the read-only bit decides.
    EXPECT_EQ(dos_setattr("f.bin", 0x21), 0);
    EXPECT_EQ(mode_of("f.bin"), 0444u);
    EXPECT_EQ(dos_setattr("f.bin", 0x20), 0);
    EXPECT_EQ(mode_of("f.bin"), 0644u);
}

// The safe-save order: write the new file, flush, close, then rename. The old score.scr keeps its
// name and content until the rename, so a failure in an earlier step leaves it whole.
TEST_F(Files, FlushAndRenameReplaceAFileWhole) {
    write_file("score.scr", "old");
    int h = dos_creat("score.new");
    ASSERT_GE(h, 0);
    ASSERT_EQ(dos_write(h, "newer", 5), 5);
    EXPECT_EQ(dos_flush(h), 0);
    EXPECT_EQ(dos_close(h), 0);
    EXPECT_EQ(dos_rename("score.new", "score.scr"), 0);
    EXPECT_EQ(read_file("score.scr"), "newer");
    EXPECT_EQ(dos_open("score.new"), -1);
}

TEST_F(Files, AShortWriteStopsAtTheLimitLikeAFullDisk) {
    // The six bytes are counted across calls: 4 fit, then 2 of the next 4, then none. A full disk
    // shows as a short count and not as -1, so a caller must compare the result with the length it
    // asked for.
    pc_fault_short_write_after(6);
    int h = dos_creat("out.bin");
    ASSERT_GE(h, 0);
    EXPECT_EQ(dos_write(h, "abcd", 4), 4);
    EXPECT_EQ(dos_write(h, "efgh", 4), 2);
    EXPECT_EQ(dos_write(h, "ijkl", 4), 0);
    // The close succeeds although six bytes are missing, so it gives no hint of the loss.
    EXPECT_EQ(dos_close(h), 0);
    EXPECT_EQ(read_file("out.bin"), "abcdef");
    pc_faults_clear();
    EXPECT_EQ(write_all("out.bin", "whole"), 5);
}

TEST_F(Files, InjectedFailuresOfRenameCloseCreatAndFlush) {
    write_file("a.bin", "A");
    write_file("b.bin", "B");
    pc_fault_rename_fails(1);
    EXPECT_EQ(dos_rename("a.bin", "b.bin"), -1);
    EXPECT_EQ(read_file("a.bin"), "A");
    EXPECT_EQ(read_file("b.bin"), "B") << "a failed rename changes nothing";

    pc_fault_flush_fails(1);
    int h = dos_creat("c.bin");
    ASSERT_GE(h, 0);
    // The write reports success and the error appears only at the flush, which is why a save has
    // to check each step.
    EXPECT_EQ(dos_write(h, "C", 1), 1);
    EXPECT_EQ(dos_flush(h), -1);
    pc_fault_close_fails(1);
    EXPECT_EQ(dos_close(h), -1);
    // A failed close still releases the handle, so a caller must not try it again.
    EXPECT_EQ(dos_close(h), -1) << "the handle is gone all the same";
    EXPECT_EQ(read_file("c.bin"), "C");

    pc_fault_creat_fails(1);
    EXPECT_EQ(dos_creat("d.bin"), -1);
    // A failed create leaves no empty file behind.
    EXPECT_EQ(dos_open("d.bin"), -1);

    pc_faults_clear();
    EXPECT_EQ(dos_rename("a.bin", "b.bin"), 0);
    EXPECT_EQ(write_all("d.bin", "D"), 1);
}

TEST(Memory, BlockSizes) {
    struct Case { long size; bool ok; };
    // Sizes from 1 to 65535 are accepted. The last one, 2^40, has 32 zero low bits, so it would
    // pass for 0 if it were narrowed before the range check; it needs a 64-bit long.
    const Case cases[] = {{-1, false}, {0, false}, {1, true}, {32767, true}, {65535, true},
                          {65536, false}, {1L << 40, false}};
    for (const Case& c : cases) {
        void* p = dos_alloc(c.size);
        EXPECT_EQ(p != nullptr, c.ok) << c.size;
        if (p) {
            // Zeroed, so that a run does not depend on old heap contents.
            const unsigned char* b = static_cast<const unsigned char*>(p);
            EXPECT_EQ(b[0], 0) << c.size;
            EXPECT_EQ(b[c.size - 1], 0) << c.size;
            // Filling the whole block touches every byte asked for, and leaves dirt behind that
            // the zero checks would notice if a later block reused the memory.
            std::memset(p, 0xAB, static_cast<size_t>(c.size));
        }
        // Also reached with a null pointer for the refused sizes, so dos_free has to accept null.
        dos_free(p);
    }
}

TEST(Memory, AllocationsFailAfterTheInjectedCount) {
    // These tests do not use the Files fixture, so the reset is done by hand.
    hl_reset();
    pc_fault_alloc_fails_after(2);
    void* a = dos_alloc(10);
    void* b = dos_alloc(10);
    void* c = dos_alloc(10);
    void* d = dos_alloc(10);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(d, nullptr) << "and they go on failing";
    pc_faults_clear();
    void* e = dos_alloc(10);
    EXPECT_NE(e, nullptr);
    dos_free(a);
    dos_free(b);
    dos_free(e);
    // With a count of 0 the very first allocation fails.
    pc_fault_alloc_fails_after(0);
    EXPECT_EQ(dos_alloc(1), nullptr);
    // hl_reset clears the fault by itself, which also leaves nothing armed for the tests that
    // follow.
    hl_reset();
    void* f = dos_alloc(1);
    EXPECT_NE(f, nullptr) << "a fresh program has no faults";
    dos_free(f);
}

}  // namespace
