/*
 * Sets up the small worlds in which the monster tests run. fresh_world must come first, since it
 * drops the old grid and zeroes the monster counts; build_grid then points the global maze at
 * storage kept here, and put_chaser and put_prey write their marks into that maze. The grid is
 * taken back when a test ends, so the next one starts without it.
 */
#include "monsters_fixture.h"

#include "level_format.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/dos.h"
#include "platform/graphics.h"
#include "play/play.h"
#include "state/state.h"
#include "support/harness.h"

namespace {
enum { PAD = 3 };
std::vector<std::vector<uint8_t>> g_rows;
std::vector<uint8_t*> g_table;
}  // namespace

// Draws one number itself and finds its position in a fresh model sequence, so each call moves the
// generator on by one. Right after a reset it returns 0; -1 means no match in 100000 draws.
int draws_so_far() {
    int v = dos_rand();
    RandModel m;
    for (int i = 0; i < 100000; ++i)
        if (m.next() == v) return i;
    return -1;
}

void fresh_world() {
    take_back_grid();
    fresh_graphics();
    world_reset();
    dos_srand_reset();
    sound_on = 0;
    vsync_on = 0;
    if (!alloc_popup_texts()) std::abort();
    // The texts can be written only once alloc_popup_texts has succeeded.
    for (int i = 0; i < N_POPUPS; ++i) popups[i].text[0] = 0;
    for (BarTimer& t : bar_timers) t = BarTimer{};
    for (Actor& a : chasers) a = Actor{};
    for (Actor& a : prey) a = Actor{};
    player = Actor{};
    n_chasers = n_prey = 0;
    score = 0;
    trap_bonus = 0;
    bar_stock = 5;
    bars_out = 0;
    chase_odds = 30000;
    flee_odds = 30000;
    bar_life = 100;
    has_door = 0;
    setfillstyle(SOLID_FILL, 0);
    put_player(200, 200);  // far from everything unless a test moves it
}

void take_back_grid() {
    // A maze pointer that was set elsewhere is left alone.
    if (!g_table.empty() && maze == g_table.data() + PAD) maze = maze_start = nullptr;
}

namespace {
// The tests here end without a fixture: the grid goes back at each test's end.
class TakeBackGrid : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { take_back_grid(); }
};
// The initialiser runs before main, which registers the listener without any call from a test;
// gtest then owns it.
const bool g_take_back_grid = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new TakeBackGrid);
    return true;
}();
}  // namespace

// Each character becomes 5 by 5 cells, so five strings of five give 25 by 25 inside a 31 by 31
// table. Both pointer levels are shifted by PAD, so indexes from -3 to 27 are valid there. The
// first string sets the width for all.
void build_grid(const std::vector<std::string>& coarse, uint8_t outside_rows, uint8_t outside_cols) {
    int rows = static_cast<int>(coarse.size()) * 5;
    int cols = static_cast<int>(coarse[0].size()) * 5;
    g_rows.assign(rows + 2 * PAD, std::vector<uint8_t>(cols + 2 * PAD, outside_cols));
    g_table.assign(rows + 2 * PAD, nullptr);
    for (int r = 0; r < rows + 2 * PAD; ++r) {
        bool outside = r < PAD || r >= rows + PAD;
        for (int c = 0; c < cols + 2 * PAD; ++c) {
            // The corners of the border count as outside rows.
            uint8_t v = outside ? outside_rows : outside_cols;
            if (!outside && c >= PAD && c < cols + PAD) {
                int code = level_cell_code(coarse[(r - PAD) / 5][(c - PAD) / 5]);
                v = static_cast<uint8_t>(code < 0 ? CELL_EMPTY : code);
            }
            g_rows[r][c] = v;
        }
        g_table[r] = g_rows[r].data() + PAD;
    }
    maze = g_table.data() + PAD;
    maze_start = maze;
    maze_rows = static_cast<int16_t>(rows);
    maze_cols = static_cast<int16_t>(cols);
}

namespace {
void place(Actor* a, int col, int row, int16_t dir) {
    a->col = static_cast<int16_t>(col);
    a->row = static_cast<int16_t>(row);
    // Left edge of the 5-cell block centred on col, at 7 pixels a cell: column 12 gives 70, the
    // start of column 10.
    a->x = static_cast<int16_t>(7 * col - 14);
    a->y = static_cast<int16_t>(7 * row - 14);
    a->dir = dir;
    a->start_col = a->col;
    a->start_row = a->row;
    a->start_dir = static_cast<uint8_t>(dir);
    a->trap_count = 0;
    a->anim = 0;
}
}  // namespace

Actor* put_chaser(int col, int row, int16_t dir, int16_t state) {
    Actor* a = &chasers[n_chasers++];
    place(a, col, row, dir);
    a->trap_state = state;
    // Only bit 0 of the old code survives beside the mark, so the grid must be built before.
    maze[row][col] = static_cast<uint8_t>((maze[row][col] & 1) | CELL_ACTOR);
    return a;
}

Actor* put_prey(int col, int row, int16_t dir) {
    Actor* a = &prey[n_prey++];
    place(a, col, row, dir);
    a->trap_state = TRAP_FREE;
    maze[row][col] = static_cast<uint8_t>((maze[row][col] & 1) | CELL_ACTOR);
    return a;
}

// Leaves no mark in the maze, so it works without a grid and can be repeated to move the player.
void put_player(int col, int row) {
    player.col = static_cast<int16_t>(col);
    player.row = static_cast<int16_t>(row);
    player.x = static_cast<int16_t>(7 * col - 14);
    player.y = static_cast<int16_t>(7 * row - 14);
    player.dir = DIR_RIGHT;
}

std::vector<uint8_t> screen_copy() { return std::vector<uint8_t>(gfx_pixels(), gfx_pixels() + GFX_W * GFX_H); }
