// The reset of the whole world: every game global back to its start value,
// and every heap block the world holds released.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/dos.h"
#include "state/state.h"
#include "state/world.h"
#include "support/harness.h"

namespace {

// The record as the program starts with it, copied before any test has run
// (the world is constant-initialised, so it is set before this runs).
const World g_start = world;

unsigned char* block(long n) { return static_cast<unsigned char*>(dos_alloc(n)); }

TEST(WorldReset, PutsEveryValueBackToTheProgramStart) {
    sound_on = vsync_on = 0;
    script_font = 7;
    max_x = max_y = 5;
    chase_odds = flee_odds = bar_life = 33;
    file_number = level_number = 4;
    lives = 2;
    score = 99999;
    n_chasers = n_prey = 3;
    chasers[2].trap_state = TRAP_HBAR;
    prey[9].col = 40;
    player.trap_col = 12;
    popups[4].active = 1;
    bar_timers[9].age = 8;
    trap_bonus = 3;
    exit_open[3] = 1;
    std::strcpy(player.sprite_file, "x.c8");

    door_col = door_row = 0;
    slot_horizontal = 1;
    frames_played = 7;

    world_reset();

    EXPECT_TRUE(world == g_start);
    EXPECT_TRUE(world == World{});
    EXPECT_EQ(door_col, -1);   // no door drawn, as at the start
    EXPECT_EQ(door_row, -1);
    EXPECT_EQ(sound_on, 1);   // both switches on at the start of every run
    EXPECT_EQ(vsync_on, 1);
    EXPECT_EQ(n_chasers + n_prey, 0);
    EXPECT_EQ(chasers[2].trap_state, TRAP_FREE);
    EXPECT_EQ(prey[9].col, 0);
    EXPECT_EQ(player.trap_col, 0);
    EXPECT_EQ(player.sprite_file[0], 0);
    EXPECT_EQ(popups[4].active, 0);
    EXPECT_EQ(bar_timers[9].age, 0);
    EXPECT_EQ(exit_open[3], 0);
}

// Every pointer the world holds is released and set to null; the sanitizer
// build reports a block left behind or freed twice.
TEST(WorldReset, ReleasesEveryBlockTheWorldHolds) {
    maze_rows = 3;
    maze_cols = 5;
    maze = static_cast<uint8_t**>(dos_alloc(long(sizeof(uint8_t*)) * 3));
    maze_start = static_cast<uint8_t**>(dos_alloc(long(sizeof(uint8_t*)) * 3));
    for (int r = 0; r < 3; r++) {
        maze[r] = block(5);
        maze_start[r] = r == 2 ? nullptr : block(5);   // a grid the loader left half built
    }
    for (int k = 0; k < 8; k++) player.images[k] = block(20);
    chasers[9].images[3] = block(20);   // beyond the counts: still the world's
    prey[0].images[7] = block(20);
    wall_tile = block(10);
    panel_image = block(10);
    gameover_image = block(10);
    ASSERT_EQ(alloc_popup_texts(), 1);
    scores = static_cast<uint8_t**>(dos_alloc(long(sizeof(uint8_t*)) * SCORE_COUNT));
    for (int i = 0; i < SCORE_COUNT; i++) scores[i] = i < 4 ? block(39) : nullptr;

    world_free();

    EXPECT_EQ(maze, nullptr);
    EXPECT_EQ(maze_start, nullptr);
    EXPECT_EQ(maze_rows, 3);   // world_free keeps the values; world_reset resets them
    for (int k = 0; k < 8; k++) EXPECT_EQ(player.images[k], nullptr);
    EXPECT_EQ(chasers[9].images[3], nullptr);
    EXPECT_EQ(prey[0].images[7], nullptr);
    EXPECT_EQ(wall_tile, nullptr);
    EXPECT_EQ(panel_image, nullptr);
    EXPECT_EQ(gameover_image, nullptr);
    for (const PopupSlot& p : popups) EXPECT_EQ(p.text, nullptr);
    EXPECT_EQ(scores, nullptr);

    world_free();   // nothing left: a second call frees nothing
    world_reset();
}

// Out of memory half-way through the pop-up buffers: 0, and the buffers
// made so far are still released by world_free.
TEST(WorldReset, PopupBuffersOutOfMemory) {
    pc_fault_alloc_fails_after(3);
    EXPECT_EQ(alloc_popup_texts(), 0);
    pc_faults_clear();
    int made = 0;
    for (const PopupSlot& p : popups) made += p.text != nullptr;
    EXPECT_EQ(made, 3);
    world_free();
    for (const PopupSlot& p : popups) EXPECT_EQ(p.text, nullptr);

    ASSERT_EQ(alloc_popup_texts(), 1);
    for (const PopupSlot& p : popups) ASSERT_NE(p.text, nullptr);
}

}  // namespace
