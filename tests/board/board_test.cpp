// Board drawing: walls, dots, slot and bar bands, the door, the counts taken
// from the grid, and clearing the play area.
#include <gtest/gtest.h>

#include "actors/actors.h"
#include "board/test_grid.h"
#include "platform/headless/headless.h"
#include "play/play.h"
#include "support/harness.h"

namespace {

class Board : public ::testing::Test {
protected:
    void SetUp() override {
        fresh_graphics();
        has_door = 0;
        wall_outline_color = LIGHTBLUE;
        wall_tile = capture_image(7, 7, [] {
            // A tile whose every pixel differs from its neighbours' colour.
            for (int y = 0; y < 7; y++)
                for (int x = 0; x < 7; x++) putpixel(x, y, (x + y) % 2 ? GREEN : BROWN);
        });
    }
    void TearDown() override {
        dos_free(wall_tile);
        wall_tile = nullptr;
    }
    // Paints the whole screen in one colour, so that black drawing shows.
    static void paint_screen(int color) {
        setfillstyle(SOLID_FILL, color);
        bar(0, 0, 639, 479);
        setfillstyle(SOLID_FILL, BLACK);
    }
};

TEST_F(Board, WallsGetTheTileInsideTheirOutline) {
    TestGrid g(10, 8);
    g.at(0, 0) = CELL_WALL;
    g.at(3, 2) = CELL_WALL;
    draw_board();
    for (auto [col, row] : {std::pair{0, 0}, std::pair{3, 2}}) {
        int x0 = 7 * col, y0 = 7 * row;
        for (int y = 0; y < 7; y++) {
            for (int x = 0; x < 7; x++) {
                bool edge = x == 0 || y == 0 || x == 6 || y == 6;
                unsigned want = edge ? LIGHTBLUE : ((x + y) % 2 ? GREEN : BROWN);
                ASSERT_EQ(getpixel(x0 + x, y0 + y), want) << "wall " << col << "," << row << " pixel " << x << "," << y;
            }
        }
    }
    EXPECT_EQ(getpixel(7, 0), BLACK);   // the cell beside is untouched
    EXPECT_EQ(getpixel(0, 7), BLACK);
}

TEST_F(Board, DotHasCutCornersAndCounts) {
    TestGrid g(10, 8);
    g.at(0, 0) = CELL_DOT;
    draw_board();
    for (int y = 0; y <= 6; y++) {
        for (int x = 0; x <= 6; x++) {
            bool inside = x >= 1 && x <= 5 && y >= 1 && y <= 5;
            bool corner = (x == 1 || x == 5) && (y == 1 || y == 5);
            ASSERT_EQ(getpixel(x, y), inside && !corner ? YELLOW : BLACK) << x << "," << y;
        }
    }
    EXPECT_EQ(dots_total, 1);
    // The board leaves a solid black fill behind it.
    fillsettingstype fs;
    getfillsettings(&fs);
    EXPECT_EQ(fs.pattern, SOLID_FILL);
    EXPECT_EQ(fs.color, BLACK);
}

// An empty slot: a black band and two yellow end marks just outside it.
struct SlotCase {
    const char* name;
    uint8_t code;
    int band[4];     // x1, y1, x2, y2
    int mark1[4];
    int mark2[4];
};

class SlotBand : public Board, public ::testing::WithParamInterface<SlotCase> {};

TEST_P(SlotBand, BlackBandWithYellowMarks) {
    const SlotCase& k = GetParam();
    paint_screen(RED);
    TestGrid g(30, 30, CELL_EMPTY);
    g.at(10, 10) = k.code;
    draw_board();
    std::string where;
    EXPECT_TRUE(rect_is(k.band[0], k.band[1], k.band[2], k.band[3], BLACK, &where)) << where;
    EXPECT_TRUE(rect_is(k.mark1[0], k.mark1[1], k.mark1[2], k.mark1[3], YELLOW, &where)) << where;
    EXPECT_TRUE(rect_is(k.mark2[0], k.mark2[1], k.mark2[2], k.mark2[3], YELLOW, &where)) << where;
    // Nothing drawn beyond: count the pixels that changed from red.
    int changed = 0;
    for (int y = 40; y < 140; y++)
        for (int x = 40; x < 140; x++) changed += getpixel(x, y) != RED;
    auto area = [](const int r[4]) { return (r[2] - r[0] + 1) * (r[3] - r[1] + 1); };
    EXPECT_EQ(changed, area(k.band) + area(k.mark1) + area(k.mark2));
}

INSTANTIATE_TEST_SUITE_P(
    Cells, SlotBand,
    ::testing::Values(SlotCase{"vertical", CELL_VSLOT, {71, 66, 75, 108}, {70, 65, 76, 65}, {70, 109, 76, 109}},
                      SlotCase{"horizontal", CELL_HSLOT, {66, 71, 108, 75}, {65, 71, 65, 75}, {109, 71, 109, 75}}),
    [](const auto& info) { return std::string(info.param.name); });

// A standing or expiring bar: five lines exactly over the slot's band.
struct BarCase {
    const char* name;
    bool vertical;
    int16_t style;
    unsigned colors[5];   // from the left (vertical) or the top (horizontal) line
};

class BarBand : public Board, public ::testing::WithParamInterface<BarCase> {};

TEST_P(BarBand, LinesLieExactlyOverTheSlot) {
    const BarCase& k = GetParam();
    paint_screen(RED);
    TestGrid g(30, 30, CELL_EMPTY);
    // The bar's code four cells along from the slot's code in (10, 10).
    if (k.vertical) g.at(10, 14) = CELL_VBAR;
    else g.at(14, 10) = CELL_HBAR;
    if (k.style == BAR_STANDING) {
        draw_board();
        EXPECT_EQ(bars_out, 1);
    } else if (k.vertical) {
        draw_vbar(10, 10, k.style);
    } else {
        draw_hbar(10, 10, k.style);
    }
    // The slot's band is x 71..75, y 66..108 (vertical) or its transpose.
    for (int along = 66; along <= 108; along++) {
        for (int across = 0; across < 5; across++) {
            int x = k.vertical ? 71 + across : along;
            int y = k.vertical ? along : 71 + across;
            ASSERT_EQ(getpixel(x, y), k.colors[across]) << x << "," << y;
        }
    }
    // Just beyond the band every way: untouched.
    for (int across = 0; across < 5; across++) {
        int b = 71 + across;
        if (k.vertical) {
            EXPECT_EQ(getpixel(b, 65), RED);
            EXPECT_EQ(getpixel(b, 109), RED);
        } else {
            EXPECT_EQ(getpixel(65, b), RED);
            EXPECT_EQ(getpixel(109, b), RED);
        }
    }
    for (int along = 66; along <= 108; along += 7) {
        EXPECT_EQ(getpixel(k.vertical ? 70 : along, k.vertical ? along : 70), RED);
        EXPECT_EQ(getpixel(k.vertical ? 76 : along, k.vertical ? along : 76), RED);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Styles, BarBand,
    ::testing::Values(BarCase{"vertical_standing", true, BAR_STANDING, {DARKGRAY, LIGHTGRAY, WHITE, LIGHTGRAY, DARKGRAY}},
                      BarCase{"horizontal_standing", false, BAR_STANDING, {DARKGRAY, LIGHTGRAY, WHITE, LIGHTGRAY, DARKGRAY}},
                      BarCase{"vertical_expiring", true, BAR_EXPIRING, {BLUE, LIGHTBLUE, CYAN, LIGHTBLUE, BLUE}},
                      BarCase{"horizontal_expiring", false, BAR_EXPIRING, {BLUE, LIGHTBLUE, CYAN, LIGHTBLUE, BLUE}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Board, CountsDotsAndStandingBarsOnly) {
    TestGrid g(40, 30, CELL_EMPTY);
    int placed = 0;
    for (int row = 0; row < 30 && placed < 250; row++)
        for (int col = 0; col < 40 && placed < 250; col += 3, placed++) g.at(col, row) = CELL_DOT;
    ASSERT_EQ(placed, 250);
    // Odd codes other than 1 are not dots; bars standing from the start count.
    g.at(1, 0) = 3;
    g.at(1, 1) = CELL_ACTOR_DOT;
    g.at(2, 0) = 5;
    g.at(38, 29) = CELL_VBAR;
    g.at(35, 28) = CELL_HBAR;
    dots_total = 99;
    bars_out = 99;
    draw_board();
    EXPECT_EQ(dots_total, 250);
    EXPECT_EQ(bars_out, 2);
    // A code-3 cell is drawn as nothing.
    EXPECT_TRUE(rect_is(7, 0, 13, 6, BLACK));
}

TEST_F(Board, DoorPositionIsTheLastDoorMet) {
    struct Case { int16_t flag; };
    for (Case k : {Case{0}, Case{1}}) {
        SCOPED_TRACE(k.flag);
        paint_screen(BLACK);
        TestGrid g(40, 30, CELL_EMPTY);
        g.at(20, 3) = CELL_HDOOR;   // met last: column 20 comes after column 5
        g.at(5, 20) = CELL_VDOOR;
        has_door = k.flag;
        door_col = door_row = door_horizontal = -1;
        draw_board();
        EXPECT_EQ(door_col, 20);
        EXPECT_EQ(door_row, 3);
        EXPECT_EQ(door_horizontal, 1);
        // The horizontal door's centre line y = 24, from x = 136 to 178.
        EXPECT_EQ(getpixel(140, 24), k.flag ? LIGHTMAGENTA : BLACK);
        EXPECT_EQ(getpixel(140, 23), k.flag ? LIGHTRED : BLACK);
        EXPECT_EQ(getpixel(140, 26), k.flag ? RED : BLACK);
        if (k.flag == 0) {
            // Never drawn, not even by the repair.
            repair_door();
            EXPECT_TRUE(rect_is(0, 0, 300, 200, BLACK));
        }
    }
}

// A level whose door flag is set but whose grid holds no door has no door to
// draw or repair: not where the level before had its door, nor at (0, 0).
TEST_F(Board, DoorFlagWithoutADoorCellDrawsNoDoor) {
    struct { const char* name; int col, row; uint8_t code; } before[] = {
        {"after_a_horizontal_door", 20, 3, CELL_HDOOR},
        {"after_a_vertical_door_at_the_corner", 0, 0, CELL_VDOOR},
        {"after_a_level_without_a_door", -1, -1, 0},
    };
    for (const auto& k : before) {
        SCOPED_TRACE(k.name);
        has_door = 1;
        {
            TestGrid last(40, 30, CELL_EMPTY);
            if (k.col >= 0) last.at(k.col, k.row) = k.code;
            draw_board();
        }
        TestGrid g(40, 30, CELL_EMPTY);
        g.at(12, 12) = CELL_DOT;
        paint_screen(BLACK);
        draw_board();
        EXPECT_EQ(door_col, -1);
        EXPECT_EQ(door_row, -1);
        paint_screen(BLACK);
        repair_door();
        repair_door();
        EXPECT_TRUE(rect_is(0, 0, 558, 479, BLACK));
    }
}

// Repairing the door: only the one test pixel on its centre line counts.
struct DoorCase {
    const char* name;
    uint8_t code;
    int test_x, test_y;      // the pixel repair_door reads
    int other_x, other_y;    // another pixel of the door's centre line
};

class DoorRepair : public Board, public ::testing::WithParamInterface<DoorCase> {};

TEST_P(DoorRepair, OnlyTheTestPixelTriggersARedraw) {
    const DoorCase& k = GetParam();
    TestGrid g(30, 30, CELL_EMPTY);
    g.at(10, 10) = k.code;
    has_door = 1;
    draw_board();
    ASSERT_EQ(getpixel(k.test_x, k.test_y), LIGHTMAGENTA);

    // Other pixels wiped, the test pixel intact: nothing is drawn.
    putpixel(k.other_x, k.other_y, BLACK);
    repair_door();
    EXPECT_EQ(getpixel(k.other_x, k.other_y), BLACK);

    // The test pixel wiped: the whole door is drawn again.
    putpixel(k.test_x, k.test_y, BLACK);
    repair_door();
    EXPECT_EQ(getpixel(k.test_x, k.test_y), LIGHTMAGENTA);
    EXPECT_EQ(getpixel(k.other_x, k.other_y), LIGHTMAGENTA);
}

INSTANTIATE_TEST_SUITE_P(Doors, DoorRepair,
                         ::testing::Values(DoorCase{"horizontal", CELL_HDOOR, 74, 73, 100, 73},
                                           DoorCase{"vertical", CELL_VDOOR, 73, 74, 73, 100}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Board, ClearPlayAreaStopsBeforeThePanel) {
    paint_screen(MAGENTA);
    clear_play_area();
    for (int y = 0; y <= 479; y++) {
        ASSERT_EQ(getpixel(0, y), BLACK) << y;
        ASSERT_EQ(getpixel(558, y), BLACK) << y;
        ASSERT_EQ(getpixel(559, y), MAGENTA) << y;
        ASSERT_EQ(getpixel(639, y), MAGENTA) << y;
    }
    // The viewport is the whole screen again.
    putpixel(600, 10, WHITE);
    EXPECT_EQ(getpixel(600, 10), WHITE);
    EXPECT_EQ(getpixel(41, 10), BLACK);
}

// ---- A whole board with its actors ----

// Test art drawn with pixels: a round face looking its way for the player,
// a spiky red creature for the chasers, a diamond for the prey.
unsigned char* player_sprite(int look_dx, int look_dy) {
    return capture_image(ACTOR_PX, ACTOR_PX, [=] {
        for (int y = 0; y < 35; y++) {
            for (int x = 0; x < 35; x++) {
                int dx = x - 17, dy = y - 17;
                if (dx * dx + dy * dy <= 15 * 15) putpixel(x, y, YELLOW);
            }
        }
        // Two eyes shifted the way the face looks, and a mouth below them.
        int ex = 17 + 4 * look_dx, ey = 13 + 4 * look_dy;
        setfillstyle(SOLID_FILL, BLACK);
        bar(ex - 6, ey - 2, ex - 3, ey + 1);
        bar(ex + 3, ey - 2, ex + 6, ey + 1);
        setcolor(BROWN);
        line(ex - 5, ey + 8, ex + 5, ey + 8);
        line(ex - 6, ey + 7, ex - 6, ey + 7);
        line(ex + 6, ey + 7, ex + 6, ey + 7);
    });
}

unsigned char* chaser_sprite() {
    return capture_image(ACTOR_PX, ACTOR_PX, [] {
        for (int y = 4; y < 31; y++) {
            for (int x = 4; x < 31; x++) {
                int dx = x > 17 ? x - 17 : 17 - x, dy = y > 17 ? y - 17 : 17 - y;
                // A body with four spikes on the diagonals.
                bool body = dx * dx + dy * dy <= 10 * 10;
                bool spike = dx >= 8 && dy >= 8 && (dx - dy < 3 && dy - dx < 3);
                if (body || spike) putpixel(x, y, LIGHTRED);
            }
        }
        setfillstyle(SOLID_FILL, WHITE);
        bar(10, 12, 15, 17);
        bar(20, 12, 25, 17);
        setfillstyle(SOLID_FILL, BLUE);
        bar(12, 14, 14, 17);
        bar(22, 14, 24, 17);
        setcolor(RED);
        line(12, 23, 23, 23);
    });
}

unsigned char* prey_sprite() {
    return capture_image(ACTOR_PX, ACTOR_PX, [] {
        for (int y = 3; y < 32; y++)
            for (int x = 3; x < 32; x++)
                if ((x > 17 ? x - 17 : 17 - x) + (y > 17 ? y - 17 : 17 - y) <= 14)
                    putpixel(x, y, ((x + y) / 4) % 2 ? LIGHTGREEN : GREEN);
    });
}

TEST_F(Board, WholeLevelWithActorsPlaced) {
    dos_free(wall_tile);
    wall_tile = capture_image(7, 7, [] {
        setfillstyle(SOLID_FILL, BROWN);
        bar(0, 0, 6, 6);
        setcolor(RED);
        line(0, 3, 6, 3);
        line(3, 0, 3, 3);
    });
    TestGrid g(25, 19);
    g.paint(0, 0, {
        "#########################",
        "#  .  #     #  .......  #",
        "#  .  #     #  .     .  #",
        "#. . .#     #...........#",
        "#. . .#     #. . . . . .#",
        "#. . .#     #. ....... .#",
        "#. . .#=    #. . .#- . .#",
        "#. ................... .#",
        "#. . .   .   . . . . . .#",
        "#.......................#",
        "#. . . . . .   .   . . .#",
        "#. ................... .#",
        "#. . .#. . .#    ##. . .#",
        "#. ..............|.... .#",
        "#. . . . . .       . . .#",
        "#.......................#",
        "#  .     .           .  #",
        "#  ...................  #",
        "#########################",
    });
    has_door = 1;
    wall_outline_color = DARKGRAY;
    bar_stock = 5;
    draw_board();
    EXPECT_EQ(dots_total, 222);
    EXPECT_EQ(bars_out, 0);
    EXPECT_EQ(door_col, 7);
    EXPECT_EQ(door_row, 6);

    unsigned char* player_set[8] = {player_sprite(1, 0), player_sprite(1, 0), player_sprite(0, 1), player_sprite(0, 1),
                                    player_sprite(-1, 0), player_sprite(-1, 0), player_sprite(0, -1), player_sprite(0, -1)};
    unsigned char* chaser_image = chaser_sprite();
    unsigned char* prey_image = prey_sprite();
    for (int k = 0; k < 8; k++) {
        player.images[k] = player_set[k];
        chasers[0].images[k] = chaser_image;
        prey[0].images[k] = prey_image;
    }
    player.start_col = 3, player.start_row = 3, player.start_dir = DIR_RIGHT;
    chasers[0].start_col = 9, chasers[0].start_row = 3, chasers[0].start_dir = DIR_DOWN;
    prey[0].start_col = 21, prey[0].start_row = 15, prey[0].start_dir = DIR_LEFT;
    prey[0].trap_state = TRAP_FREE;
    n_chasers = 1;
    n_prey = 1;
    for (int16_t i = 0; i < bar_stock - bars_out; i++) draw_stock_bar(1, static_cast<int16_t>(bar_stock - i));
    place_actor(&player);
    place_chasers();
    place_prey();

    EXPECT_EQ(g.at(9, 3), CELL_ACTOR);
    EXPECT_EQ(g.at(21, 15), CELL_ACTOR_DOT);
    EXPECT_EQ(chasers[0].trap_state, TRAP_PEN);
    EXPECT_EQ(getpixel(7 * 3 + 3 - 12, 7 * 3 + 3), YELLOW);       // the player's face
    EXPECT_EQ(getpixel(7 * 7 + 4, 7 * 6 + 3), LIGHTMAGENTA);      // the door below the pen
    EXPECT_EQ(getpixel(7 * 9 - 14 + 11, 7 * 3 - 14 + 12), WHITE);  // a chaser's eye
    EXPECT_EQ(getpixel(31, 475), LIGHTRED);                       // the fifth stick of the strip
    std::string png = std::string(ZP_BINARY_DIR) + "/board-test.png";
    EXPECT_EQ(hl_write_png(png.c_str()), 1);

    forget_actor_images();
    for (auto* b : player_set) dos_free(b);
    dos_free(chaser_image);
    dos_free(prey_image);
    n_chasers = n_prey = 0;
}

}  // namespace
