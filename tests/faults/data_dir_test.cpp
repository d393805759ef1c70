// The data directory going wrong under the running game: a directory that
// cannot be written at start-up, and a file of the next level that has
// vanished by the time the level is loaded.
#include <gtest/gtest.h>

#include <memory>

#include "faults/fault_env.h"
#include "play/fixture.h"
#include "scores/scores.h"
#include "shell/shell.h"

namespace {

// ---- Start-up in a read-only data directory ----

enum class ScoreFile { Intact, Missing, Damaged };

struct ReadOnlyCase {
    const char* label;
    ScoreFile file;
    bool starts;
};

class ReadOnlyStart : public ::testing::TestWithParam<ReadOnlyCase> {
protected:
    ScratchDir dir;
    std::unique_ptr<faults::Tmpfs> fs;

    // The data files (and the score file as the case wants it) on a tmpfs
    // that is then made read-only. Without the right to mount, a directory
    // without write permission does the same for a user other than root.
    void SetUp() override {
        fs = std::make_unique<faults::Tmpfs>(dir.path + "/data", 1 << 20);
        if (!fs->mounted() && geteuid() == 0) GTEST_SKIP() << "cannot mount a tmpfs: " << fs->why();
        ASSERT_EQ(chdir((dir.path + "/data").c_str()), 0);
        fresh_graphics();
        fx::write_data_files();
        ASSERT_EQ(alloc_scores(), 1);
        ASSERT_EQ(load_scores("score.scr"), 0);
        free_scores();
        if (GetParam().file == ScoreFile::Missing) {
            ASSERT_EQ(unlink("score.scr"), 0);
        }
        if (GetParam().file == ScoreFile::Damaged) {
            std::string s = read_file("score.scr");
            s[100] ^= 0x01;
            write_file("score.scr", s);
        }
        if (fs->mounted()) {
            ASSERT_TRUE(fs->set_read_only(true)) << std::strerror(errno);
        } else {
            ASSERT_EQ(chmod(".", 0555), 0);
        }
        write_file("probe", "x");
        ASSERT_NE(access("probe", F_OK), 0) << "the directory is still writable";
        hl_reset();
    }
    void TearDown() override {
        world_free();
        if (fs && fs->mounted()) fs->set_read_only(false);
        chmod(".", 0755);
        EXPECT_EQ(chdir(dir.path.c_str()), 0);
        fs.reset();
    }
};

TEST_P(ReadOnlyStart, StartsOnlyWithAnIntactScoreFile) {
    const std::vector<std::string> before = faults::dir_names();
    const std::string old_scores = read_file("score.scr");
    RunResult r = run_catching([] { startup(); });
    if (GetParam().starts) {
        ASSERT_FALSE(r.exited) << r.output;
        EXPECT_EQ(r.output, "");
        EXPECT_EQ(top_score(), 9000);
        EXPECT_NE(panel_image, nullptr);
    } else {
        EXPECT_TRUE(r.exited);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.output, "Error: Score.scr bad format\n");
    }
    EXPECT_EQ(faults::dir_names(), before);
    EXPECT_EQ(read_file("score.scr"), old_scores);
}

INSTANTIATE_TEST_SUITE_P(
    Data, ReadOnlyStart,
    ::testing::Values(ReadOnlyCase{"IntactScoreFile", ScoreFile::Intact, true},
                      ReadOnlyCase{"NoScoreFile", ScoreFile::Missing, false},
                      ReadOnlyCase{"DamagedScoreFile", ScoreFile::Damaged, false}),
    [](const ::testing::TestParamInfo<ReadOnlyCase>& i) { return std::string(i.param.label); });

// ---- A file of the next level vanishes while the first is played ----

struct VanishCase {
    const char* label;
    const char* file;      // removed during level 1
    const char* message;
    int status;
};

class Vanishing : public fx::World, public ::testing::WithParamInterface<VanishCase> {};

TEST_P(Vanishing, NextLevelStopsWithTheMessageOfThatFile) {
    // Level 1 is won by the player's first step; level 2 has a tile and a
    // chaser of its own.
    fx::Level one;
    one.map = fx::open_map(20, 12, false);
    one.player_col = 6;
    one.player_row = 5;
    one.map[5][7] = '.';
    fx::write_level(1, one);
    fx::Level two;
    two.map = fx::open_map(20, 12);
    two.tile = "wall2.cim";
    two.chasers.push_back(fx::Monster{"chaser2.c8", 12, 8, DIR_LEFT});
    fx::write_level(2, two);
    write_file("wall2.cim", read_file("wall.cim"));
    write_file("chaser2.c8", read_file("chaser.c8"));

    static const char* victim;
    victim = GetParam().file;
    static bool level_one_seen;
    level_one_seen = false;
    hl_at_tick(3, [](void*) {
        level_one_seen = maze != nullptr && file_number == 1;
        ASSERT_EQ(unlink(victim), 0);
    }, nullptr);
    hl_set_max_ticks(400);
    RunResult r = run_catching([] { run_game(); });
    EXPECT_TRUE(level_one_seen) << "the file went before level 1 was under way";
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, GetParam().status);
    EXPECT_EQ(r.output, GetParam().message);
    EXPECT_EQ(level_number, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Data, Vanishing,
    ::testing::Values(
        VanishCase{"LevelFile", "nivel2.bin", "Error: Bad format in file nivel2.bin\n", 1},
        VanishCase{"WallTile", "wall2.cim", "Error al leer archivo wall2.cim. Instale de nuevo el juego.\n", 255},
        VanishCase{"SpriteSet", "chaser2.c8", "Error al leer archivo chaser2.c8. Instale de nuevo el juego.\n", 255}),
    [](const ::testing::TestParamInfo<VanishCase>& i) { return std::string(i.param.label); });

}  // namespace
