// Where the file layer finds the game's files: a bare name is read from the
// per-user directory when it is there, else from the installed data; every
// write lands in the per-user directory; unset directories are the working
// directory, as they always were.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "platform/dos.h"
#include "platform/options.h"
#include "platform/pc_core.h"
#include "support/harness.h"

namespace {

struct DataDirs : ::testing::Test {
    ScratchDir dir;
    std::string data, user;
    void SetUp() override {
        pc_files_reset();
        pc_options_reset();
        data = dir.path + "/data";
        user = dir.path + "/user";
        mkdir(data.c_str(), 0755);
        mkdir(user.c_str(), 0755);
        pc_options.data_dir = data.c_str();
        pc_options.user_dir = user.c_str();
    }
    void TearDown() override {
        pc_options_reset();
        pc_files_reset();
    }
};

std::string read_via_dos(const char* name) {
    int h = dos_open(name);
    if (h < 0) return "(cannot open)";
    char buf[64];
    int n = dos_read(h, buf, sizeof buf);
    dos_close(h);
    return n < 0 ? "(read error)" : std::string(buf, size_t(n));
}

TEST_F(DataDirs, ReadsThePlayersOwnFileFirstThenTheInstalledOne) {
    // name asked | file in data/ | file in user/ | what is read
    struct Row {
        const char* ask;
        const char* in_data;
        const char* in_user;
        const char* want;
    };
    const Row rows[] = {
        {"nivel1.bin", "nivel1.bin", nullptr, "installed"},
        {"nivel2.bin", "nivel2.bin", "nivel2.bin", "players"},
        {"NIVEL3.BIN", "nivel3.bin", nullptr, "installed"},   // case-blind in the data too
        {"wall1.cim", "wall1.cim", "WALL1.CIM", "players"},     // and in the player's directory
        {"missing.cim", nullptr, nullptr, "(cannot open)"},
        {"user/only.c8", nullptr, "only.c8", "players"},        // a path is taken as it is
        {"data/nivel1.bin", nullptr, nullptr, "installed"},     // from the working directory
    };
    for (const Row& row : rows) {
        if (row.in_data) write_file("data/" + std::string(row.in_data), "installed");
        if (row.in_user) write_file("user/" + std::string(row.in_user), "players");
    }
    for (const Row& row : rows) EXPECT_EQ(read_via_dos(row.ask), row.want) << row.ask;
}

TEST_F(DataDirs, WritesOnlyIntoThePlayersDirectory) {
    write_file("data/score.scr", "installed scores");  // shipped by mistake
    EXPECT_EQ(read_via_dos("score.scr"), "installed scores");

    int h = dos_creat("score.tmp");
    ASSERT_GE(h, 0);
    ASSERT_EQ(dos_write(h, "mine", 4), 4);
    ASSERT_EQ(dos_close(h), 0);
    EXPECT_EQ(dos_setattr("score.scr", 0x20), -1) << "the installed file is not the player's to change";
    ASSERT_EQ(dos_rename("score.tmp", "score.scr"), 0);
    EXPECT_EQ(read_file("user/score.scr"), "mine");
    EXPECT_EQ(read_file("data/score.scr"), "installed scores");
    EXPECT_EQ(read_via_dos("score.scr"), "mine");

    ASSERT_EQ(dos_unlink("score.scr"), 0);
    EXPECT_EQ(read_file("data/score.scr"), "installed scores") << "unlink never reaches the installed data";
    EXPECT_EQ(dos_unlink("score.scr"), -1);
    struct stat st;
    EXPECT_NE(stat("score.tmp", &st), 0) << "nothing lands in the working directory";
}

TEST_F(DataDirs, UnsetDirectoriesMeanTheWorkingDirectory) {
    pc_options_reset();
    write_file("Nivel1.BIN", "here");
    EXPECT_EQ(read_via_dos("nivel1.bin"), "here");
    int h = dos_creat("score.scr");
    ASSERT_GE(h, 0);
    dos_close(h);
    struct stat st;
    EXPECT_EQ(stat("score.scr", &st), 0);

    // Only an installed directory: reads fall back to it, writes stay here.
    pc_options.data_dir = data.c_str();
    write_file("data/wall2.cim", "installed");
    EXPECT_EQ(read_via_dos("wall2.cim"), "installed");
    h = dos_creat("wall2.cim");
    ASSERT_GE(h, 0);
    dos_close(h);
    EXPECT_EQ(stat("wall2.cim", &st), 0);
    EXPECT_EQ(read_via_dos("wall2.cim"), "");  // the empty file made here now comes first
}

}  // namespace
