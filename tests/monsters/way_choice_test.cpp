// How chasers and prey choose their way: the open exits, the way-choice
// table situation by situation with the random numbers it draws, the pull
// towards (or away from) the player, and the pen.
#include <gtest/gtest.h>

#include "actors/actors.h"
#include "monsters_fixture.h"
#include "platform/dos.h"
#include "support/harness.h"

namespace {

const int C = 7;  // centre cell of the middle coarse block of a 3x3 map

TEST(Random, FirstTwentyNumbersFollowTheGenerator) {
    dos_srand_reset();
    RandModel m;
    for (int i = 0; i < 20; ++i) EXPECT_EQ(dos_rand(), m.next()) << "number " << i + 1;
}

TEST(DirIndex, CodesAndTheirInverse) {
    EXPECT_EQ(dir_index(DIR_UP), 0);
    EXPECT_EQ(dir_index(DIR_DOWN), 1);
    EXPECT_EQ(dir_index(DIR_LEFT), 2);
    EXPECT_EQ(dir_index(DIR_RIGHT), 3);
    EXPECT_EQ(dir_index(0x100 | DIR_LEFT), 2);  // only the low byte counts
    for (int16_t d : {0, 1, 13, 71, 73, 76, 78, 79, 81, 255, -1}) EXPECT_EQ(dir_index(d), -1) << d;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(dir_index(dir_letters[i]), i);
}

// The numbers on both sides of each boundary, found by hand in the
// generator's sequence (seed 1): which draw gives them, and the side the
// coin takes for them.
TEST(CoinChoice, TakesAOnlyFrom16001To31999) {
    struct { int draw; int value; int16_t result; } cases[] = {
        {1, 346, DIR_DOWN},       {5033, 32000, DIR_DOWN}, {5554, 32767, DIR_DOWN},
        {14171, 16000, DIR_DOWN}, {1797, 16001, DIR_UP},   {46903, 16002, DIR_UP},
        {56786, 31999, DIR_UP},   {53139, 0, DIR_DOWN},    {18971, 15999, DIR_DOWN},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE("number " + std::to_string(k.value));
        dos_srand_reset();
        for (int i = 1; i < k.draw; ++i) dos_rand();
        EXPECT_EQ(dos_rand(), k.value) << "draw " << k.draw;
        dos_srand_reset();
        for (int i = 1; i < k.draw; ++i) dos_rand();
        EXPECT_EQ(coin_choice(DIR_UP, DIR_DOWN), k.result);
    }
}

// ---- Open exits --------------------------------------------------------------

struct ExitCase {
    const char* name;
    int dcol, drow;  // cell to change, relative to the centre
    uint8_t code;
    int closed;      // the exit it closes (-1: none)
};

class CountExits : public ::testing::TestWithParam<ExitCase> {};

TEST_P(CountExits, OneCellOnTheLineBeyondTheBlock) {
    const ExitCase& e = GetParam();
    fresh_world();
    build_grid({"     ", "     ", "     ", "     ", "     "});
    const int c = 12, r = 12;
    maze[r + e.drow][c + e.dcol] = e.code;
    int n = count_exits(c, r);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(exit_open[i], i == e.closed ? 0 : 1) << "exit " << i;
    EXPECT_EQ(n, e.closed < 0 ? 4 : 3);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, CountExits,
    ::testing::Values(
        ExitCase{"wall_up", 2, -3, CELL_WALL, 0}, ExitCase{"dot_is_free", 0, -3, CELL_DOT, -1},
        ExitCase{"monster_down", 0, 3, CELL_ACTOR_DOT, 1}, ExitCase{"bar_left", -3, 1, CELL_VBAR, 2},
        ExitCase{"door_right", 3, -1, CELL_VDOOR, 3},
        ExitCase{"hslot_at_up_corner", -2, -3, CELL_HSLOT, -1}, ExitCase{"hslot_off_corner", -1, -3, CELL_HSLOT, 0},
        ExitCase{"hslot_at_down_corner", -2, 3, CELL_HSLOT, -1},
        ExitCase{"vslot_at_left_corner", -3, -2, CELL_VSLOT, -1}, ExitCase{"vslot_off_corner", -3, -1, CELL_VSLOT, 2},
        ExitCase{"vslot_at_right_corner", 3, -2, CELL_VSLOT, -1},
        ExitCase{"hslot_in_a_vertical_corner", -3, -2, CELL_HSLOT, 2},
        ExitCase{"beyond_the_line_is_ignored", 0, -4, CELL_WALL, -1},
        ExitCase{"outside_the_line_ends", 3, -3, CELL_WALL, -1}),
    [](const ::testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.name); });

// At the edge the exit wraps; the blocks beyond it are free here (see
// edges_and_marks_test.cpp for blocks that are not).
TEST(CountExitsEdges, OpenAtTheEdgeOntoAFreeBlock) {
    fresh_world();
    build_grid({" # ", "###", " # "}, CELL_WALL, CELL_WALL);
    EXPECT_EQ(count_exits(2, 2), 2);  // up and left wrap, down and right are walls
    EXPECT_EQ(exit_open[0], 1);
    EXPECT_EQ(exit_open[2], 1);
    EXPECT_EQ(count_exits(12, 12), 2);  // down and right wrap
    EXPECT_EQ(exit_open[1], 1);
    EXPECT_EQ(exit_open[3], 1);
}

TEST(CountExitsEdges, BlockOutsideTheGridEndsTheProgram) {
    struct { int16_t col, row; } outside[] = {{1, 7}, {7, 1}, {13, 7}, {7, 13}};
    for (const auto& at : outside) {
        fresh_world();
        build_grid({"   ", "   ", "   "});
        RunResult r = run_catching([&] { count_exits(at.col, at.row); });
        EXPECT_TRUE(r.exited) << at.col << "," << at.row;
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.output, "Evento imposible...\n");
    }
}

// ---- Bars across a block -----------------------------------------------------

TEST(TouchesBar, RightColumnForHorizontalBottomRowForVertical) {
    struct { int dc, dr; uint8_t code; int touches; } cases[] = {
        {2, -2, CELL_HBAR, 1}, {2, 0, CELL_HBAR, 1}, {2, 2, CELL_HBAR, 1},
        {1, 0, CELL_HBAR, 0}, {-2, 0, CELL_HBAR, 0}, {0, 2, CELL_HBAR, 0}, {3, 0, CELL_HBAR, 0},
        {-2, 2, CELL_VBAR, 1}, {0, 2, CELL_VBAR, 1}, {2, 2, CELL_VBAR, 1},
        {0, -2, CELL_VBAR, 0}, {2, 0, CELL_VBAR, 0}, {0, 3, CELL_VBAR, 0},
        {2, 0, CELL_HSLOT, 0}, {0, 2, CELL_VSLOT, 0},
    };
    for (const auto& t : cases) {
        fresh_world();
        build_grid({"     ", "     ", "     ", "     ", "     "});
        maze[12 + t.dr][12 + t.dc] = t.code;
        EXPECT_EQ(touches_bar(12, 12), t.touches) << t.dc << "," << t.dr << " code " << int(t.code);
        release_bar(12, 12);
        EXPECT_EQ(maze[12 + t.dr][12 + t.dc], t.touches ? uint8_t{CELL_EMPTY} : t.code);
    }
}

TEST(ReleaseBar, RemovesOnlyTheFirstBarFound) {
    fresh_world();
    build_grid({"     ", "     ", "     ", "     ", "     "});
    maze[14][11] = CELL_VBAR;
    maze[13][14] = CELL_HBAR;
    release_bar(12, 12);
    EXPECT_EQ(maze[13][14], CELL_EMPTY);
    EXPECT_EQ(maze[14][11], CELL_VBAR);
    EXPECT_EQ(touches_bar(12, 12), 1);
}

// ---- The way-choice table ----------------------------------------------------

struct WayCase {
    const char* name;
    std::vector<std::string> map;  // 3x3 coarse map, the chaser in the middle
    int16_t dir;
    int16_t odds;
    int player_col, player_row;
    int16_t expected;   // 0: decided by the coin below
    int toss_draw;      // with expected 0: this draw's parity picks a (odd) or b
    int16_t toss_a, toss_b;
    int draws;
};

class ChaserWay : public ::testing::TestWithParam<WayCase> {};

TEST_P(ChaserWay, DirectionStepAndNumbersDrawn) {
    const WayCase& w = GetParam();
    fresh_world();
    build_grid(w.map);
    chase_odds = w.odds;
    put_player(w.player_col, w.player_row);
    Actor* c = put_chaser(C, C, w.dir);

    EXPECT_EQ(update_chaser(0), 0);
    int16_t expected = w.expected;
    if (expected == 0) expected = (RandModel().nth(w.toss_draw) & 1) ? w.toss_a : w.toss_b;
    EXPECT_EQ(c->dir, expected);
    EXPECT_EQ(draws_so_far(), w.draws);

    int n = 0;
    for (int i = 0; i < 4; ++i) n += exit_open[i];
    int dc = 0, dr = 0;
    if (n > 0) {
        dc = expected == DIR_LEFT ? -1 : expected == DIR_RIGHT ? 1 : 0;
        dr = expected == DIR_UP ? -1 : expected == DIR_DOWN ? 1 : 0;
    }
    EXPECT_EQ(c->col, C + dc);
    EXPECT_EQ(c->row, C + dr);
    EXPECT_EQ(c->x, 7 * c->col - 14);
    EXPECT_EQ(c->y, 7 * c->row - 14);
    if (n > 0) {
        EXPECT_EQ(maze[C][C], CELL_EMPTY);
    }
    EXPECT_EQ(maze[c->row][c->col], CELL_ACTOR);
}

const int FAR = 40;
INSTANTIATE_TEST_SUITE_P(
    Situations, ChaserWay,
    ::testing::Values(
        WayCase{"straight_corridor_keeps_on", {"###", "   ", "###"}, DIR_RIGHT, 5, C, FAR, DIR_RIGHT, 0, 0, 0, 0},
        WayCase{"vertical_corridor_keeps_on", {"# #", "# #", "# #"}, DIR_UP, 5, FAR, FAR, DIR_UP, 0, 0, 0, 0},
        WayCase{"dead_end_turns_back", {"###", "  #", "###"}, DIR_RIGHT, 5, FAR, C, DIR_LEFT, 0, 0, 0, 0},
        WayCase{"l_corner_takes_the_side", {"###", "  #", "# #"}, DIR_RIGHT, 5, C, -FAR, DIR_DOWN, 0, 0, 0, 0},
        WayCase{"l_corner_other_side", {"# #", "#  ", "###"}, DIR_DOWN, 5, C, FAR, DIR_RIGHT, 0, 0, 0, 0},
        // Forward open, back closed, one side: choose between them.
        WayCase{"forward_or_side_follows", {"###", "#  ", "# #"}, DIR_RIGHT, 30000, C, FAR, DIR_DOWN, 0, 0, 0, 1},
        // Only the two sides: never back, the closer side.
        WayCase{"sides_only_closer", {"# #", "# #", "# #"}, DIR_RIGHT, 30000, C, FAR, DIR_DOWN, 0, 0, 0, 1},
        WayCase{"t_head_on_up", {"# #", "  #", "# #"}, DIR_RIGHT, 30000, C, -FAR, DIR_UP, 0, 0, 0, 1},
        WayCase{"t_head_on_down", {"# #", "  #", "# #"}, DIR_RIGHT, 30000, C, FAR, DIR_DOWN, 0, 0, 0, 1},
        // A fork: forward and back open and a side.
        WayCase{"fork_side_closer", {"###", "   ", "# #"}, DIR_RIGHT, 30000, C, FAR, DIR_DOWN, 0, 0, 0, 1},
        WayCase{"fork_forward_closer", {"###", "   ", "# #"}, DIR_RIGHT, 30000, FAR, C, DIR_RIGHT, 0, 0, 0, 1},
        WayCase{"fork_tie_tosses", {"###", "   ", "# #"}, DIR_RIGHT, 30000, 20, 20, 0, 2, DIR_DOWN, DIR_RIGHT, 2},
        WayCase{"fork_odds_1_always_tosses", {"###", "   ", "# #"}, DIR_RIGHT, 1, C, FAR, 0, 2, DIR_DOWN, DIR_RIGHT, 2},
        WayCase{"fork_odds_0_never_follows", {"###", "   ", "# #"}, DIR_RIGHT, 0, C, FAR, 0, 2, DIR_DOWN, DIR_RIGHT, 2},
        // Forward and both sides, back closed: pick(S1, pick(S2, F)).
        WayCase{"three_ahead_forward_closer", {"# #", "#  ", "# #"}, DIR_RIGHT, 30000, FAR, C, DIR_RIGHT, 0, 0, 0, 2},
        // Crossing: pick(S1, pick(F, S2)); the inner choice ties and tosses.
        WayCase{"crossing_side_closer", {"# #", "   ", "# #"}, DIR_RIGHT, 30000, C, FAR, DIR_DOWN, 0, 0, 0, 3},
        // No exit: a way is chosen and stored, but the chaser stays.
        WayCase{"no_exit_stays", {"###", "# #", "###"}, DIR_RIGHT, 30000, C, FAR, DIR_DOWN, 0, 0, 0, 3},
        // A direction byte that names no way takes the first open exit.
        WayCase{"unknown_direction", {"###", "   ", "###"}, 0x41, 5, C, FAR, DIR_LEFT, 0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<WayCase>& info) { return std::string(info.param.name); });

// With chase_odds 1 every way is tossed, the inner choice first: at a
// crossing pick(S1, pick(F, S2)), with the back closed pick(S1, pick(S2, F)).
TEST(ChaserWayNested, InnerChoiceFirstThenTheFirstSide) {
    struct { const char* name; std::vector<std::string> map; int16_t inner_a, inner_b; } cases[] = {
        {"crossing", {"# #", "   ", "# #"}, DIR_RIGHT, DIR_UP},
        {"back_closed", {"# #", "#  ", "# #"}, DIR_UP, DIR_RIGHT},
    };
    for (const auto& k : cases) {
        int distinguished = 0;
        for (int skip = 0; skip < 8; ++skip) {
            SCOPED_TRACE(std::string(k.name) + " after " + std::to_string(skip) + " numbers");
            fresh_world();
            build_grid(k.map);
            chase_odds = 1;
            for (int i = 0; i < skip; ++i) dos_rand();
            put_player(C, FAR);
            Actor* c = put_chaser(C, C, DIR_RIGHT);  // first side: down
            update_chaser(0);
            RandModel m;
            int inner = (m.nth(skip + 2) & 1) ? k.inner_a : k.inner_b;
            int outer = (m.nth(skip + 4) & 1) ? DIR_DOWN : inner;
            EXPECT_EQ(c->dir, outer);
            EXPECT_EQ(draws_so_far(), skip + 4);
            distinguished += outer != DIR_DOWN;
        }
        EXPECT_GT(distinguished, 1) << k.name;
    }
}

// With a large chase_odds the closer way wins whatever numbers come up.
TEST(ChaserWayFork, LargeOddsAlwaysTakesTheCloserWay) {
    for (int skip = 0; skip < 60; ++skip) {
        fresh_world();
        build_grid({"###", "   ", "# #"});
        chase_odds = 30000;
        for (int i = 0; i < skip; ++i) dos_rand();
        put_player(C, FAR);
        Actor* c = put_chaser(C, C, DIR_RIGHT);
        update_chaser(0);
        EXPECT_EQ(c->dir, DIR_DOWN) << "after " << skip << " numbers";
    }
}

TEST(ChaserCatch, NoExitMakesNoTestAfterTheMove) {
    fresh_world();
    build_grid({"###", "# #", "###"});
    put_player(C + 3, C);  // three cells: caught only after a move
    Actor* c = put_chaser(C, C, DIR_RIGHT);
    EXPECT_EQ(update_chaser(0), 0);
    EXPECT_EQ(c->col, C);
}

// ---- Prey ----------------------------------------------------------------------

struct FleeCase {
    const char* name;
    int16_t odds;
    int player_col, player_row;
    int16_t expected;  // 0: the toss of draw 2 (odd: down, even: right)
    int draws;
};

class PreyWay : public ::testing::TestWithParam<FleeCase> {};

TEST_P(PreyWay, RunsAwayOnlyWhenTheNumberIsDivisible) {
    const FleeCase& f = GetParam();
    fresh_world();
    build_grid({"###", "   ", "# #"});
    flee_odds = f.odds;
    put_player(f.player_col, f.player_row);
    Actor* p = put_prey(C, C, DIR_RIGHT);
    EXPECT_EQ(update_prey(0), 0);
    int16_t toss = (RandModel().nth(2) & 1) ? DIR_DOWN : DIR_RIGHT;
    int16_t expected = f.expected ? f.expected : toss;
    EXPECT_EQ(p->dir, expected);
    EXPECT_EQ(draws_so_far(), f.draws);
    EXPECT_EQ(maze[p->row][p->col], CELL_ACTOR);
}

INSTANTIATE_TEST_SUITE_P(
    Odds, PreyWay,
    ::testing::Values(FleeCase{"odds_1_away_from_player_below", 1, C, FAR, DIR_RIGHT, 1},
                      FleeCase{"odds_1_away_from_player_ahead", 1, FAR, C, DIR_DOWN, 1},
                      FleeCase{"odds_1_tie_tosses", 1, 20, 20, 0, 2},
                      FleeCase{"large_odds_tosses", 30000, C, FAR, 0, 2},
                      FleeCase{"odds_0_never_flees", 0, C, FAR, 0, 2}),
    [](const ::testing::TestParamInfo<FleeCase>& info) { return std::string(info.param.name); });

// ---- The pen ---------------------------------------------------------------------

TEST(Pen, InLineWithTheDoorStepsOut) {
    struct { int dcol, drow; uint8_t code; int16_t way; } doors[] = {
        {-2, 3, CELL_HDOOR, DIR_DOWN}, {-2, -3, CELL_HDOOR, DIR_UP},
        {-3, -2, CELL_VDOOR, DIR_LEFT}, {3, -2, CELL_VDOOR, DIR_RIGHT}};
    for (const auto& d : doors) {
        SCOPED_TRACE(d.way);
        fresh_world();
        build_grid({".....", ".....", ".....", ".....", "....."});
        maze[12 + d.drow][12 + d.dcol] = d.code;
        Actor* c = put_chaser(12, 12, DIR_LEFT, TRAP_PEN);
        EXPECT_EQ(maze[12][12], CELL_ACTOR_DOT);
        EXPECT_EQ(update_chaser(0), 0);
        EXPECT_EQ(c->trap_state, TRAP_FREE);
        EXPECT_EQ(c->dir, d.way);
        int dc = d.way == DIR_LEFT ? -1 : d.way == DIR_RIGHT ? 1 : 0;
        int dr = d.way == DIR_UP ? -1 : d.way == DIR_DOWN ? 1 : 0;
        EXPECT_EQ(c->col, 12 + dc);
        EXPECT_EQ(c->row, 12 + dr);
        EXPECT_EQ(maze[12][12], CELL_DOT);                 // the cell left keeps its dot
        EXPECT_EQ(maze[c->row][c->col], CELL_ACTOR_DOT);   // marked over the dot there
        EXPECT_EQ(draws_so_far(), 0);
    }
}

// One column off the door: still penned, and its picks are plain coin tosses
// (one number each), not the chase (which would draw two with odds 1).
TEST(Pen, OneColumnOffKeepsWanderingByCoin) {
    fresh_world();
    build_grid({"###", "   ", "# #"});
    chase_odds = 1;
    maze[C + 3][C - 1] = CELL_HDOOR;  // the door's code beside the corner
    maze[C + 3][C - 2] = CELL_WALL;
    Actor* c = put_chaser(C, C, DIR_RIGHT, TRAP_PEN);
    EXPECT_EQ(update_chaser(0), 0);
    EXPECT_EQ(c->trap_state, TRAP_PEN);
    // Down is closed by the door cells: forward and back open, n = 2.
    EXPECT_EQ(c->dir, DIR_RIGHT);
    EXPECT_EQ(c->col, C + 1);
    EXPECT_EQ(draws_so_far(), 0);

    fresh_world();
    build_grid({"###", "   ", "# #"});
    chase_odds = 1;
    maze[C - 3][C - 1] = CELL_HDOOR;  // a door above, one column off; below is open
    c = put_chaser(C, C, DIR_RIGHT, TRAP_PEN);
    update_chaser(0);
    EXPECT_EQ(c->trap_state, TRAP_PEN);
    // The first number, 346, lies below 16001: the coin gives the second
    // way of pick(down, right).
    EXPECT_EQ(c->dir, DIR_RIGHT);
    EXPECT_EQ(draws_so_far(), 1);
}

// At the edge of the grid the cells where a door would be lie outside it:
// they hold nothing. The fixture puts door codes there, so a read past the
// edge would find a door.
TEST(Pen, NoDoorIsFoundOutsideTheGrid) {
    struct { int col, row; } corners[] = {{2, 2}, {2, 12}, {12, 2}, {12, 12}};
    for (const auto& k : corners) {
        SCOPED_TRACE(k.col * 100 + k.row);
        fresh_world();
        build_grid({"   ", "   ", "   "}, CELL_HDOOR, CELL_VDOOR);
        Actor* c = put_chaser(k.col, k.row, DIR_UP, TRAP_PEN);
        update_chaser(0);
        EXPECT_EQ(c->trap_state, TRAP_PEN);
    }
}

}  // namespace
