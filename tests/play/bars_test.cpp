// Bars: when a drop happens, what a standing bar looks like over its life,
// the stock strip, the monster test under a new bar and the timer table.
#include <gtest/gtest.h>

#include "play/fixture.h"

using fx::after_frame;
using fx::key_for_frame;

namespace {

// The board of the frame tests: the slot's drop cell is (14, 14) and the
// player, running up column 12 from row 22, notes it in frame 6.
fx::Level arena() {
    fx::Level lv;
    lv.map = fx::open_map(40, 30);
    lv.map[14][10] = '-';
    lv.player_col = 12;
    lv.player_row = 22;
    lv.player_dir = DIR_UP;
    return lv;
}

// Middle of the band's centre line and the slot's left end mark.
constexpr int BAND_X = 87, BAND_Y = 101, MARK_X = 65;

// A stick of the strip at position k: red with a light red middle line.
void expect_stick(const fx::Snap& s, int k, bool lit) {
    int x = 7 * k + 3;
    for (int y = 471; y <= 479; y++) {
        EXPECT_EQ(s.px(x, y), lit ? LIGHTRED : BLACK) << "stick " << k << " y " << y;
        EXPECT_EQ(s.px(x - 1, y), lit ? RED : BLACK) << "stick " << k << " y " << y;
        EXPECT_EQ(s.px(x + 1, y), lit ? RED : BLACK) << "stick " << k << " y " << y;
    }
}

using Bars = fx::World;

TEST_F(Bars, DropWaitsUntilThePlayerIsClear) {
    key(key_for_frame(7), "Space");
    fx::Recorder rec;
    rec.arm(after_frame(1), after_frame(12), true);
    life(arena(), after_frame(12));
    // Five bars in hand: sticks at x = 3, 10, 17, 24, 31, nothing at 38.
    const fx::Snap& first = rec.at(after_frame(1));
    for (int k = 0; k < 5; k++) expect_stick(first, k, true);
    expect_stick(first, 5, false);
    for (int k = 7; k <= 11; k++) {
        EXPECT_EQ(rec.at(after_frame(k)).cell(14, 14), CELL_EMPTY) << "frame " << k;
        EXPECT_EQ(rec.at(after_frame(k)).bars_out, 0);
    }
    const fx::Snap& dropped = rec.at(after_frame(12));
    EXPECT_EQ(dropped.cell(14, 14), CELL_HBAR);
    EXPECT_EQ(dropped.cell(10, 14), CELL_HSLOT) << "the slot's code stays";
    EXPECT_EQ(dropped.bars_out, 1);
    EXPECT_EQ(dropped.timers_active, 1);
    EXPECT_EQ(dropped.px(BAND_X, BAND_Y), WHITE);
    EXPECT_EQ(dropped.px(BAND_X, BAND_Y - 1), LIGHTGRAY);
    EXPECT_EQ(dropped.px(BAND_X, BAND_Y + 2), DARKGRAY);
    for (int k = 0; k < 4; k++) expect_stick(dropped, k, true);
    expect_stick(dropped, 4, false);
}

TEST_F(Bars, StandingBarExpiresAndFallsOnTime) {
    // Dropped in frame 12 with a life of 100 frames.
    key(key_for_frame(7), "Space");
    const int f = 12;
    fx::Recorder rec;
    for (int d : {0, 79, 80, 99, 100, 101}) rec.arm(after_frame(f + d), after_frame(f + d), true);
    life(arena(), after_frame(f + 101));
    ASSERT_EQ(rec.at(after_frame(f)).cell(14, 14), CELL_HBAR);
    EXPECT_EQ(rec.at(after_frame(f + 79)).px(BAND_X, BAND_Y), WHITE);
    const fx::Snap& expiring = rec.at(after_frame(f + 80));
    EXPECT_EQ(expiring.px(BAND_X, BAND_Y), CYAN);
    EXPECT_EQ(expiring.px(BAND_X, BAND_Y + 1), LIGHTBLUE);
    EXPECT_EQ(expiring.px(BAND_X, BAND_Y - 2), BLUE);
    const fx::Snap& last = rec.at(after_frame(f + 99));
    EXPECT_EQ(last.cell(14, 14), CELL_HBAR);
    EXPECT_EQ(last.bars_out, 1);
    const fx::Snap& fallen = rec.at(after_frame(f + 100));
    EXPECT_EQ(fallen.cell(14, 14), CELL_EMPTY);
    EXPECT_EQ(fallen.bars_out, 0);
    EXPECT_EQ(fallen.timers_active, 0);
    EXPECT_EQ(fallen.px(BAND_X, BAND_Y), BLACK);
    EXPECT_EQ(fallen.px(MARK_X, BAND_Y), YELLOW);
    expect_stick(fallen, 4, true);
    // The player had been stopped below the bar (its code is in the
    // player's right column) and goes on once it has fallen.
    EXPECT_EQ(last.row, 17);
    EXPECT_EQ(rec.at(after_frame(f + 101)).row, 16);
}

TEST_F(Bars, SecondSpaceOnAStandingBarDoesNothing) {
    key(key_for_frame(7), "Space");
    key(key_for_frame(14), "Space");
    sound_on = 1;
    fx::Recorder rec;
    rec.arm(40, 60);
    RunResult r = life(arena(), 60);
    ASSERT_EQ(r.status, 4);
    EXPECT_EQ(rec.at(60).cell(14, 14), CELL_HBAR);
    EXPECT_EQ(rec.at(60).bars_out, 1);
    EXPECT_EQ(rec.at(60).timers_active, 1);
    // One drop chirp: its tones climb to 2 x 799 Hz once.
    int top_tones = 0;
    for (const HlTone& t : hl_sound_log()) top_tones += t.hz == 1598;
    EXPECT_EQ(top_tones, 1);
}

struct RefusedCase {
    const char* label;
    int16_t start_col, start_row, start_dir;
    int slot_col, slot_row;    // horizontal slot code cell
    int stock;
    bool standing_bar;         // the level brings one standing bar of its own
    int key_frame;
    int dcol, drow;            // the slot's drop cell
    bool drops;
};
class Requests : public fx::World, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(Requests, ARequestIsUsedUpOrWaits) {
    const RefusedCase& rc = GetParam();
    fx::Level lv;
    lv.map = fx::open_map(40, 30);
    lv.map[static_cast<size_t>(rc.slot_row)][static_cast<size_t>(rc.slot_col)] = '-';
    if (rc.standing_bar) {
        lv.map[25][30] = '-';
        lv.map[25][34] = 'h';
    }
    lv.player_col = rc.start_col;
    lv.player_row = rc.start_row;
    lv.player_dir = rc.start_dir;
    lv.bar_stock = rc.stock;
    key(key_for_frame(rc.key_frame), "Space");
    sound_on = 1;
    fx::Recorder rec;
    rec.arm(after_frame(1), after_frame(1));
    RunResult r = life(lv, 70);
    ASSERT_EQ(r.status, 4);
    EXPECT_EQ(player.trap_col == rc.dcol && player.trap_row == rc.drow, true)
        << "the slot was passed: drop cell " << player.trap_col << "," << player.trap_row;
    EXPECT_EQ(maze[rc.drow][rc.dcol], rc.drops ? CELL_HBAR : CELL_EMPTY);
    EXPECT_EQ(bars_out, (rc.drops ? 1 : 0) + (rc.standing_bar ? 1 : 0));
    bool chirp = false;
    for (const HlTone& t : hl_sound_log()) chirp = chirp || t.hz == 1598;
    EXPECT_EQ(chirp, rc.drops);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Requests,
    ::testing::Values(
        // Before any slot the request waits only within two cells of (0, 0)
        // and then drops into the slot passed on the way down.
        RefusedCase{"NearCellZeroWaits", 2, 2, DIR_DOWN, 0, 5, 5, false, 1, 4, 5, true},
        RefusedCase{"NoSlotYetIsUsedUp", 3, 2, DIR_DOWN, 1, 5, 5, false, 1, 5, 5, false},
        RefusedCase{"NoStock", 12, 22, DIR_UP, 10, 14, 0, false, 7, 14, 14, false},
        RefusedCase{"AllBarsOut", 12, 22, DIR_UP, 10, 14, 1, true, 7, 14, 14, false},
        RefusedCase{"OneLeftInHand", 12, 22, DIR_UP, 10, 14, 2, true, 7, 14, 14, true}),
    [](const ::testing::TestParamInfo<RefusedCase>& i) { return std::string(i.param.label); });

// ---- The routines on a hand-built grid ----

class BarGrid : public fx::World {
protected:
    void grid_with_hslot() {
        std::vector<std::string> map = fx::open_map(20, 20, false);
        map[10][5] = '-';
        fx::make_grid(map);
        player.col = 15;
        player.row = 3;
        drop_col() = 9;
        drop_row() = 10;
        slot_horizontal = 1;
        bar_stock = 20;
        bars_out = 0;
        bar_life = 100;
    }
};

struct ClearCase {
    const char* label;
    int vertical;
    int dc, dr;                 // drop cell
    int mc, mr;                 // monster centre cell (-1: none)
    uint8_t mark;
    int16_t clear;
};
class UnderTheBar : public BarGrid, public ::testing::WithParamInterface<ClearCase> {};

TEST_P(UnderTheBar, MonsterCentresThatTheBarHolds) {
    const ClearCase& cc = GetParam();
    fx::make_grid(fx::open_map(20, 20, false));
    if (cc.mc >= 0) maze[cc.mr][cc.mc] = cc.mark;
    drop_col() = static_cast<int16_t>(cc.dc);
    drop_row() = static_cast<int16_t>(cc.dr);
    EXPECT_EQ(cc.vertical ? vslot_clear() : hslot_clear(), cc.clear);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, UnderTheBar,
    ::testing::Values(
        ClearCase{"HTwoRowsAbove", 0, 9, 10, 7, 8, CELL_ACTOR, 0},
        ClearCase{"HTwoRowsBelowWithDot", 0, 9, 10, 7, 12, CELL_ACTOR_DOT, 0},
        ClearCase{"HThreeRowsAway", 0, 9, 10, 7, 13, CELL_ACTOR, 1},
        ClearCase{"HOtherColumn", 0, 9, 10, 8, 10, CELL_ACTOR, 1},
        ClearCase{"HNobody", 0, 9, 10, -1, -1, 0, 1},
        ClearCase{"VLeftEnd", 1, 9, 10, 7, 8, CELL_ACTOR, 0},
        ClearCase{"VRightEnd", 1, 9, 10, 11, 8, CELL_ACTOR_DOT, 0},
        ClearCase{"VThreeColumnsAway", 1, 9, 10, 12, 8, CELL_ACTOR, 1},
        ClearCase{"VOtherRow", 1, 9, 10, 9, 9, CELL_ACTOR, 1},
        // Near the edge the cells looked at lie partly outside the grid,
        // where nothing stands.
        ClearCase{"HTopEdgeMonster", 0, 2, 0, 0, 1, CELL_ACTOR, 0},
        ClearCase{"HTopEdgeNobody", 0, 2, 0, -1, -1, 0, 1},
        ClearCase{"VTopEdge", 1, 0, 1, -1, -1, 0, 1},
        ClearCase{"VLeftEdgeMonster", 1, 1, 5, 0, 3, CELL_ACTOR, 0},
        ClearCase{"HBottomEdgeMonster", 0, 19, 19, 17, 18, CELL_ACTOR, 0}),
    [](const ::testing::TestParamInfo<ClearCase>& i) { return std::string(i.param.label); });

// With every timer in use a drop is used up and nothing drops, on a monster
// or not: the bar stays in hand, the grid, the screen and the stock strip
// are as they were, and the game goes on.
TEST_F(BarGrid, DropWithEveryTimerInUseKeepsTheBarInHand) {
    for (bool monster : {false, true}) {
        SCOPED_TRACE(monster ? "monster under the bar" : "free bar");
        grid_with_hslot();
        if (monster) maze[8][7] = CELL_ACTOR;
        for (BarTimer& b : bar_timers) b.active = 1;
        std::vector<uint8_t> before(gfx_pixels(), gfx_pixels() + GFX_W * GFX_H);
        int16_t pending = 1;
        RunResult r = run_catching([&] { pending = drop_bar(); });
        EXPECT_FALSE(r.exited) << r.output;
        EXPECT_EQ(pending, 0) << "the request is used up";
        EXPECT_EQ(maze[10][9], CELL_EMPTY);
        EXPECT_EQ(bars_out, 0);
        EXPECT_EQ(std::vector<uint8_t>(gfx_pixels(), gfx_pixels() + GFX_W * GFX_H), before);
        // A timer that comes free lets the next request drop.
        bar_timers[4].active = 0;
        EXPECT_EQ(drop_bar(), 0);
        EXPECT_EQ(maze[10][9], CELL_HBAR);
        EXPECT_EQ(bars_out, 1);
        EXPECT_EQ(bar_timers[4].active, monster ? 0 : 1);
        world_free_level();
        fresh_graphics();
    }
}

// A dot in the drop cell is crushed by the bar and counts as eaten, so the
// dots left can still all be eaten; a drop cell without a dot counts nothing.
TEST_F(BarGrid, DotInTheDropCellCountsAsEaten) {
    for (bool dot : {false, true}) {
        SCOPED_TRACE(dot ? "dot in the drop cell" : "empty drop cell");
        grid_with_hslot();
        if (dot) maze[10][9] = CELL_DOT;
        dots_total = 3;
        dots_eaten = 1;
        EXPECT_EQ(drop_bar(), 0);
        EXPECT_EQ(maze[10][9], CELL_HBAR);
        EXPECT_EQ(dots_eaten, dot ? 2 : 1);
        // The bar falls: the cell is empty, with nothing more to eat there.
        bar_timers[0].age = bar_life;
        age_bar_timers();
        EXPECT_EQ(maze[10][9], CELL_EMPTY);
        EXPECT_EQ(dots_eaten, dot ? 2 : 1);
        world_free_level();
        fresh_graphics();
    }
}

// The strip has room for 80 sticks left of the side panel (x = 559 on):
// a longer stock shows as many as fit, lit or darkened, and never draws
// over the panel.
TEST_F(BarGrid, StockStripStopsBeforeThePanel) {
    struct { int stock; int shown; } cases[] = {{5, 5}, {79, 79}, {80, 80}, {81, 80}, {300, 80}};
    for (const auto& k : cases) {
        SCOPED_TRACE("bar_stock " + std::to_string(k.stock));
        fresh_graphics();
        setfillstyle(SOLID_FILL, MAGENTA);
        bar(559, 440, 639, 479);
        bar_stock = static_cast<int16_t>(k.stock);
        bars_out = 0;
        for (int16_t i = 0; i < bar_stock - bars_out; i++) draw_stock_bar(1, static_cast<int16_t>(bar_stock - i));
        std::vector<uint8_t> px(gfx_pixels(), gfx_pixels() + GFX_W * GFX_H);
        int lit = 0;
        for (int s = 0; s < 80; s++) lit += px[475 * GFX_W + 7 * s + 3] == LIGHTRED;
        EXPECT_EQ(lit, k.shown);
        EXPECT_EQ(fx::count_colour(px, 559, 440, 639, 479, MAGENTA), 81 * 40);
        // Dropping every bar darkens what is shown, and nothing else.
        for (int16_t n = 1; n <= bar_stock; n++) draw_stock_bar(0, n);
        px.assign(gfx_pixels(), gfx_pixels() + GFX_W * GFX_H);
        EXPECT_EQ(fx::count_colour(px, 0, 471, 558, 479, BLACK), 559 * 9);
        EXPECT_EQ(fx::count_colour(px, 559, 440, 639, 479, MAGENTA), 81 * 40);
    }
}

TEST_F(BarGrid, FreeTimerIsTheFirstInactiveOne) {
    for (BarTimer& b : bar_timers) b.active = 1;
    bar_timers[6].active = 0;
    EXPECT_EQ(alloc_bar_timer(), 6);
    clear_bar_timers();
    for (const BarTimer& b : bar_timers) EXPECT_EQ(b.active, 0);
    EXPECT_EQ(alloc_bar_timer(), 0);
}

TEST_F(BarGrid, BarOnAMonsterGetsNoTimer) {
    grid_with_hslot();
    maze[12][7] = CELL_ACTOR;
    EXPECT_EQ(drop_bar(), 0);
    EXPECT_EQ(maze[10][9], CELL_HBAR);
    EXPECT_EQ(bars_out, 1);
    for (const BarTimer& b : bar_timers) EXPECT_EQ(b.active, 0);
}

TEST_F(BarGrid, BarOlderThanItsLifeFallsAtOnce) {
    // A bar handed over by a prey captured in the last frame of its hold.
    grid_with_hslot();
    maze[10][9] = CELL_HBAR;
    bars_out = 1;
    bar_timers[2] = BarTimer{9, 10, 1, 0, static_cast<int16_t>(bar_life + 1)};
    age_bar_timers();
    EXPECT_EQ(bar_timers[2].active, 0);
    EXPECT_EQ(maze[10][9], CELL_EMPTY);
    EXPECT_EQ(bars_out, 0);
    EXPECT_EQ(getpixel(7 * 5 - 5, 7 * 10 + 3), YELLOW) << "slot drawn empty with its end mark";
    EXPECT_EQ(getpixel(7 * 19 + 3, 475), LIGHTRED) << "the bar is back in the strip";
}

TEST_F(BarGrid, VerticalDropLooksAtTheVerticalSlot) {
    grid_with_hslot();
    slot_horizontal = 0;
    drop_col() = 5;
    drop_row() = 14;
    EXPECT_EQ(drop_bar(), 0);
    EXPECT_EQ(maze[14][5], CELL_VBAR);
    int t = -1;
    for (int i = 0; i < N_BAR_TIMERS; i++)
        if (bar_timers[i].active) t = i;
    ASSERT_GE(t, 0);
    EXPECT_EQ(bar_timers[t].vertical, 1);
    EXPECT_EQ(bar_timers[t].col, 5);
    EXPECT_EQ(bar_timers[t].row, 14);
    EXPECT_EQ(getpixel(7 * 5 + 3, 7 * 10 + 10), WHITE) << "band anchored four rows above the code";
}

}  // namespace
