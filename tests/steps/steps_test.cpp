// Actor steps and drawing: ordinary steps, wrap-around, knock-down, the
// player's slot noting, image frames, placing, and the distance test.
#include <gtest/gtest.h>

#include "actors/actors.h"
#include "board/test_grid.h"
#include "platform/dos.h"
#include "platform/headless/headless.h"
#include "play/play.h"
#include "state/state.h"
#include "support/harness.h"

namespace {

// Colours of the eight test sprites (none is black, white or yellow).
const unsigned sprite_color[8] = {BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, LIGHTGREEN, LIGHTCYAN};

enum { COLS = 24, ROWS = 20 };

int16_t code_of(int d) {
    static const int16_t codes[4] = {DIR_UP, DIR_DOWN, DIR_LEFT, DIR_RIGHT};
    return codes[d];
}
const char* name_of(int d) {
    static const char* names[4] = {"up", "down", "left", "right"};
    return names[d];
}
// Direction index -> first image of its pair.
const int first_image[4] = {6, 2, 4, 0};

class Steps : public ::testing::Test {
protected:
    TestGrid grid{COLS, ROWS};
    unsigned char* sprites[8] = {};

    void SetUp() override {
        fresh_graphics();
        for (int k = 0; k < 8; k++) sprites[k] = solid_sprite(static_cast<int>(sprite_color[k]));
        sound_on = 1;
        vsync_on = 0;
        has_door = 0;
        ate_dot = 0;
        bar_stock = 5;
        bars_out = 0;
        slot_col = slot_row = slot_horizontal = -7;
        for (auto& t : bar_timers) t.active = 0;
        n_chasers = n_prey = 0;
        setfillstyle(SOLID_FILL, BLACK);
        hl_sound_log_keep(1);
        hl_sound_log_clear();
    }
    void TearDown() override {
        forget_actor_images();
        for (auto* s : sprites) dos_free(s);
    }
    void setup_actor(Actor& a, int col, int row, int16_t dir) {
        for (int k = 0; k < 8; k++) a.images[k] = sprites[k];
        a.start_col = static_cast<int16_t>(col);
        a.start_row = static_cast<int16_t>(row);
        a.start_dir = static_cast<uint8_t>(dir);
        place_actor(&a);
    }
    // Which sprite covers the whole 35x35 area at (x, y), or -1.
    static int image_at(int x, int y) {
        unsigned c = getpixel(x + 34, y + 34);
        for (int k = 0; k < 8; k++) {
            if (c != sprite_color[k]) continue;
            bool whole = getpixel(x, y) == WHITE && rect_is(x + 1, y, x + 34, y + 34, c) &&
                         rect_is(x, y + 1, x, y + 34, c);
            return whole ? k : -1;
        }
        return -1;
    }
    static unsigned dot_centre(int col, int row) { return getpixel(7 * col + 3, 7 * row + 3); }
};

// ---- Ordinary steps ----

class OrdinaryStep : public Steps, public ::testing::WithParamInterface<int> {};

TEST_P(OrdinaryStep, MovesErasesTheStripAndRepaintsItsDots) {
    const int d = GetParam();
    Actor& c = chasers[0];
    setup_actor(c, 10, 10, code_of(d));
    const int dc[4] = {0, 0, -1, 1}, dr[4] = {-1, 1, 0, 0};
    // The line of cells the block leaves: its old trailing row or column.
    auto left_cell = [&](int k) {   // k = -2 .. 2 along the line
        bool vertical_move = d < 2;
        int col = vertical_move ? 10 + k : 10 - 2 * dc[d];
        int row = vertical_move ? 10 - 2 * dr[d] : 10 + k;
        return std::pair{col, row};
    };
    for (int k = -2; k <= 2; k++) {
        auto [col, row] = left_cell(k);
        grid.at(col, row) = k == 1 ? CELL_ACTOR_DOT : (k == -1 ? CELL_EMPTY : CELL_DOT);
    }
    // A dot one cell beyond the line's end is not the step's business.
    auto [fc, fr] = left_cell(3);
    grid.at(fc, fr) = CELL_DOT;

    step_actor(&c, code_of(d));

    EXPECT_EQ(c.col, 10 + dc[d]);
    EXPECT_EQ(c.row, 10 + dr[d]);
    EXPECT_EQ(c.x, 7 * c.col - 14);
    EXPECT_EQ(c.y, 7 * c.row - 14);
    EXPECT_EQ(image_at(c.x, c.y), first_image[d]);
    EXPECT_EQ(c.anim, 1);
    for (int k = -2; k <= 2; k++) {
        auto [col, row] = left_cell(k);
        EXPECT_EQ(dot_centre(col, row), k == -1 ? BLACK : YELLOW) << "cell " << col << "," << row;
        EXPECT_EQ(getpixel(7 * col, 7 * row), BLACK) << "strip at cell " << col << "," << row;
    }
    EXPECT_EQ(dot_centre(fc, fr), BLACK);
    // The fill is solid black again after the repaint.
    fillsettingstype fs;
    getfillsettings(&fs);
    EXPECT_EQ(fs.color, BLACK);
}

INSTANTIATE_TEST_SUITE_P(Directions, OrdinaryStep, ::testing::Range(0, 4),
                         [](const auto& info) { return std::string(name_of(info.param)); });

// ---- Wrap-around ----

struct WrapCase {
    int d;
    bool is_player;
};

class Wrap : public Steps, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(Wrap, ShowsWholeAtTheOtherEdge) {
    const WrapCase k = GetParam();
    const int d = k.d;
    const int start_col[4] = {10, 10, 2, COLS - 3}, start_row[4] = {2, ROWS - 3, 10, 10};
    const int end_col[4] = {10, 10, COLS - 3, 2}, end_row[4] = {ROWS - 3, 2, 10, 10};
    Actor& a = k.is_player ? player : chasers[0];
    setup_actor(a, start_col[d], start_row[d], code_of(d));
    for (int r = -2; r <= 2; r++)
        for (int c = -2; c <= 2; c++) grid.at(start_col[d] + c, start_row[d] + r) = CELL_DOT;
    // A slot at the new block's corner is not noted by a wrap.
    int sc = end_col[d] + (d == 3 ? 2 : -2), sr = end_row[d] + (d == 1 ? 2 : -2);
    grid.at(sc, sr) = d < 2 ? CELL_HSLOT : CELL_VSLOT;

    step_actor(&a, code_of(d));

    EXPECT_EQ(a.col, end_col[d]);
    EXPECT_EQ(a.row, end_row[d]);
    EXPECT_EQ(a.x, 7 * end_col[d] - 14);
    EXPECT_EQ(a.y, 7 * end_row[d] - 14);
    EXPECT_EQ(image_at(a.x, a.y), first_image[d]);
    // The old area is erased; a monster's 25 cells get their dots back.
    int ox = 7 * start_col[d] - 14, oy = 7 * start_row[d] - 14;
    for (int r = -2; r <= 2; r++) {
        for (int c = -2; c <= 2; c++) {
            EXPECT_EQ(dot_centre(start_col[d] + c, start_row[d] + r), k.is_player ? BLACK : YELLOW)
                << "cell " << c << "," << r;
        }
    }
    EXPECT_EQ(getpixel(ox, oy), BLACK);
    EXPECT_EQ(getpixel(ox + 34, oy + 34), BLACK);
    EXPECT_EQ(slot_col, -7);
}

INSTANTIATE_TEST_SUITE_P(Edges, Wrap,
                         ::testing::Values(WrapCase{0, false}, WrapCase{1, false}, WrapCase{2, false}, WrapCase{3, false},
                                           WrapCase{0, true}, WrapCase{1, true}, WrapCase{2, true}, WrapCase{3, true}),
                         [](const auto& info) {
                             return std::string(name_of(info.param.d)) + (info.param.is_player ? "_player" : "_chaser");
                         });

// ---- Knock-down of a standing bar ----

struct KnockCase {
    const char* name;
    int d;
    int dcol, drow;      // the cell, relative to the centre after the step
    uint8_t code;
    bool knocked;
    int mark_x, mark_y;  // a pixel of the empty slot's end mark that the image does not cover
};

class Knock : public Steps, public ::testing::WithParamInterface<KnockCase> {};

TEST_P(Knock, OnlyTheBarCodeInTheKnockCellFalls) {
    const KnockCase& k = GetParam();
    Actor& c = chasers[0];
    setup_actor(c, 10, 10, code_of(k.d));
    const int dc[4] = {0, 0, -1, 1}, dr[4] = {-1, 1, 0, 0};
    int cell_col = 10 + dc[k.d] + k.dcol, cell_row = 10 + dr[k.d] + k.drow;
    grid.at(cell_col, cell_row) = k.code;
    bars_out = 2;
    // A free-standing bar has a timer; the knocked bar's timer must stop
    // with it, the other bar's timer must not.
    bar_timers[3] = BarTimer{static_cast<int16_t>(cell_col), static_cast<int16_t>(cell_row), 1, 0, 5};
    bar_timers[4] = BarTimer{1, 1, 1, 0, 5};

    step_actor(&c, code_of(k.d));

    EXPECT_EQ(grid.at(cell_col, cell_row), k.knocked ? uint8_t{CELL_EMPTY} : k.code);
    EXPECT_EQ(bars_out, k.knocked ? 1 : 2);
    EXPECT_EQ(bar_timers[3].active, k.knocked ? 0 : 1);
    EXPECT_EQ(bar_timers[4].active, 1);
    EXPECT_EQ(getpixel(k.mark_x, k.mark_y), k.knocked ? YELLOW : BLACK);
    // The stick at position bar_stock - 2 = 3 lights again (middle line x = 24).
    EXPECT_EQ(getpixel(24, 475), k.knocked ? LIGHTRED : BLACK);
    EXPECT_EQ(hl_sound_log().empty(), !k.knocked);
    EXPECT_EQ(c.col, 10 + dc[k.d]);   // the step goes on unchanged
    EXPECT_EQ(image_at(c.x, c.y), first_image[k.d]);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, Knock,
    ::testing::Values(
        // Each case names a pixel of the empty slot's end mark outside the image.
        KnockCase{"up", 0, 2, -2, CELL_HBAR, true, 51, 51},
        KnockCase{"up_beside", 0, 1, -2, CELL_HBAR, false, 51, 51},
        KnockCase{"up_wrong_code", 0, 2, -2, CELL_VBAR, false, 51, 51},
        KnockCase{"down", 1, 2, 2, CELL_HBAR, true, 95, 94},
        KnockCase{"down_beside", 1, 2, 1, CELL_HBAR, false, 95, 94},
        KnockCase{"left", 2, -2, 2, CELL_VBAR, true, 52, 51},
        KnockCase{"left_beside", 2, -2, 1, CELL_VBAR, false, 52, 51},
        KnockCase{"left_wrong_code", 2, -2, 2, CELL_HBAR, false, 52, 51},
        KnockCase{"right", 3, 2, 2, CELL_VBAR, true, 94, 95},
        KnockCase{"right_beside", 3, 1, 2, CELL_VBAR, false, 94, 95}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The player notes the slot it passes ----

struct SlotCase {
    const char* name;
    int d;
    int dcol, drow;      // the slot's code cell, relative to the centre after the step
    uint8_t code;
    bool noted;
    int slot_dcol, slot_drow, horizontal;   // the noted drop cell, relative likewise
};

class SlotNote : public Steps, public ::testing::WithParamInterface<SlotCase> {};

TEST_P(SlotNote, OnlyAtTheLeadingEdgesCorner) {
    const SlotCase& k = GetParam();
    const int dc[4] = {0, 0, -1, 1}, dr[4] = {-1, 1, 0, 0};
    int c1 = 10 + dc[k.d], r1 = 10 + dr[k.d];
    for (bool as_player : {true, false}) {
        SCOPED_TRACE(as_player ? "player" : "chaser");
        slot_col = slot_row = slot_horizontal = -7;
        Actor& a = as_player ? player : chasers[0];
        setup_actor(a, 10, 10, code_of(k.d));
        grid.at(c1 + k.dcol, r1 + k.drow) = k.code;
        step_actor(&a, code_of(k.d));
        grid.at(c1 + k.dcol, r1 + k.drow) = CELL_EMPTY;
        if (as_player && k.noted) {
            EXPECT_EQ(slot_col, c1 + k.slot_dcol);
            EXPECT_EQ(slot_row, r1 + k.slot_drow);
            EXPECT_EQ(slot_horizontal, k.horizontal);
        } else {
            EXPECT_EQ(slot_col, -7);
            EXPECT_EQ(slot_horizontal, -7);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cells, SlotNote,
    ::testing::Values(SlotCase{"up", 0, -2, -2, CELL_HSLOT, true, 2, -2, 1},
                      SlotCase{"up_one_column_off", 0, -1, -2, CELL_HSLOT, false, 0, 0, 0},
                      SlotCase{"up_vertical_slot", 0, -2, -2, CELL_VSLOT, false, 0, 0, 0},
                      SlotCase{"down", 1, -2, 2, CELL_HSLOT, true, 2, 2, 1},
                      SlotCase{"down_one_row_off", 1, -2, 1, CELL_HSLOT, false, 0, 0, 0},
                      SlotCase{"left", 2, -2, -2, CELL_VSLOT, true, -2, 2, 0},
                      SlotCase{"left_horizontal_slot", 2, -2, -2, CELL_HSLOT, false, 0, 0, 0},
                      SlotCase{"right", 3, 2, -2, CELL_VSLOT, true, 2, 2, 0},
                      SlotCase{"right_one_row_off", 3, 2, -1, CELL_VSLOT, false, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Image frames ----

TEST_F(Steps, PlayerFrameAndChompFollowAteDot) {
    setup_actor(player, 5, 10, DIR_RIGHT);
    ate_dot = 0;
    step_right(&player);
    EXPECT_EQ(image_at(player.x, player.y), 0);
    EXPECT_TRUE(hl_sound_log().empty());
    ate_dot = 1;
    step_right(&player);
    EXPECT_EQ(image_at(player.x, player.y), 1);
    EXPECT_FALSE(hl_sound_log().empty());
    ate_dot = 1;
    step_down(&player);
    EXPECT_EQ(image_at(player.x, player.y), 3);
    EXPECT_EQ(player.anim, 0);   // the player's frame is not counted
}

TEST_F(Steps, ChaserTogglesAndPreyCyclesThroughEight) {
    Actor& c = chasers[0];
    setup_actor(c, 3, 5, DIR_RIGHT);
    ate_dot = 1;   // belongs to the player only: no chomp, no frame for a chaser
    int seen[3];
    for (int& s : seen) {
        step_right(&c);
        s = image_at(c.x, c.y);
    }
    EXPECT_EQ(seen[0], 0);
    EXPECT_EQ(seen[1], 1);
    EXPECT_EQ(seen[2], 0);

    Actor& p = prey[0];
    setup_actor(p, 3, 14, DIR_LEFT);
    // Direction makes no difference to a prey's image.
    const int16_t dirs[9] = {DIR_RIGHT, DIR_RIGHT, DIR_RIGHT, DIR_UP, DIR_DOWN, DIR_RIGHT, DIR_RIGHT, DIR_RIGHT, DIR_RIGHT};
    for (int i = 0; i < 9; i++) {
        step_prey(&p, dirs[i]);
        EXPECT_EQ(image_at(p.x, p.y), i % 8) << "step " << i;
    }
    EXPECT_EQ(p.anim, 1);
    EXPECT_TRUE(hl_sound_log().empty());
    // An unknown direction moves nothing.
    int16_t col = p.col, anim = p.anim;
    step_prey(&p, 0x33);
    step_actor(&p, 0x33);
    EXPECT_EQ(p.col, col);
    EXPECT_EQ(p.anim, anim);
}

TEST_F(Steps, OnlyThePlayerWaitsForTheRetrace) {
    struct Case { bool is_player; int16_t vsync; bool waits; };
    for (Case k : {Case{true, 1, true}, Case{true, 0, false}, Case{false, 1, false}}) {
        SCOPED_TRACE(std::to_string(k.is_player) + " vsync " + std::to_string(k.vsync));
        Actor& a = k.is_player ? player : chasers[0];
        setup_actor(a, 3, 10, DIR_RIGHT);
        vsync_on = k.vsync;
        // The speaker log time-stamps the start and the end of the steps.
        hl_sound_log_clear();
        sound(1000);
        for (int i = 0; i < 30; i++) {
            if (a.col == 12) setup_actor(a, 3, 10, DIR_RIGHT);
            step_right(&a);
        }
        nosound();
        ASSERT_EQ(hl_sound_log().size(), 2u);
        long long us = hl_sound_log()[1].t_us - hl_sound_log()[0].t_us;
        // 30 retraces at 60 Hz take about half a second.
        if (k.waits) EXPECT_GE(us, 29 * 16000);
        else EXPECT_LT(us, 1000);
    }
}

// ---- Drawing and placing ----

TEST_F(Steps, PlaceActorStartsAfreshAndDrawsByStartDirection) {
    struct Case { uint8_t dir; int image; };
    for (Case k : {Case{DIR_UP, 6}, Case{DIR_LEFT, 4}, Case{DIR_DOWN, 2}, Case{DIR_RIGHT, 0}, Case{0x33, 0}, Case{0xC8, 0}}) {
        SCOPED_TRACE(k.dir);
        Actor& a = chasers[1];
        a.anim = 5;
        a.trap_count = 9;
        a.trap_state = TRAP_HBAR;
        setup_actor(a, 6, 7, k.dir);
        EXPECT_EQ(a.col, 6);
        EXPECT_EQ(a.row, 7);
        EXPECT_EQ(a.x, 28);
        EXPECT_EQ(a.y, 35);
        EXPECT_EQ(a.dir, static_cast<int8_t>(k.dir));   // widened with its sign
        EXPECT_EQ(a.anim, 0);
        EXPECT_EQ(a.trap_count, 0);
        EXPECT_EQ(a.trap_state, TRAP_FREE);
        EXPECT_EQ(image_at(28, 35), k.image);
        EXPECT_EQ(grid.at(6, 7), CELL_EMPTY);   // placing one actor marks nothing
    }
}

TEST_F(Steps, DrawActorUsesFrameZeroAndTheGivenOperation) {
    Actor& a = chasers[0];
    setup_actor(a, 10, 10, DIR_DOWN);
    // Over a dark grey area, OR_PUT of image 2 gives its colour with bit 3 set.
    setfillstyle(SOLID_FILL, DARKGRAY);
    bar(a.x, a.y, a.x + 34, a.y + 34);
    draw_actor(&a, OR_PUT);
    EXPECT_EQ(getpixel(a.x + 20, a.y + 20), DARKGRAY | sprite_color[2]);
    bar(a.x, a.y, a.x + 34, a.y + 34);
    a.dir = 0x33;
    draw_actor(&a, COPY_PUT);
    EXPECT_EQ(getpixel(a.x + 20, a.y + 20), static_cast<unsigned>(DARKGRAY));
    a.dir = DIR_LEFT;
    draw_actor(&a, COPY_PUT);
    EXPECT_EQ(image_at(a.x, a.y), 4);
}

TEST_F(Steps, PlacingMonstersMarksTheirCells) {
    n_chasers = 3;
    n_prey = 2;
    grid.at(5, 5) = CELL_DOT;
    grid.at(10, 5) = CELL_ACTOR_DOT;   // a dot under a monster already: kept
    grid.at(15, 5) = 3;
    struct Start { int col, row; };
    const Start chaser_at[3] = {{5, 5}, {10, 5}, {15, 5}};
    for (int i = 0; i < 3; i++) {
        for (int k = 0; k < 8; k++) chasers[i].images[k] = sprites[k];
        chasers[i].start_col = static_cast<int16_t>(chaser_at[i].col);
        chasers[i].start_row = static_cast<int16_t>(chaser_at[i].row);
        chasers[i].start_dir = DIR_UP;
    }
    for (int i = 0; i < 2; i++) {
        for (int k = 0; k < 8; k++) prey[i].images[k] = sprites[k];
        prey[i].start_col = static_cast<int16_t>(5 + 8 * i);
        prey[i].start_row = 14;
        prey[i].start_dir = DIR_UP;
    }
    grid.at(5, 14) = CELL_DOT;
    prey[1].trap_state = TRAP_GONE;   // captured earlier in the level

    for (int16_t door : {int16_t{1}, int16_t{0}}) {
        has_door = door;
        grid.at(5, 5) = CELL_DOT;
        place_chasers();
        for (int i = 0; i < 3; i++) EXPECT_EQ(chasers[i].trap_state, door ? TRAP_PEN : TRAP_FREE);
    }
    EXPECT_EQ(grid.at(5, 5), CELL_ACTOR_DOT);
    EXPECT_EQ(grid.at(10, 5), CELL_ACTOR_DOT);
    EXPECT_EQ(grid.at(15, 5), CELL_ACTOR);   // an odd code that is no dot

    place_prey();
    EXPECT_EQ(grid.at(5, 14), CELL_ACTOR_DOT);
    EXPECT_EQ(prey[0].trap_state, TRAP_FREE);
    EXPECT_EQ(grid.at(13, 14), CELL_EMPTY);
    EXPECT_EQ(prey[1].trap_state, TRAP_GONE);
    EXPECT_EQ(getpixel(7 * 13, 7 * 14), BLACK);   // not drawn either
    prey[1].trap_state = TRAP_FREE;
}

TEST_F(Steps, MarkingAStartOutsideTheGridWritesNothing) {
    // A start cell off the grid: nothing is written outside it.
    n_chasers = 1;
    for (int k = 0; k < 8; k++) chasers[0].images[k] = sprites[k];
    chasers[0].start_col = -3;
    chasers[0].start_row = ROWS + 4;
    chasers[0].start_dir = DIR_UP;
    auto before = grid.cells;
    place_chasers();
    EXPECT_EQ(grid.cells, before);
}

TEST(WithinReach, ManhattanDistanceBetweenCentres) {
    struct Case { int dc, dr, n; int16_t want; };
    const Case cases[] = {{2, 2, 4, 1}, {2, 2, 3, 0}, {0, 0, 0, 1}, {-3, 1, 4, 1},
                          {-3, -2, 4, 0}, {1, 0, 0, 0}, {0, -4, 4, 1}};
    player.col = 20;
    player.row = 30;
    for (const Case& k : cases) {
        Actor a{};
        a.col = static_cast<int16_t>(20 + k.dc);
        a.row = static_cast<int16_t>(30 + k.dr);
        EXPECT_EQ(within_reach(&a, static_cast<int16_t>(k.n)), k.want) << k.dc << "," << k.dr << " n " << k.n;
    }
}

}  // namespace
