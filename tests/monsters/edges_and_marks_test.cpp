// Where the maze's edge and the monsters' marks meet: an exit at the edge is
// open only onto a free block at the other side, dots under monsters survive
// every way a mark is made and cleared, and a capture never needs a timer
// that is not there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/actors.h"
#include "monsters_fixture.h"
#include "platform/graphics.h"
#include "play/play.h"
#include "support/harness.h"

namespace {

// ---- Exits at the edge -----------------------------------------------------------

// A 3 x 3 coarse grid of free blocks (15 x 15 cells). The monster stands at
// an edge; one cell of the block beyond that edge, at the other side, is
// changed. Blocks at the edge are centred on column or row 2 and 12.
struct FarCase {
    const char* name;
    int col, row;     // the monster's centre, at an edge
    int exit;         // the exit that wraps (0 up, 1 down, 2 left, 3 right)
    int cell_col, cell_row;
    uint8_t code;
    int open;
};

class FarSide : public ::testing::TestWithParam<FarCase> {};

TEST_P(FarSide, EdgeExitLooksAtTheBlockItWrapsTo) {
    const FarCase& f = GetParam();
    fresh_world();
    build_grid({"   ", "   ", "   "});
    maze[f.cell_row][f.cell_col] = f.code;
    put_chaser(f.col, f.row, DIR_RIGHT);
    count_exits(static_cast<int16_t>(f.col), static_cast<int16_t>(f.row));
    EXPECT_EQ(exit_open[f.exit], f.open);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, FarSide,
    ::testing::Values(
        // Up from row 2 lands on rows 10 .. 14 around column 7.
        FarCase{"up_free", 7, 2, 0, 7, 12, CELL_EMPTY, 1},
        FarCase{"up_dots_are_free", 7, 2, 0, 7, 12, CELL_DOT, 1},
        FarCase{"up_wall_on_the_last_row", 7, 2, 0, 7, 14, CELL_WALL, 0},
        FarCase{"up_wall_in_the_first_line", 7, 2, 0, 5, 10, CELL_WALL, 0},
        FarCase{"up_monster_centre", 7, 2, 0, 8, 12, CELL_ACTOR, 0},
        FarCase{"up_monster_on_a_dot", 7, 2, 0, 6, 11, CELL_ACTOR_DOT, 0},
        FarCase{"up_wall_beside_the_block", 7, 2, 0, 4, 12, CELL_WALL, 1},
        FarCase{"up_wall_just_before_the_block", 7, 2, 0, 7, 9, CELL_WALL, 1},
        FarCase{"up_hslot_code_in_its_corner", 7, 2, 0, 5, 11, CELL_HSLOT, 1},
        FarCase{"up_hslot_code_off_the_corner", 7, 2, 0, 6, 11, CELL_HSLOT, 0},
        FarCase{"up_bar_code", 7, 2, 0, 9, 11, CELL_HBAR, 0},
        FarCase{"up_door", 7, 2, 0, 7, 13, CELL_HDOOR, 0},
        // Down from row 12 lands on rows 0 .. 4.
        FarCase{"down_wall_on_row_0", 7, 12, 1, 7, 0, CELL_WALL, 0},
        FarCase{"down_monster", 7, 12, 1, 9, 4, CELL_ACTOR, 0},
        FarCase{"down_wall_just_beyond", 7, 12, 1, 7, 5, CELL_WALL, 1},
        // Left from column 2 lands on columns 10 .. 14 around row 7.
        FarCase{"left_wall", 2, 7, 2, 14, 7, CELL_WALL, 0},
        FarCase{"left_monster", 2, 7, 2, 10, 9, CELL_ACTOR, 0},
        FarCase{"left_vslot_code_in_its_corner", 2, 7, 2, 11, 5, CELL_VSLOT, 1},
        FarCase{"left_wall_above_the_block", 2, 7, 2, 12, 4, CELL_WALL, 1},
        // Right from column 12 lands on columns 0 .. 4.
        FarCase{"right_wall", 12, 7, 3, 0, 7, CELL_WALL, 0},
        FarCase{"right_monster", 12, 7, 3, 4, 5, CELL_ACTOR_DOT, 0},
        FarCase{"right_free", 12, 7, 3, 4, 5, CELL_DOT, 1}),
    [](const ::testing::TestParamInfo<FarCase>& info) { return std::string(info.param.name); });

// On a grid only five cells high the block above the edge is the monster's
// own: its own mark does not close the way, another's does.
TEST(FarSide, OwnMarkDoesNotCloseTheWrapOfATinyGrid) {
    fresh_world();
    build_grid({"    "});
    put_chaser(7, 2, DIR_UP);
    count_exits(7, 2);
    EXPECT_EQ(exit_open[0], 1);
    EXPECT_EQ(exit_open[1], 1);
    EXPECT_EQ(maze[2][7], CELL_ACTOR) << "the mark is left as it was";
    put_chaser(12, 2, DIR_UP);
    count_exits(12, 2);
    EXPECT_EQ(exit_open[0], 1);
    maze[4][12] = CELL_ACTOR;   // another monster's centre in the own block
    count_exits(12, 2);
    EXPECT_EQ(exit_open[0], 0);
    EXPECT_EQ(exit_open[1], 0);
}

// A chaser at the top edge, moving up a corridor that wraps. With the block
// beyond the edge free it wraps as before, drawing no number; with another
// monster there it takes the only way left and never lands on it.
TEST(FarSide, ChaserWrapsOnlyOntoAFreeBlock) {
    for (bool blocked : {false, true}) {
        SCOPED_TRACE(blocked ? "monster beyond the edge" : "free beyond the edge");
        fresh_world();
        build_grid({"# #", "# #", "# #"});
        Actor* c = put_chaser(7, 2, DIR_UP);
        if (blocked) put_prey(7, 11, DIR_UP);
        EXPECT_EQ(update_chaser(0), 0);
        EXPECT_EQ(draws_so_far(), 0);
        if (blocked) {
            EXPECT_EQ(c->dir, DIR_DOWN);
            EXPECT_EQ(c->row, 3);
            EXPECT_EQ(maze[11][7], CELL_ACTOR) << "the other monster keeps its mark";
        } else {
            EXPECT_EQ(c->dir, DIR_UP);
            EXPECT_EQ(c->row, 12);
        }
        EXPECT_EQ(maze[2][7], CELL_EMPTY);
        EXPECT_EQ(maze[c->row][c->col], CELL_ACTOR);
    }
}

// Where the far side is walled off (an edge opening with no mirror), the
// monster never wraps into the wall: the wall cells keep their code.
TEST(FarSide, UnmirroredOpeningIsAWall) {
    fresh_world();
    build_grid({"# #", "# #", "###"});
    Actor* p = put_prey(7, 2, DIR_UP);
    EXPECT_EQ(update_prey(0), 0);
    EXPECT_EQ(p->dir, DIR_DOWN);
    EXPECT_EQ(p->row, 3);
    for (int r = 10; r <= 14; ++r)
        for (int col = 5; col <= 9; ++col) ASSERT_EQ(maze[r][col], CELL_WALL) << col << "," << r;
}

// ---- Dots under marks ------------------------------------------------------------

// Two monsters starting on one dot cell: the dot is there once both have
// left, and can be eaten.
TEST(Marks, DotUnderTwoMonstersStartingOnOneCellSurvives) {
    for (bool prey_second : {false, true}) {
        SCOPED_TRACE(prey_second ? "chaser and prey" : "two chasers");
        fresh_world();
        build_grid({"###", "   ", "###"});
        maze[7][7] = CELL_DOT;
        n_chasers = prey_second ? 1 : 2;
        n_prey = prey_second ? 1 : 0;
        Actor* second = prey_second ? &prey[0] : &chasers[1];
        for (Actor* a : {&chasers[0], second}) {
            a->start_col = 7;
            a->start_row = 7;
            a->start_dir = static_cast<uint8_t>(DIR_RIGHT);
        }
        place_chasers();
        place_prey();
        EXPECT_EQ(maze[7][7], CELL_ACTOR_DOT);
        update_chaser(0);
        if (prey_second) update_prey(0);
        else update_chaser(1);
        EXPECT_NE(chasers[0].col, 7);
        EXPECT_NE(second->col, 7);
        EXPECT_EQ(maze[7][7], CELL_DOT);
    }
}

// The step out of the pen keeps the dot of the cell it leaves, and marks the
// cell it enters as any move does: 12 or 13, never a code added onto a mark.
TEST(Marks, StepOutOfThePenKeepsDotsAndMakesNoDoubleMark) {
    struct { const char* name; uint8_t left, entered, entered_after; } cases[] = {
        {"dot_left_behind", CELL_ACTOR_DOT, CELL_EMPTY, CELL_ACTOR},
        {"onto_a_dot", CELL_ACTOR, CELL_DOT, CELL_ACTOR_DOT},
        {"onto_a_mark", CELL_ACTOR, CELL_ACTOR, CELL_ACTOR},
        {"onto_a_mark_on_a_dot", CELL_ACTOR_DOT, CELL_ACTOR_DOT, CELL_ACTOR_DOT},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        fresh_world();
        build_grid({"     ", "     ", "     ", "     ", "     "});
        maze[15][10] = CELL_HDOOR;   // the door below the block's left corner
        put_chaser(12, 12, DIR_LEFT, TRAP_PEN);
        maze[12][12] = k.left;
        maze[13][12] = k.entered;
        EXPECT_EQ(update_chaser(0), 0);
        EXPECT_EQ(chasers[0].row, 13);
        EXPECT_EQ(maze[12][12], k.left & 1);
        EXPECT_EQ(maze[13][12], k.entered_after);
    }
}

// ---- A capture with every timer in use ------------------------------------------

// The held prey's bar would go to a timer; with none free it falls at once
// and is back in hand, and the game goes on.
TEST(Capture, WithEveryTimerInUseTheBarFallsAtOnce) {
    fresh_world();
    build_grid({"     ", "     ", "     ", "     ", "     "});
    bar_stock = 12;
    bars_out = 11;
    for (BarTimer& t : bar_timers) t = BarTimer{1, 1, 1, 0, 5};
    Actor* p = put_prey(12, 12, DIR_DOWN);
    maze[12][14] = CELL_HBAR;
    drop_col() = 14;
    drop_row() = 12;
    draw_hbar(10, 12, BAR_STANDING);
    ASSERT_EQ(update_prey(0), 0);   // held
    ASSERT_EQ(trap_bonus, 3);
    put_player(12, 13);
    int16_t captured = 0;
    RunResult r = run_catching([&] { captured = update_prey(0); });
    ASSERT_FALSE(r.exited) << r.output;
    EXPECT_EQ(captured, 1);
    EXPECT_EQ(p->trap_state, TRAP_GONE);
    EXPECT_EQ(maze[12][14], CELL_EMPTY);
    EXPECT_EQ(bars_out, 10);
    EXPECT_EQ(bar_stock, 13);
    EXPECT_EQ(trap_bonus, 0);
    for (const BarTimer& t : bar_timers) EXPECT_EQ(t.age, 5) << "no timer is taken over";
    // The band is drawn as an empty slot: black along its middle, also left
    // of the prey's image (which the capture erases anyway).
    EXPECT_EQ(getpixel(67, 7 * 12 + 3), static_cast<unsigned>(BLACK));
}

}  // namespace
