// Bars holding monsters (bonus, life, colours, release), catching the player
// and capturing prey.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "monsters_fixture.h"
#include "platform/backend.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "play/play.h"
#include "state/state.h"
#include "support/harness.h"

namespace {

const std::vector<std::string> kOpen5 = {"     ", "     ", "     ", "     ", "     "};
const std::vector<std::string> kOpen7x5 = {"       ", "       ", "       ", "       ", "       "};

// Holds a monster at (col, row) moving down with a horizontal bar in its
// right column, as a drop at (col + 2, row) leaves it.
void lay_bar_across(int col, int row) {
    maze[row][col + 2] = CELL_HBAR;
    drop_col() = static_cast<int16_t>(col + 2);
    drop_row() = static_cast<int16_t>(row);
}

// A pixel of a horizontal bar's band (code cell col, row) in the middle of
// the band, with its colour in each style.
struct BarProbe { int x = -1, y = -1; uint8_t slot = 0, standing = 0, expiring = 0; };

BarProbe hbar_probe(int col, int row) {
    std::vector<uint8_t> look[3];
    for (int style = 0; style < 3; ++style) {
        fresh_graphics();
        draw_hbar(static_cast<int16_t>(col - 4), static_cast<int16_t>(row), static_cast<int16_t>(style));
        look[style] = screen_copy();
    }
    BarProbe p;
    int cx = 7 * (col - 2);
    for (int y = 7 * (row - 1); y < 7 * (row + 2) && p.x < 0; ++y)
        for (int x = cx; x < cx + 7; ++x) {
            int i = y * GFX_W + x;
            if (look[BAR_STANDING][i] != look[BAR_EXPIRING][i] && look[BAR_STANDING][i] != look[BAR_SLOT][i]) {
                p.x = x;
                p.y = y;
                p.slot = look[BAR_SLOT][i];
                p.standing = look[BAR_STANDING][i];
                p.expiring = look[BAR_EXPIRING][i];
                break;
            }
        }
    return p;
}

uint8_t stick_colour(int k) { return static_cast<uint8_t>(getpixel(7 * k + 3, max_y - 4)); }

// ---- The bonus of a new hold ---------------------------------------------------

struct BonusCase {
    const char* name;
    std::string kinds;                 // 'c' chaser, 'p' prey, held one after another
    std::vector<const char*> texts;    // the pop-up of each new hold
    int16_t bonus;
};

class HoldBonus : public ::testing::TestWithParam<BonusCase> {};

TEST_P(HoldBonus, PointsGrowWithTheMonstersHeld) {
    const BonusCase& b = GetParam();
    fresh_world();
    build_grid(kOpen7x5);
    const int spots[][2] = {{7, 7}, {17, 7}, {27, 7}, {7, 17}};
    int32_t expected_score = 0;
    for (size_t i = 0; i < b.kinds.size(); ++i) {
        SCOPED_TRACE(i);
        int col = spots[i][0], row = spots[i][1];
        bool is_prey = b.kinds[i] == 'p';
        Actor* m = is_prey ? put_prey(col, row, DIR_DOWN) : put_chaser(col, row, DIR_DOWN);
        lay_bar_across(col, row);
        int16_t r = is_prey ? update_prey(static_cast<int16_t>(n_prey - 1)) : update_chaser(static_cast<int16_t>(n_chasers - 1));
        EXPECT_EQ(r, 0);
        EXPECT_EQ(m->trap_state, TRAP_HBAR);
        EXPECT_EQ(m->trap_count, 1);
        EXPECT_EQ(m->trap_col, col + 2);
        EXPECT_EQ(m->trap_row, row);
        EXPECT_EQ(m->col, col);
        EXPECT_EQ(m->row, row);
        if (is_prey) {
            EXPECT_EQ(m->anim, 1);  // goes on animating where it stands
        }
        const PopupSlot& pop = popups[i];
        EXPECT_EQ(pop.active, 1);
        EXPECT_EQ(pop.age, 0);
        EXPECT_EQ(pop.x, m->x);
        EXPECT_EQ(pop.y, m->y);
        EXPECT_STREQ(pop.text, b.texts[i]);
        expected_score += std::atoi(b.texts[i]);
        EXPECT_EQ(score, expected_score);
    }
    EXPECT_EQ(trap_bonus, b.bonus);
    // Later frames of the same holds pay nothing more.
    for (int16_t i = 0; i < n_chasers; ++i) update_chaser(i);
    for (int16_t i = 0; i < n_prey; ++i) update_prey(i);
    EXPECT_EQ(score, expected_score);
    EXPECT_EQ(popups[b.kinds.size()].active, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Holds, HoldBonus,
    ::testing::Values(BonusCase{"one_chaser", "c", {"100"}, 1},
                      BonusCase{"second_chaser", "cc", {"100", "200"}, 2},
                      BonusCase{"one_prey", "p", {"300"}, 3},
                      BonusCase{"prey_with_a_held_chaser", "cp", {"100", "400"}, 4},
                      BonusCase{"chaser_with_a_held_prey", "pc", {"300", "400"}, 4},
                      BonusCase{"two_of_each", "cpcp", {"100", "400", "500", "800"}, 8}),
    [](const ::testing::TestParamInfo<BonusCase>& info) { return std::string(info.param.name); });

// ---- The life of a hold ---------------------------------------------------------

TEST(HoldLife, BarLife100HoldsExactly100FramesThenLetsGo) {
    BarProbe probe = hbar_probe(14, 12);
    ASSERT_GE(probe.x, 0);
    fresh_world();
    build_grid(kOpen5);
    bar_life = 100;
    bar_stock = 3;
    bars_out = 1;
    Actor* c = put_chaser(12, 12, DIR_DOWN);
    lay_bar_across(12, 12);
    for (int k = 1; k <= 100; ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(update_chaser(0), 0);
        ASSERT_EQ(c->trap_count, k);
        ASSERT_EQ(c->col, 12);
        ASSERT_EQ(c->row, 12);
        ASSERT_EQ(getpixel(probe.x, probe.y), k >= 80 ? probe.expiring : probe.standing);
    }
    EXPECT_EQ(trap_bonus, 1);
    EXPECT_EQ(stick_colour(2), 0);

    EXPECT_EQ(update_chaser(0), 0);  // frame 101
    EXPECT_EQ(maze[12][14], CELL_EMPTY);
    EXPECT_EQ(getpixel(probe.x, probe.y), probe.slot);
    EXPECT_EQ(bars_out, 0);
    EXPECT_EQ(stick_colour(2), 12);  // back in the stock strip
    EXPECT_EQ(c->trap_state, TRAP_FREE);
    EXPECT_EQ(c->trap_count, 0);
    EXPECT_EQ(trap_bonus, 0);
    EXPECT_EQ(std::abs(c->col - 12) + std::abs(c->row - 12), 1) << "it moves on in the same frame";
}

TEST(HoldLife, PreyIsLetGoAfterBarLifeToo) {
    fresh_world();
    build_grid(kOpen5);
    bar_life = 4;
    bars_out = 1;
    Actor* p = put_prey(12, 12, DIR_LEFT);
    maze[14][11] = CELL_VBAR;  // a vertical bar in its bottom row
    drop_col() = 11;
    drop_row() = 14;
    for (int k = 1; k <= 4; ++k) ASSERT_EQ(update_prey(0), 0);
    EXPECT_EQ(p->trap_state, TRAP_VBAR);
    EXPECT_EQ(trap_bonus, 3);
    EXPECT_EQ(p->anim, 4);
    update_prey(0);
    EXPECT_EQ(maze[14][11], CELL_EMPTY);
    EXPECT_EQ(p->trap_state, TRAP_FREE);
    EXPECT_EQ(trap_bonus, 0);
    EXPECT_EQ(bars_out, 0);
}

// With bar_life 0 the hold ends before it begins: the bar goes at once and
// the bonus, never raised, is not lowered either.
TEST(HoldLife, BarLifeZeroTakesNothingFromTheBonus) {
    fresh_world();
    build_grid(kOpen5);
    bar_life = 0;
    bars_out = 1;
    Actor* c = put_chaser(12, 12, DIR_DOWN);
    lay_bar_across(12, 12);
    EXPECT_EQ(update_chaser(0), 0);
    EXPECT_EQ(maze[12][14], CELL_EMPTY);
    EXPECT_EQ(trap_bonus, 0);
    EXPECT_EQ(bars_out, 0);
    EXPECT_EQ(c->trap_state, TRAP_FREE);
}

// A monster belongs to the bar that lies across it, whatever way it was going
// and wherever the player's last slot is: a vertical bar along a monster
// going down at a crossing, a horizontal one across a monster going right, a
// level's own bar over a monster that starts under it before any slot has
// been passed. The bar is drawn where it stands while it holds, its slot is
// drawn empty there when the hold ends, and nothing else on the board is
// touched.
struct OwnBarCase {
    const char* name;
    bool is_prey;
    int16_t dir;
    uint8_t code;
    int bar_dc, bar_dr;       // the bar's code cell relative to the monster
    bool dropped;             // drop cell = the bar (else no slot passed: 0, 0)
};

class OwnBar : public ::testing::TestWithParam<OwnBarCase> {};

TEST_P(OwnBar, HeldByTheBarAcrossIt) {
    const OwnBarCase& t = GetParam();
    fresh_world();
    build_grid(kOpen5);
    bar_life = 30;
    bars_out = 1;
    const int col = 12, row = 12;
    Actor* m = t.is_prey ? put_prey(col, row, t.dir) : put_chaser(col, row, t.dir);
    const int bc = col + t.bar_dc, br = row + t.bar_dr;
    maze[br][bc] = t.code;
    drop_col() = static_cast<int16_t>(t.dropped ? bc : 0);
    drop_row() = static_cast<int16_t>(t.dropped ? br : 0);
    const bool vertical = t.code == CELL_VBAR;
    // The band with its end marks, anchored four cells before the code.
    const int x0 = vertical ? 7 * bc : 7 * (bc - 4) - 5, x1 = vertical ? 7 * bc + 6 : 7 * (bc - 4) + 39;
    const int y0 = vertical ? 7 * (br - 4) - 5 : 7 * br, y1 = vertical ? 7 * (br - 4) + 39 : 7 * br + 6;
    auto stray_pixels = [&] {  // on the board, above the stock strip
        int n = 0;
        for (int y = 0; y < max_y - 8; ++y)
            for (int x = 0; x < 559; ++x)
                if (getpixel(x, y) != 0 && !(x >= x0 && x <= x1 && y >= y0 && y <= y1)) ++n;
        return n;
    };
    const int cx = vertical ? 7 * bc + 3 : 7 * (bc - 2) + 3, cy = vertical ? 7 * (br - 2) + 3 : 7 * br + 3;
    auto update = [&] { return t.is_prey ? update_prey(0) : update_chaser(0); };

    ASSERT_EQ(update(), 0);
    EXPECT_EQ(m->trap_state, vertical ? TRAP_VBAR : TRAP_HBAR);
    EXPECT_EQ(m->trap_col, bc);
    EXPECT_EQ(m->trap_row, br);
    EXPECT_EQ(getpixel(cx, cy), 15u) << "the bar is drawn standing where it is";
    EXPECT_EQ(stray_pixels(), 0);
    for (int f = 2; f <= 30; ++f) ASSERT_EQ(update(), 0);
    ASSERT_EQ(update(), 0);  // the hold ends
    EXPECT_EQ(maze[br][bc], CELL_EMPTY);
    EXPECT_EQ(m->trap_state, TRAP_FREE);
    EXPECT_EQ(getpixel(cx, cy), 0u) << "its slot is drawn empty";
    EXPECT_EQ(getpixel(vertical ? cx : x0, vertical ? y0 : cy), 14u) << "with its end mark";
    EXPECT_EQ(stray_pixels(), 0);
    EXPECT_EQ(bars_out, 0);
    EXPECT_EQ(trap_bonus, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Bars, OwnBar,
    ::testing::Values(OwnBarCase{"chaser_down_under_vertical_bar", false, DIR_DOWN, CELL_VBAR, 1, 2, true},
                      OwnBarCase{"prey_right_under_horizontal_bar", true, DIR_RIGHT, CELL_HBAR, 2, -1, true},
                      OwnBarCase{"chaser_under_level_bar_no_slot_passed", false, DIR_DOWN, CELL_HBAR, 2, 1, false},
                      OwnBarCase{"prey_under_level_bar_no_slot_passed", true, DIR_LEFT, CELL_VBAR, -2, 2, false}),
    [](const ::testing::TestParamInfo<OwnBarCase>& info) { return std::string(info.param.name); });

// A second bar dropped across a monster that is held already: when the hold
// ends the monster's own bar goes, and the second one stays, code and all.
TEST(HoldLife, HoldEndTakesTheMonstersOwnBar) {
    for (bool own_vertical : {true, false}) {
        SCOPED_TRACE(own_vertical ? "own bar vertical" : "own bar horizontal");
        fresh_world();
        build_grid(kOpen5);
        bar_life = 4;
        bar_stock = 3;
        bars_out = 1;
        Actor* c = put_chaser(12, 12, own_vertical ? DIR_LEFT : DIR_DOWN);
        const int own_c = own_vertical ? 12 : 14, own_r = own_vertical ? 14 : 12;
        const int other_c = own_vertical ? 14 : 12, other_r = own_vertical ? 12 : 14;
        maze[own_r][own_c] = own_vertical ? CELL_VBAR : CELL_HBAR;
        drop_col() = static_cast<int16_t>(own_c);
        drop_row() = static_cast<int16_t>(own_r);
        ASSERT_EQ(update_chaser(0), 0);
        ASSERT_EQ(c->trap_state, own_vertical ? TRAP_VBAR : TRAP_HBAR);
        maze[other_r][other_c] = own_vertical ? CELL_HBAR : CELL_VBAR;  // the second drop
        bars_out = 2;
        for (int f = 2; f <= 4; ++f) ASSERT_EQ(update_chaser(0), 0);
        ASSERT_EQ(update_chaser(0), 0);  // the hold ends
        EXPECT_EQ(maze[own_r][own_c], CELL_EMPTY);
        EXPECT_EQ(maze[other_r][other_c], own_vertical ? CELL_HBAR : CELL_VBAR);
        EXPECT_EQ(bars_out, 1);
        EXPECT_EQ(trap_bonus, 0);
    }
}

// A held monster whose own bar is knocked down while a second bar lies across
// it is let go by the first and held by the second from the next frame: it
// is drawn and let go at the second bar, never at the one that has gone.
TEST(HoldLife, OwnBarGoneSecondBarTakesOver) {
    for (bool is_prey : {false, true}) {
        SCOPED_TRACE(is_prey ? "prey" : "chaser");
        fresh_world();
        build_grid(kOpen5);
        bar_life = 30;
        bar_stock = 3;
        bars_out = 1;
        Actor* m = is_prey ? put_prey(12, 12, DIR_DOWN) : put_chaser(12, 12, DIR_DOWN);
        auto update = [&] { return is_prey ? update_prey(0) : update_chaser(0); };
        const int16_t share = is_prey ? 3 : 1;
        lay_bar_across(12, 12);                  // its own bar, code in (14, 12)
        ASSERT_EQ(update(), 0);
        maze[14][11] = CELL_VBAR;                // a second bar across its bottom row
        bars_out = 2;
        ASSERT_EQ(update(), 0);
        maze[12][14] = CELL_EMPTY;               // the own bar is knocked down
        bars_out = 1;
        const int32_t score0 = score;
        ASSERT_EQ(update(), 0);
        EXPECT_EQ(m->trap_state, TRAP_VBAR);
        EXPECT_EQ(m->trap_col, 11);
        EXPECT_EQ(m->trap_row, 14);
        EXPECT_EQ(m->trap_count, 1);
        EXPECT_EQ(trap_bonus, share);
        EXPECT_EQ(score - score0, 100 * share) << "a new hold";
        for (int f = 2; f <= 30; ++f) ASSERT_EQ(update(), 0);
        ASSERT_EQ(update(), 0);                  // the second hold ends
        EXPECT_EQ(maze[14][11], CELL_EMPTY);
        EXPECT_EQ(m->trap_state, TRAP_FREE);
        EXPECT_EQ(bars_out, 0);
        EXPECT_EQ(trap_bonus, 0);
    }
}

// Two monsters under one bar: when the first is let go it takes the bar away;
// the second is then free too and its share leaves the bonus, so the next
// hold scores as if nothing were held.
struct SharedBarCase { const char* name; bool second_is_prey; };

class SharedBar : public ::testing::TestWithParam<SharedBarCase> {};

TEST_P(SharedBar, SecondMonsterIsReleasedProperly) {
    const bool prey_second = GetParam().second_is_prey;
    fresh_world();
    build_grid(kOpen5);
    bar_life = 3;
    bars_out = 1;
    Actor* a = put_chaser(12, 10, DIR_DOWN);
    Actor* b = prey_second ? put_prey(12, 14, DIR_DOWN) : put_chaser(12, 14, DIR_DOWN);
    maze[12][14] = CELL_HBAR;  // in the right column of both blocks
    drop_col() = 14;
    drop_row() = 12;
    auto update_b = [&] { return prey_second ? update_prey(0) : update_chaser(1); };

    update_chaser(0);                        // frame 1: only A is held yet
    for (int f = 2; f <= 3; ++f) { update_chaser(0); update_b(); }
    EXPECT_EQ(trap_bonus, prey_second ? 4 : 2);
    update_chaser(0);                        // frame 4: A's hold ends, the bar goes
    EXPECT_EQ(a->trap_state, TRAP_FREE);
    EXPECT_EQ(maze[12][14], CELL_EMPTY);
    update_b();
    EXPECT_EQ(b->trap_state, TRAP_FREE);
    EXPECT_EQ(b->trap_count, 0);
    EXPECT_EQ(trap_bonus, 0);
    EXPECT_EQ(bars_out, 0);

    // A new hold is worth 100 again.
    put_chaser(7, 20, DIR_DOWN);
    lay_bar_across(7, 20);
    update_chaser(static_cast<int16_t>(n_chasers - 1));
    int last = -1;
    for (int i = 0; i < N_POPUPS; ++i) if (popups[i].active) last = i;
    ASSERT_GE(last, 0);
    EXPECT_STREQ(popups[last].text, "100");
    EXPECT_EQ(trap_bonus, 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SharedBar,
                         ::testing::Values(SharedBarCase{"chaser", false}, SharedBarCase{"prey", true}),
                         [](const ::testing::TestParamInfo<SharedBarCase>& info) { return std::string(info.param.name); });

// ---- Catching the player --------------------------------------------------------

TEST(ChaserCatch, HeldChaserCatchesAtOneAndAtTwoOnlyWhenLetGo) {
    // Distance, frames played, frame of the catch (0: alive).
    struct { int player_dist; int frames; int caught_in; } cases[] = {{1, 1, 1}, {2, 3, 0}, {2, 4, 4}};
    for (const auto& t : cases) {
        SCOPED_TRACE(t.player_dist);
        fresh_world();
        build_grid(kOpen5);
        bar_life = 3;
        bars_out = 1;
        put_chaser(12, 12, DIR_DOWN);
        lay_bar_across(12, 12);
        put_player(12 - t.player_dist, 12);
        int caught = 0;
        for (int f = 1; f <= t.frames && !caught; ++f)
            if (update_chaser(0)) caught = f;
        EXPECT_EQ(caught, t.caught_in);
    }
}

struct CatchCase {
    const char* name;
    int16_t dir;
    int player_col;   // on the chaser's row, which is 7; the chaser at column 12
    int16_t result;
    int col_after;
};

class FreeCatch : public ::testing::TestWithParam<CatchCase> {};

TEST_P(FreeCatch, BeforeAndAfterTheMove) {
    const CatchCase& c = GetParam();
    for (bool is_prey : {false, true}) {
        SCOPED_TRACE(is_prey ? "prey" : "chaser");
        fresh_world();
        build_grid({"#######", "       ", "#######"});
        put_player(c.player_col, 7);
        int32_t score0 = score;
        Actor* m = is_prey ? put_prey(12, 7, c.dir) : put_chaser(12, 7, c.dir);
        int16_t r = is_prey ? update_prey(0) : update_chaser(0);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(m->col, c.col_after);
        if (is_prey) {
            EXPECT_EQ(m->trap_state, r ? TRAP_GONE : TRAP_FREE);
            EXPECT_EQ(score - score0, r ? 100 : 0);
            EXPECT_EQ(bar_stock, r ? 6 : 5);
            EXPECT_EQ(maze[7][m->col], r ? CELL_EMPTY : CELL_ACTOR) << "a captured prey leaves no mark";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Distances, FreeCatch,
    ::testing::Values(CatchCase{"two_ahead_before_moving", DIR_RIGHT, 14, 1, 12},
                      CatchCase{"four_ahead_three_after", DIR_RIGHT, 16, 1, 13},
                      CatchCase{"five_ahead_four_after", DIR_RIGHT, 17, 0, 13},
                      CatchCase{"three_behind_moving_away", DIR_LEFT, 15, 0, 11},
                      CatchCase{"two_behind_before_moving", DIR_LEFT, 14, 1, 12}),
    [](const ::testing::TestParamInfo<CatchCase>& info) { return std::string(info.param.name); });

TEST(ChaserCatch, KillPlayerSoundsDeathAndWaitsASecond) {
    fresh_world();
    build_grid({"#######", "       ", "#######"});
    sound_on = 1;
    hl_sound_log_keep(1);
    hl_sound_log_clear();
    put_player(14, 7);
    put_chaser(12, 7, DIR_RIGHT);
    long long t0 = be_now_us();
    EXPECT_EQ(update_chaser(0), 1);
    int notes = 0;
    for (const HlTone& t : hl_sound_log()) notes += t.hz != 0;
    EXPECT_EQ(notes, 74);
    EXPECT_GE(be_now_us() - t0, 1000000 + 2 * (37 * 5 + 100) * 1000LL);
    sound_on = 0;
}

// ---- Capture --------------------------------------------------------------------

std::vector<std::pair<int, int>> dot_pixels() {
    fresh_graphics();
    setfillstyle(SOLID_FILL, 14);
    draw_dot(5, 5);
    std::vector<std::pair<int, int>> px;
    for (int y = 28; y < 49; ++y)
        for (int x = 28; x < 49; ++x)
            if (getpixel(x, y) == 14) px.push_back({x - 35, y - 35});
    return px;
}

TEST(Capture, HeldPreyLeavesItsBarToATimer) {
    std::vector<std::pair<int, int>> dot = dot_pixels();
    ASSERT_FALSE(dot.empty());
    fresh_world();
    build_grid({".....", ".....", ".....", ".....", "....."});
    bar_stock = 3;
    bars_out = 1;
    Actor* p = put_prey(12, 12, DIR_DOWN);
    lay_bar_across(12, 12);
    ASSERT_EQ(update_prey(0), 0);  // frame 1: held, 300
    ASSERT_EQ(update_prey(0), 0);  // frame 2
    put_player(12, 13);
    EXPECT_EQ(update_prey(0), 1);  // frame 3: touched, captured

    EXPECT_EQ(p->trap_state, TRAP_GONE);
    EXPECT_EQ(trap_bonus, 0);
    EXPECT_EQ(score, 400);
    EXPECT_EQ(bar_stock, 4);
    EXPECT_EQ(bars_out, 1);
    EXPECT_EQ(maze[12][14], CELL_HBAR);  // the bar stays on the board
    EXPECT_EQ(maze[12][12], CELL_DOT);   // the dot under the prey stays
    const BarTimer& t = bar_timers[0];
    EXPECT_EQ(t.active, 1);
    EXPECT_EQ(t.age, 4);                 // trap_count 3 + 1
    EXPECT_EQ(t.col, 14);
    EXPECT_EQ(t.row, 12);
    EXPECT_EQ(t.vertical, 0);
    EXPECT_STREQ(popups[1].text, "100");
    EXPECT_EQ(popups[1].x, p->x);
    EXPECT_EQ(popups[1].y, p->y);
    EXPECT_EQ(stick_colour(4 - 2), 12);  // the new stick: n = bars_out + 1

    // The dots of its 25 cells are painted again (the bar's row aside, which
    // the bar covers), and none beyond them.
    for (int r = 10; r <= 14; ++r)
        for (int c = 10; c <= 14; ++c) {
            if (r == 12) continue;
            for (auto [dx, dy] : dot)
                ASSERT_EQ(getpixel(7 * c + dx, 7 * r + dy), 14u) << "dot " << c << "," << r;
        }
    for (auto [dx, dy] : dot) EXPECT_EQ(getpixel(7 * 16 + dx, 7 * 16 + dy), 0u);

    // Gone: nothing more happens to it.
    put_player(200, 200);
    EXPECT_EQ(update_prey(0), 0);
    EXPECT_EQ(score, 400);
}

// Captured in the last frame of its hold, the bar reaches the timer already
// past its life, and falls at the next ageing.
TEST(Capture, InTheLastFrameOfTheHoldTheBarStillFalls) {
    fresh_world();
    build_grid(kOpen5);
    bar_life = 5;
    bar_stock = 3;
    bars_out = 1;
    put_prey(12, 12, DIR_DOWN);
    lay_bar_across(12, 12);
    for (int f = 1; f <= 4; ++f) ASSERT_EQ(update_prey(0), 0);
    put_player(12, 11);
    ASSERT_EQ(update_prey(0), 1);
    EXPECT_EQ(bar_timers[0].age, 6);
    age_bar_timers();
    EXPECT_EQ(bar_timers[0].active, 0);
    EXPECT_EQ(maze[12][14], CELL_EMPTY);
    EXPECT_EQ(bars_out, 0);
}

// A chaser and a prey under one bar; the prey is captured and its bar goes
// to a timer; then the chaser's hold ends and takes the bar away. The bar
// is back in stock once, and the timer does not give it back again.
TEST(Capture, BarSharedWithAHeldChaserFallsOnce) {
    fresh_world();
    build_grid(kOpen5);
    bar_life = 6;
    bar_stock = 3;
    bars_out = 1;
    Actor* c = put_chaser(12, 10, DIR_DOWN);
    put_prey(12, 14, DIR_DOWN);
    maze[12][14] = CELL_HBAR;
    drop_col() = 14;
    drop_row() = 12;
    // Frames in the game's order: chasers, prey, bar timers. The prey comes
    // under the bar three frames after the chaser, so the chaser's hold ends
    // (frame 7) before the handed-over timer would let the bar fall (8).
    for (int f = 1; f <= 9; ++f) {
        SCOPED_TRACE(f);
        ASSERT_EQ(update_chaser(0), 0);
        if (f == 4) {
            ASSERT_EQ(update_prey(0), 0);
        }
        if (f == 5) {
            put_player(12, 15);
            ASSERT_EQ(update_prey(0), 1);
            ASSERT_EQ(bar_timers[0].active, 1);
            put_player(200, 200);
        }
        age_bar_timers();
        if (f == 7) {
            EXPECT_EQ(maze[12][14], CELL_EMPTY);
            EXPECT_EQ(bars_out, 0);
        }
    }
    EXPECT_EQ(c->trap_state, TRAP_FREE);
    EXPECT_EQ(maze[12][14], CELL_EMPTY);
    EXPECT_EQ(bars_out, 0);
    EXPECT_EQ(bar_timers[0].active, 0);
    EXPECT_EQ(trap_bonus, 0);
}

// A bar can hold a prey and run its own timer at once: it fell on a prey
// whose cell had lost its mark to another monster leaving their common start
// cell. Captured, the prey leaves the bar to that timer alone, and the bar
// goes back to the stock once.
TEST(Capture, BarThatHasATimerAlreadyFallsOnce) {
    fresh_world();
    build_grid(kOpen5);
    bar_life = 10;
    bar_stock = 3;
    bars_out = 1;
    Actor* p = put_prey(12, 12, DIR_DOWN);
    maze[12][12] = CELL_EMPTY;  // its mark is gone
    lay_bar_across(12, 12);
    bar_timers[0] = BarTimer{14, 12, 1, 0, 0};
    for (int f = 1; f <= 20; ++f) {
        SCOPED_TRACE(f);
        if (f == 3) put_player(12, 13);
        int16_t r = update_prey(0);
        EXPECT_EQ(r, f == 3 ? 1 : 0);
        if (f == 3) {
            EXPECT_EQ(p->trap_state, TRAP_GONE);
            put_player(200, 200);
        }
        age_bar_timers();
    }
    EXPECT_EQ(maze[12][14], CELL_EMPTY);
    EXPECT_EQ(bars_out, 0);
    for (const BarTimer& t : bar_timers) EXPECT_EQ(t.active, 0);
    EXPECT_EQ(trap_bonus, 0);
    EXPECT_EQ(bar_stock, 4);
}

TEST(Capture, HeldPreyTwoAwayIsNotCaptured) {
    fresh_world();
    build_grid(kOpen5);
    Actor* p = put_prey(12, 12, DIR_DOWN);
    lay_bar_across(12, 12);
    put_player(10, 12);
    EXPECT_EQ(update_prey(0), 0);
    EXPECT_EQ(p->trap_state, TRAP_HBAR);
}

}  // namespace
