// world_reset after a real run of the game: whatever the run left in the
// world (a played game, a fatal error caught half-way, a loaded score
// table), the reset gives the record the program starts with, compared
// whole.
#include <gtest/gtest.h>

#include "files/files.h"
#include "play/fixture.h"
#include "scores/scores.h"
#include "shell/shell.h"
#include "state/state.h"
#include "state/world.h"

namespace {

// The record of a freshly started program, copied before any test has run.
const World g_program_start = world;

struct Run {
    const char* name;
    void (*run)();
    friend void PrintTo(const Run& r, std::ostream* os) { *os << r.name; }
};

fx::Level one_level() {
    fx::Level lv;
    lv.map = fx::open_map(40, 30, false);
    lv.map[29][0] = '.';
    lv.player_col = 10;
    lv.player_row = 20;
    lv.player_dir = DIR_RIGHT;
    lv.chasers.push_back({"chaser.c8", 30, 10, DIR_LEFT});
    lv.bar_stock = 3;
    return lv;
}

// The whole program: start-up, New Game, a few frames of play, Esc and
// Yes, the end screens, Exit Game.
void played_game() {
    fx::write_level(1, one_level());
    for (auto [t, key] : std::initializer_list<std::pair<int32_t, const char*>>{
             {50, "Enter"}, {72, "Right"}, {75, "Space"}, {80, "Esc"}, {84, "Y"}, {100, "Space"},
             {110, "Space"}, {180, "Up"}, {181, "Enter"}, {200, "Y"}})
        hl_script_add_name(t, key);
    RunResult r = run_catching([] { game_main(); });
    EXPECT_FALSE(r.exited) << r.output;
    EXPECT_GT(frames_played, 0);
}

// A level loaded, then a sprite set that is missing: the program ends
// (status 255) with the level's grids and images still held.
void fatal_error_caught() {
    fresh_graphics();
    fx::write_level(2, one_level());
    RunResult r = run_catching([] {
        load_level(2);
        player.col = 12;
        score = 40;
        load_sprite_set(player.images, "missing.c8");
    });
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(maze, nullptr);
}

// The score table allocated and read (a default one written first).
void score_table_loaded() {
    ASSERT_EQ(alloc_scores(), 1);
    ASSERT_EQ(load_scores("score.scr"), 0);
    EXPECT_NE(scores, nullptr);
}

class ResetAfterRun : public ::testing::TestWithParam<Run> {
protected:
    ScratchDir dir;
    void SetUp() override {
        fresh_graphics();
        fx::write_data_files();
        hl_reset();
    }
};

TEST_P(ResetAfterRun, GivesTheProgramStartRecord) {
    GetParam().run();
    ASSERT_FALSE(world == g_program_start) << "the run left nothing to reset";
    world_reset();
    EXPECT_TRUE(world == g_program_start);
    // Each concern on its own, so that a failure names it.
    EXPECT_TRUE(world.cast == g_program_start.cast);
    EXPECT_TRUE(world.tally == g_program_start.tally);
    EXPECT_EQ(door_col, -1);
    EXPECT_EQ(maze, nullptr);
    EXPECT_EQ(scores, nullptr);
    EXPECT_EQ(sound_on, 1);
}

INSTANTIATE_TEST_SUITE_P(Runs, ResetAfterRun,
                         ::testing::Values(Run{"PlayedGame", played_game}, Run{"FatalErrorCaught", fatal_error_caught},
                                           Run{"ScoreTableLoaded", score_table_loaded}),
                         [](const ::testing::TestParamInfo<Run>& info) { return std::string(info.param.name); });

}  // namespace
