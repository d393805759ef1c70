// A whole game through run_game on tiny fixture levels: the cycle of level
// files, lives won and lost, the rebuild after a death and the end.
#include <gtest/gtest.h>

#include "play/fixture.h"

using fx::after_frame;
using fx::key_for_frame;

namespace {

// The field as the panel should show it: light grey box and blue text on
// the panel picture's face (cyan), one pixel around the box included.
std::vector<uint8_t> reference_field(int x1, int y1, int x2, int y2, int tx, int ty, const char* text) {
    setviewport(0, 0, GFX_W - 1, GFX_H - 1, 1);
    setfillstyle(SOLID_FILL, CYAN);
    bar(x1 - 1, y1 - 1, x2 + 1, y2 + 1);
    setfillstyle(SOLID_FILL, LIGHTGRAY);
    bar(x1, y1, x2, y2);
    setcolor(BLUE);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 2);
    outtextxy(tx, ty, text);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    return fx::region(x1 - 1, y1 - 1, x2 + 1, y2 + 1);
}

using Game = fx::World;

TEST_F(Game, LevelFilesCycleAndWonLevelsGiveLives) {
    // Level file n: the player starts in column 5 + n, and its first step
    // eats the level's only dot.
    for (int n = 1; n <= 5; n++) {
        fx::Level lv;
        lv.map = fx::open_map(20, 12, false);
        lv.player_col = 5 + n;
        lv.player_row = 5;
        lv.map[5][static_cast<size_t>(6 + n)] = '.';
        fx::write_level(n, lv);
    }
    struct Seen { int16_t level, file, col, lives; };
    std::vector<Seen> seen;
    std::vector<uint8_t> level6_field, level2_lives;
    bool abandoned = false;
    fx::Recorder rec;
    rec.arm(1, 400);
    rec.on_tick = [&](int32_t t) {
        if (t == 1) lives = 4;
        if (abandoned) fprintf(stderr, "t %d level %d kb %d\n", t, level_number, kb_count());   // so that the won levels have lives to give
        if (!maze) return;
        if (seen.empty() || seen.back().level != level_number) {
            seen.push_back(Seen{level_number, file_number, player.col, lives});
            if (level_number == 6) level6_field = fx::region(591, 47, 609, 65);
            if (level_number == 2) level2_lives = fx::region(590, 393, 608, 411);
        }
        if (level_number == 7 && !abandoned) {
            abandoned = true;
            // Esc waits for the first frame; Yes comes once it is asked.
            kb_push(27, 0);
            hl_script_add(t + 25, 'Y', 0);
        }
    };
    hl_set_max_ticks(1000);   // a game that does not end fails here
    RunResult r = run_catching([] { run_game(); });
    ASSERT_FALSE(r.exited) << r.output << " after levels: " << seen.size();
    ASSERT_EQ(seen.size(), 7u);
    const int16_t files[7] = {1, 2, 3, 4, 5, 1, 2};
    const int16_t lives_at[7] = {9, 5, 6, 7, 8, 9, 9};
    for (int i = 0; i < 7; i++) {
        EXPECT_EQ(seen[static_cast<size_t>(i)].level, i + 1);
        EXPECT_EQ(seen[static_cast<size_t>(i)].file, files[i]) << "level " << i + 1;
        EXPECT_EQ(seen[static_cast<size_t>(i)].col, 5 + files[i]) << "level " << i + 1 << " loaded its file";
        if (i > 0) {
            EXPECT_EQ(seen[static_cast<size_t>(i)].lives, lives_at[i]) << "level " << i + 1;
        }
    }
    // Abandoning takes no life and frees the level.
    EXPECT_EQ(lives, 9);
    EXPECT_EQ(maze, nullptr);
    EXPECT_EQ(maze_start, nullptr);
    EXPECT_EQ(wall_tile, nullptr);
    EXPECT_EQ(level6_field, reference_field(592, 48, 608, 64, 592, 48, "6")) << "level 6 on the panel";
    EXPECT_EQ(level2_lives, reference_field(591, 394, 607, 410, 591, 394, "5")) << "5 lives on the panel";
}

// A board where every life ends the same way: the player runs up column 12
// from row 22, eats the dots in (12, 19) and (12, 15), passes the slot with
// its drop cell in (14, 14) and is caught in frame 16 by a chaser that
// stands in (12, 4), hemmed in by monster marks so that it never moves. A
// standing bar of the level's own lies far off to the right.
fx::Level deadly_board() {
    fx::Level lv;
    lv.map = fx::open_map(40, 30);
    lv.map[14][10] = '-';
    lv.map[19][12] = '.';
    lv.map[15][12] = '.';
    lv.map[1][12] = lv.map[7][12] = lv.map[4][9] = lv.map[4][15] = 'm';
    lv.map[25][30] = '-';
    lv.map[25][34] = 'h';
    lv.chasers.push_back(fx::Monster{"chaser.c8", 12, 4, DIR_DOWN});
    lv.player_col = 12;
    lv.player_row = 22;
    lv.player_dir = DIR_UP;
    return lv;
}

TEST_F(Game, DeathRebuildsTheBoardAndTheLastLifeEndsTheGame) {
    fx::write_level(1, deadly_board());
    key(key_for_frame(7), "Space");
    fx::Snap life1_end, life2;
    std::vector<int16_t> lives_seen;
    fx::Recorder rec;
    rec.arm(1, 700);
    rec.on_tick = [&](int32_t t) {
        if (t == after_frame(13)) trap_bonus = 5;   // as if monsters were held
        if (t == after_frame(15)) life1_end = fx::take_snap(false);
        if (lives == 8 && life2.pixels.empty()) life2 = fx::take_snap(true);
        if (lives_seen.empty() || lives_seen.back() != lives) lives_seen.push_back(lives);
    };
    hl_set_max_ticks(2000);
    RunResult r = run_catching([] { run_game(); });
    ASSERT_FALSE(r.exited) << r.output << " lives " << lives;

    // Life 1 went as planned.
    EXPECT_EQ(life1_end.lives, 9);
    EXPECT_EQ(life1_end.score, 20);
    EXPECT_EQ(life1_end.bars_out, 2);
    EXPECT_EQ(life1_end.cell(14, 14), CELL_HBAR);

    // The start of life 2: dots and score kept, the dropped bar gone, the
    // level's own bar standing again, the strip showing the bars in hand.
    ASSERT_FALSE(life2.pixels.empty());
    EXPECT_EQ(life2.score, 20);
    EXPECT_EQ(life2.dots_eaten, 2);
    EXPECT_EQ(life2.cell(12, 19), CELL_EMPTY);
    EXPECT_EQ(life2.cell(12, 15), CELL_EMPTY);
    EXPECT_EQ(life2.cell(14, 14), CELL_EMPTY);
    EXPECT_EQ(life2.cell(34, 25), CELL_HBAR);
    EXPECT_EQ(life2.cell(12, 4), CELL_ACTOR);
    EXPECT_EQ(life2.bars_out, 1);
    EXPECT_EQ(life2.timers_active, 0);
    EXPECT_EQ(life2.trap_bonus, 0);
    EXPECT_EQ(life2.row, 22) << "the player is back at its start";
    EXPECT_EQ(life2.px(87, 136), BLACK) << "an eaten dot is not drawn again";
    EXPECT_EQ(life2.px(87, 101), BLACK) << "the slot is empty";
    EXPECT_EQ(life2.px(65, 101), YELLOW) << "with its end mark";
    EXPECT_EQ(life2.px(7 * 32 + 3, 7 * 25 + 3), WHITE) << "the level's bar stands";
    EXPECT_EQ(fx::count_colour(life2.pixels, 70, 49, 104, 62, YELLOW), 0) << "the player's last picture is gone";
    for (int k = 0; k < 4; k++) EXPECT_EQ(life2.px(7 * k + 3, 475), LIGHTRED) << "stick " << k;
    EXPECT_EQ(life2.px(7 * 4 + 3, 475), BLACK) << "one bar stands on the board";

    // Nine deaths, one life each; the last one ends the game at once,
    // without a rebuild: the caught player is still on the screen.
    const std::vector<int16_t> expected = {9, 8, 7, 6, 5, 4, 3, 2, 1};
    EXPECT_EQ(lives_seen, expected);
    EXPECT_EQ(lives, 0);
    EXPECT_EQ(maze, nullptr);
    std::vector<uint8_t> screen(gfx_pixels(), gfx_pixels() + GFX_W * GFX_H);
    EXPECT_GT(fx::count_colour(screen, 70, 49, 104, 62, YELLOW), 0);
    EXPECT_EQ(score, 20);
}

}  // namespace
