// The player's movement rules on hand-built grids: which cells block which
// direction, the clamped test line and the block beyond the edge, and which
// cells a step eats.
#include <gtest/gtest.h>

#include "play/fixture.h"

namespace {

class Grid : public ::testing::Test {
protected:
    void TearDown() override {
        if (maze) world_free_level();
    }
    void place_player(int16_t col, int16_t row) {
        player.col = col;
        player.row = row;
    }
};

struct BlockCase {
    const char* label;
    char code;       // map character put into the cell
    int dc, dr;      // cell offset from the player's centre (6, 6)
    int16_t dir;
    int16_t can_move;
};

class Blocking : public Grid, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(Blocking, OnlyTheLineBeyondTheBlockCounts) {
    const BlockCase& bc = GetParam();
    std::vector<std::string> map = fx::open_map(13, 13, false);
    map[static_cast<size_t>(6 + bc.dr)][static_cast<size_t>(6 + bc.dc)] = bc.code;
    fx::make_grid(map);
    place_player(6, 6);
    EXPECT_EQ(player_can_move(bc.dir), bc.can_move);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, Blocking,
    ::testing::Values(
        BlockCase{"WallUpLeftEnd", '#', -2, -3, DIR_UP, 0},
        BlockCase{"WallUpRightEnd", '#', 2, -3, DIR_UP, 0},
        BlockCase{"WallUpBeyondTheLine", '#', 3, -3, DIR_UP, 1},
        BlockCase{"WallInsideTheBlock", '#', 0, -2, DIR_UP, 1},
        BlockCase{"WallDown", '#', 0, 3, DIR_DOWN, 0},
        BlockCase{"WallLeft", '#', -3, 2, DIR_LEFT, 0},
        BlockCase{"WallRight", '#', 3, -2, DIR_RIGHT, 0},
        BlockCase{"HDoorStopsUp", '=', 0, -3, DIR_UP, 0},
        BlockCase{"HDoorStopsDown", '=', 1, 3, DIR_DOWN, 0},
        BlockCase{"HDoorLetsLeftThrough", '=', -3, 0, DIR_LEFT, 1},
        BlockCase{"VDoorStopsLeft", '"', -3, 0, DIR_LEFT, 0},
        BlockCase{"VDoorStopsRight", '"', 3, 1, DIR_RIGHT, 0},
        BlockCase{"VDoorLetsUpThrough", '"', 0, -3, DIR_UP, 1},
        BlockCase{"HBarCodeInMiddleColumn", 'h', 2, -3, DIR_UP, 0},
        BlockCase{"HBarCodeBelow", 'h', 2, 3, DIR_DOWN, 0},
        BlockCase{"HBarCodeOneColumnOff", 'h', 1, -3, DIR_UP, 1},
        BlockCase{"HBarCodeAtLeftEnd", 'h', -2, -3, DIR_UP, 1},
        BlockCase{"HBarDoesNotStopSideways", 'h', -3, 2, DIR_LEFT, 1},
        BlockCase{"VBarCodeInMiddleRow", 'v', -3, 2, DIR_LEFT, 0},
        BlockCase{"VBarCodeRight", 'v', 3, 2, DIR_RIGHT, 0},
        BlockCase{"VBarCodeOneRowOff", 'v', -3, 1, DIR_LEFT, 1},
        BlockCase{"VBarDoesNotStopUp", 'v', 2, -3, DIR_UP, 1},
        BlockCase{"SlotIsNoObstacle", '-', 0, -3, DIR_UP, 1},
        BlockCase{"DotIsNoObstacle", '.', 0, -3, DIR_UP, 1},
        BlockCase{"NotADirection", ' ', 0, 0, 'A', 0},
        BlockCase{"ZeroIsNoDirection", ' ', 0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<BlockCase>& i) { return std::string(i.param.label); });

// The test line is clamped to the grid; at the edge, where the step wraps,
// the block the player lands on at the other side is tested as well, each
// of its lines as an ordinary test line. On the 13 x 13 grid the block
// beyond the top edge is centred on (6, 10), beyond the bottom on (6, 2),
// beyond the left on (10, 6) and beyond the right on (2, 6).
struct ClampCase {
    const char* label;
    int16_t col, row, dir;
    char code;                 // map character put into the cell
    int cell_col, cell_row;
    int16_t can_move;
};
class Clamping : public Grid, public ::testing::WithParamInterface<ClampCase> {};

TEST_P(Clamping, TestLineStopsAtTheGridEdge) {
    const ClampCase& cc = GetParam();
    std::vector<std::string> map = fx::open_map(13, 13, false);
    map[static_cast<size_t>(cc.cell_row)][static_cast<size_t>(cc.cell_col)] = cc.code;
    fx::make_grid(map);
    place_player(cc.col, cc.row);
    EXPECT_EQ(player_can_move(cc.dir), cc.can_move);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, Clamping,
    ::testing::Values(ClampCase{"TopTestsRowZero", 6, 2, DIR_UP, '#', 6, 0, 0},
                      ClampCase{"TopWallAcrossTheWrapStops", 6, 2, DIR_UP, '#', 6, 12, 0},
                      ClampCase{"TopWallInTheFarBlocksFirstLine", 6, 2, DIR_UP, '#', 4, 8, 0},
                      ClampCase{"TopWallBesideTheFarBlock", 6, 2, DIR_UP, '#', 3, 10, 1},
                      ClampCase{"TopWallJustBeforeTheFarBlock", 6, 2, DIR_UP, '#', 6, 7, 1},
                      ClampCase{"TopHDoorAcrossTheWrapStops", 6, 2, DIR_UP, '=', 5, 11, 0},
                      ClampCase{"TopVDoorAcrossTheWrapLetsThrough", 6, 2, DIR_UP, '"', 5, 11, 1},
                      ClampCase{"TopHBarCodeInTheFarBlock", 6, 2, DIR_UP, 'h', 8, 9, 0},
                      ClampCase{"TopHBarCodeOneColumnOff", 6, 2, DIR_UP, 'h', 7, 9, 1},
                      ClampCase{"BottomTestsLastRow", 6, 10, DIR_DOWN, '#', 6, 12, 0},
                      ClampCase{"BottomWallAcrossTheWrapStops", 6, 10, DIR_DOWN, '#', 6, 0, 0},
                      ClampCase{"BottomWallJustBeyondTheFarBlock", 6, 10, DIR_DOWN, '#', 6, 5, 1},
                      ClampCase{"LeftTestsColumnZero", 2, 6, DIR_LEFT, '#', 0, 6, 0},
                      ClampCase{"LeftWallAcrossTheWrapStops", 2, 6, DIR_LEFT, '#', 12, 6, 0},
                      ClampCase{"LeftVBarCodeInTheFarBlock", 2, 6, DIR_LEFT, 'v', 10, 8, 0},
                      ClampCase{"LeftVDoorAcrossTheWrapStops", 2, 6, DIR_LEFT, '"', 9, 4, 0},
                      ClampCase{"RightTestsLastColumn", 10, 6, DIR_RIGHT, '#', 12, 6, 0},
                      ClampCase{"RightWallAcrossTheWrapStops", 10, 6, DIR_RIGHT, '#', 0, 6, 0},
                      ClampCase{"RightWallJustBeyondTheFarBlock", 10, 6, DIR_RIGHT, '#', 5, 6, 1}),
    [](const ::testing::TestParamInfo<ClampCase>& i) { return std::string(i.param.label); });

using Eating = Grid;

TEST_F(Eating, FiveCellsOfTheNextPositionAreEaten) {
    std::vector<std::string> map(13, std::string(13, '.'));
    fx::make_grid(map);
    place_player(6, 6);
    dots_eaten = 0;
    eat_dots_around(1, 0);   // next centre (7, 6)
    EXPECT_EQ(ate_dot, 1);
    EXPECT_EQ(dots_eaten, 5);
    for (int r = 0; r < 13; r++)
        for (int c = 0; c < 13; c++) {
            bool eaten = (c == 7 && (r == 4 || r == 6 || r == 8)) || (r == 6 && (c == 5 || c == 9));
            EXPECT_EQ(maze[r][c], eaten ? CELL_EMPTY : CELL_DOT) << c << "," << r;
        }
}

TEST_F(Eating, NextPositionWrapsLikeTheStep) {
    // From column 2 a step left wraps to column 10 (13 columns): the dots
    // around (10, 6) go, the one in column 1 stays.
    std::vector<std::string> map = fx::open_map(13, 13, false);
    map[6][10] = '.';
    map[6][12] = '.';
    map[6][1] = '.';
    fx::make_grid(map);
    place_player(2, 6);
    dots_eaten = 0;
    eat_dots_around(-1, 0);
    EXPECT_EQ(maze[6][10], CELL_EMPTY);
    EXPECT_EQ(maze[6][12], CELL_EMPTY);
    EXPECT_EQ(maze[6][1], CELL_DOT);
    EXPECT_EQ(dots_eaten, 2);
}

TEST_F(Eating, DotUnderAMonsterIsEatenAndTheMarkStays) {
    std::vector<std::string> map = fx::open_map(13, 13, false);
    fx::make_grid(map);
    maze[4][6] = CELL_ACTOR_DOT;   // two above the next centre (6, 6)
    maze[6][8] = CELL_ACTOR;       // no dot under this one
    place_player(6, 7);
    dots_eaten = 0;
    eat_dots_around(0, -1);
    EXPECT_EQ(maze[4][6], CELL_ACTOR);
    EXPECT_EQ(maze[6][8], CELL_ACTOR);
    EXPECT_EQ(dots_eaten, 1);
    EXPECT_EQ(ate_dot, 1);
    eat_dots_around(0, -1);
    EXPECT_EQ(ate_dot, 0) << "cleared before every step";
}

}  // namespace
