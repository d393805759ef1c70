// A level or sprite set that is not a regular file (a FIFO with no writer,
// a directory) is refused at once with the message of a missing one, never
// waited for; one with a gigabyte after its contents is read only as far
// as the game needs.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "play/fixture.h"
#include "scores/scores.h"
#include "shell/shell.h"

namespace {

struct NotAFile {
    const char* label;
    const char* file;
    bool fifo;             // a FIFO, else a directory
    const char* message;
    int status;
};

class LevelFiles : public fx::World {
protected:
    // Level 1, won by the player's first step, with a chaser of its own.
    void write_level_one() {
        fx::Level one;
        one.map = fx::open_map(20, 12, false);
        one.player_col = 6;
        one.player_row = 5;
        one.map[5][7] = '.';
        one.chasers.push_back(fx::Monster{"chaser2.c8", 12, 8, DIR_LEFT});
        fx::write_level(1, one);
        write_file("chaser2.c8", read_file("chaser.c8"));
    }
};

class NotARegularFile : public LevelFiles, public ::testing::WithParamInterface<NotAFile> {};

TEST_P(NotARegularFile, IsRefusedAtOnceAsAMissingOne) {
    write_level_one();
    const NotAFile& c = GetParam();
    ASSERT_EQ(unlink(c.file), 0);
    ASSERT_EQ(c.fifo ? mkfifo(c.file, 0644) : mkdir(c.file, 0755), 0);
    hl_set_max_ticks(400);
    RunResult r = run_catching([] { run_game(); });
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.output, c.message);
    struct stat st;
    ASSERT_EQ(lstat(c.file, &st), 0);
    EXPECT_TRUE(c.fifo ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode));
    rmdir(c.file);
}

INSTANTIATE_TEST_SUITE_P(
    Data, NotARegularFile,
    ::testing::Values(
        NotAFile{"LevelFifo", "nivel1.bin", true, "Error: Bad format in file nivel1.bin\n", 1},
        NotAFile{"LevelDirectory", "nivel1.bin", false, "Error: Bad format in file nivel1.bin\n", 1},
        NotAFile{"SpriteSetFifo", "chaser2.c8", true,
                 "Error al leer archivo chaser2.c8. Instale de nuevo el juego.\n", 255},
        NotAFile{"WallTileFifo", "wall.cim", true, "Error al leer archivo wall.cim. Instale de nuevo el juego.\n",
                 255}),
    [](const ::testing::TestParamInfo<NotAFile>& i) { return std::string(i.param.label); });

TEST_F(LevelFiles, AHugeLevelSpriteSetOrTileIsReadOnlyAsFarAsNeeded) {
    write_level_one();
    // A gigabyte after the contents, as a sparse file: nothing on the disk.
    ASSERT_EQ(truncate("nivel1.bin", 1L << 30), 0);
    ASSERT_EQ(truncate("chaser2.c8", 1L << 30), 0);
    ASSERT_EQ(truncate("wall.cim", 1L << 30), 0);
    static bool level_one_seen;
    level_one_seen = false;
    hl_at_tick(3, [](void*) { level_one_seen = maze != nullptr && file_number == 1; }, nullptr);
    hl_set_max_ticks(3);
    RunResult r = run_catching([] { run_game(); });
    EXPECT_TRUE(level_one_seen) << r.output;
    EXPECT_EQ(r.output, "");
}

}  // namespace
