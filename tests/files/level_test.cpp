// The level loader: a valid level lands in the world state; every bad file
// is refused with its message and status before it can reach outside the
// world's tables and grids.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>

#include "files/file_fixtures.h"
#include "files/files.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "state/state.h"
#include "state/world.h"
#include "support/harness.h"

using fixture::Level;
using fixture::Monster;

namespace {

// Runs load_level on files built from a fixture::Level and checks the world's global state
// afterwards. The LevelFile fixture prepares a scratch directory, a good wall tile and graphics
// mode; its load() writes the level and runs the loader under run_catching, and TearDown frees
// what was loaded. Some tests check levels that must load, up to the limits, LevelRefused applies
// one change per row and expects a bad-format exit, and the last test makes one allocation after
// another fail. Because the state is global, sentinels are set before a load and injected faults
// are cleared right after it.
const std::string wall_block = fixture::block_bytes(32, 9);

class LevelFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The globals outlive each test. Starting from null lets a later check tell whether this
        // load set them.
        maze = maze_start = nullptr;
        wall_tile = nullptr;
        write_file("wall.cim", fixture::image_file(32, wall_block));
        fresh_graphics();
    }
    // Runs after refused loads as well, so world_free_level has to cope with a level that is
    // absent or only partly built.
    void TearDown() override { world_free_level(); }

    // The number goes both into the file name and into the call, so the loader looks for the file
    // just written. A test that wants a mismatch changes the tag and leaves the number alone.
    RunResult load(const Level& lv) {
        write_file(lv.file_name(), lv.bytes());
        return run_catching([&] { load_level(static_cast<int16_t>(lv.number)); });
    }

    // As a member it is built before SetUp writes the wall tile and lasts until after TearDown, so
    // every file of a test lands in the same directory.
    ScratchDir dir;
};

std::string bad_format(int number) {
    return "Error: Bad format in file nivel" + std::to_string(number) + ".bin\n";
}

}  // namespace

TEST_F(LevelFile, ValidLevelFillsTheWorldState) {
    Level lv;
    lv.chasers = {Monster{"ghost.c8", 5, 5, DIR_LEFT}, Monster{"ghost2.c8", 9, 7, DIR_DOWN}};
    lv.prey = {Monster{"rabbit.c8", 2, 2, DIR_UP}};
    lv.trailing = "bytes after the grid";
    // Values from a game in progress: score and lives must survive the load, while dots_eaten must
    // go back to 0.
    score = 4321;
    lives = 6;
    dots_eaten = 17;
    // Left over from an earlier level; the loader must set both back to TRAP_FREE.
    chasers[0].trap_state = TRAP_GONE;
    prey[0].trap_state = TRAP_GONE;
    chasers[1].anim = 5;   // not the loader's to touch

    RunResult r = load(lv);
    ASSERT_FALSE(r.exited) << r.output;
    EXPECT_EQ(r.output, "");
    EXPECT_TRUE(gfx_active());

    EXPECT_EQ(maze_cols, 12);
    EXPECT_EQ(maze_rows, 10);
    EXPECT_EQ(n_chasers, 2);
    EXPECT_EQ(n_prey, 1);
    EXPECT_STREQ(chasers[0].sprite_file, "ghost.c8");
    EXPECT_STREQ(chasers[1].sprite_file, "ghost2.c8");
    EXPECT_EQ(chasers[1].start_col, 9);
    EXPECT_EQ(chasers[1].start_row, 7);
    EXPECT_EQ(chasers[1].start_dir, DIR_DOWN);
    EXPECT_EQ(chasers[0].trap_state, TRAP_FREE);
    EXPECT_EQ(chasers[1].anim, 5);
    EXPECT_STREQ(prey[0].sprite_file, "rabbit.c8");
    EXPECT_EQ(prey[0].start_col, 2);
    EXPECT_EQ(prey[0].start_dir, DIR_UP);
    EXPECT_EQ(prey[0].trap_state, TRAP_FREE);
    // The fixture gives the player no sprite name, so this one comes from the loader and not from
    // the level's settings.
    EXPECT_STREQ(player.sprite_file, "sprites.c8");
    EXPECT_EQ(player.start_col, 3);
    EXPECT_EQ(player.start_row, 7);
    EXPECT_EQ(player.start_dir, DIR_RIGHT);

    EXPECT_EQ(start_slot_horizontal, 1);
    EXPECT_EQ(bar_stock, 4);
    EXPECT_EQ(chase_odds, 3);
    EXPECT_EQ(flee_odds, 5);
    EXPECT_EQ(bar_life, 90);
    EXPECT_EQ(has_door, 0);
    EXPECT_EQ(wall_outline_color, 9);

    EXPECT_EQ(dots_eaten, 0);
    EXPECT_EQ(score, 4321);
    EXPECT_EQ(lives, 6);

    const std::string grid = lv.grid_bytes();
    for (int row = 0; row < 10; ++row)
        for (int col = 0; col < 12; ++col) {
            // The file holds the grid row by row, so the cell at row r and column c is byte r * 12
            // + c.
            ASSERT_EQ(maze[row][col], static_cast<uint8_t>(grid[row * 12 + col])) << col << "," << row;
            ASSERT_EQ(maze_start[row][col], maze[row][col]);
        }
    // The two grids must not share rows. Cell 4,4 is code (4 * 3 + 4) % 5 = 1 in the fixture, a
    // CELL_DOT, and the starting grid must still hold it after the current one changes.
    maze[4][4] = CELL_HBAR;   // play changes the current grid only
    EXPECT_EQ(maze_start[4][4], static_cast<uint8_t>(grid[4 * 12 + 4]));

    ASSERT_NE(wall_tile, nullptr);
    EXPECT_EQ(std::memcmp(wall_tile, wall_block.data(), wall_block.size()), 0);
}

TEST_F(LevelFile, NoMonstersAndTheLargestGrid) {
    Level lv;
    lv.number = 5;
    // The tag has to match the number the level is loaded under, so both change together.
    lv.tag = 5 * LEVEL_TAG_FACTOR;
    lv.chasers.clear();
    lv.prey.clear();
    lv.cols = 100;
    lv.rows = 100;
    // With 100 columns and rows a start may lie from 2 to 97, so this is the far corner of the
    // allowed area.
    lv.player_col = 97;
    lv.player_row = 97;
    RunResult r = load(lv);
    ASSERT_FALSE(r.exited) << r.output;
    EXPECT_EQ(n_chasers, 0);
    EXPECT_EQ(n_prey, 0);
    EXPECT_EQ(player.start_col, 97);
    EXPECT_EQ(maze_rows, 100);
    // The last cell: 99 * 100 + 99 = 9999.
    EXPECT_EQ(maze[99][99], static_cast<uint8_t>(lv.grid_bytes()[9999]));
}

TEST_F(LevelFile, LimitsThatStillLoad) {
    Level lv;
    lv.wall = "abcdefghi.cim";             // 13 characters
    write_file(lv.wall, fixture::image_file(32, wall_block));
    // A start keeps two cells from each edge, so 5x5 is the smallest grid that has room for one,
    // at 2,2 alone. All twenty monsters and the player share that cell, which the loader allows.
    lv.cols = 5;
    lv.rows = 5;
    lv.player_col = 2;
    lv.player_row = 2;
    lv.chasers.assign(10, Monster{"abcdefgh.c8x", 2, 2, DIR_UP});   // 12 characters
    lv.prey.assign(10, Monster{"p.c8", 2, 2, DIR_DOWN});
    // 0xA0 is the first value after the refused range 0x80 to 0x9F, and 0xFF is the last a byte
    // can hold.
    lv.prey[8].sprite = "\xa0p\xff.c8";    // bytes above the 8-bit controls
    lv.chase_odds = -4;                   // negative odds divide fine
    RunResult r = load(lv);
    ASSERT_FALSE(r.exited) << r.output;
    EXPECT_EQ(n_chasers, 10);
    EXPECT_EQ(n_prey, 10);
    EXPECT_STREQ(chasers[9].sprite_file, "abcdefgh.c8x");
    EXPECT_STREQ(prey[9].sprite_file, "p.c8");
    EXPECT_STREQ(prey[8].sprite_file, "\xa0p\xff.c8");
}

TEST_F(LevelFile, TagOfAnotherLevelAndAMissingFile) {
    Level lv;
    lv.tag = 2 * LEVEL_TAG_FACTOR;        // level 2's file saved as nivel3.bin
    RunResult r = load(lv);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, bad_format(3));
    EXPECT_FALSE(gfx_active());

    // The refusal above left graphics mode, so it is set up again before the second load. No file
    // was written for level 4: a missing level gives the same message as a malformed one.
    fresh_graphics();
    r = run_catching([] { load_level(4); });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, bad_format(4));
}

TEST_F(LevelFile, MissingWallTileFailsAfterTheLevelWasRead) {
    Level lv;
    lv.wall = "nowall.cim";
    RunResult r = load(lv);
    // Status 255 and this text are those of a failed image load; a fault in the level file itself
    // gives status 1.
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.output, "Error al leer archivo nowall.cim. Instale de nuevo el juego.\n");
    // Everything before the tile is in place: the whole grid was read.
    ASSERT_NE(maze, nullptr);
    // Row 9, column 11 is the last cell of the 12x10 grid, byte 119.
    EXPECT_EQ(maze[9][11], static_cast<uint8_t>(lv.grid_bytes()[9 * 12 + 11]));
}

// ---- Refusals: each row changes one field of the valid level ----

struct BadLevel {
    const char* what;
    std::function<void(Level&)> change;
    // Set for rows where the refusal must come before prey 0 is stored, so that its sentinel can
    // be checked. In the other rows the loader may rightly have replaced it.
    bool stops_before_prey0 = false;   // refused before prey[0]'s start could be stored
};
inline void PrintTo(const BadLevel& c, std::ostream* os) { *os << c.what; }


// LevelFile already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class LevelRefused : public LevelFile, public ::testing::WithParamInterface<BadLevel> {};

TEST_P(LevelRefused, AsBadFormat) {
    Level lv;
    GetParam().change(lv);
    // A sentinel right behind the tables and fields a bad file could overrun.
    prey[0].start_col = 1234;
    RunResult r = load(lv);
    // Cleared before the checks, so that a fault armed by the row's change cannot reach TearDown
    // or the next test.
    pc_faults_clear();
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, bad_format(lv.number));
    EXPECT_FALSE(gfx_active());
    // The tile is loaded last, so a refused level must not have got as far as loading it.
    EXPECT_EQ(wall_tile, nullptr);
    if (GetParam().stops_before_prey0) {
        EXPECT_EQ(prey[0].start_col, 1234) << "written past a field";
    }
}

namespace {
// The result is meant for Level::grid, which bytes() then writes as it stands, leaving the file n
// bytes short while the row and column counts stay the same.
std::string drop_last(const Level& lv, size_t n) {
    std::string s = lv.grid_bytes();
    return s.substr(0, s.size() - n);
}
}  // namespace

// Keeping 12 bytes cuts a word in half: the tag takes 2 and "wall.cim" with its NUL takes 9, so
// only the first byte of the column count is left. The cols_4 row also clears the monsters and
// moves the player to column 2, yet no column lies two cells from both edges. The escape sprite
// name in "\x9b" "2Jx.c8" is split because the 2 would otherwise be read as part of the hex
// number.
INSTANTIATE_TEST_SUITE_P(Fields, LevelRefused, ::testing::Values(
    BadLevel{"cols_101", [](Level& l) { l.cols = 101; }},
    BadLevel{"rows_101", [](Level& l) { l.rows = 101; }},
    BadLevel{"cols_4", [](Level& l) { l.cols = 4; l.player_col = 2; l.chasers.clear(); l.prey.clear(); }},
    BadLevel{"rows_0", [](Level& l) { l.rows = 0; l.grid = "x"; }},
    BadLevel{"cols_negative", [](Level& l) { l.cols = -12; }},
    BadLevel{"ends_inside_last_row", [](Level& l) { l.grid = drop_last(l, 1); }},
    BadLevel{"ends_inside_wall_name", [](Level& l) { l.keep = 5; }},
    BadLevel{"ends_inside_a_word", [](Level& l) { l.keep = 12; }},
    BadLevel{"ends_before_the_grid", [](Level& l) { l.grid = std::string(); l.keep = 0; }},
    BadLevel{"chaser_count_11", [](Level& l) { l.chasers.assign(11, Monster{}); }, true},
    BadLevel{"chaser_count_negative", [](Level& l) { l.chaser_count = -1; }},
    BadLevel{"prey_count_11", [](Level& l) { l.prey.assign(11, Monster{}); }, true},
    BadLevel{"prey_count_huge", [](Level& l) { l.prey_count = 30000; }},
    BadLevel{"wall_name_14_chars", [](Level& l) { l.wall = "abcdefghij.cim"; }},
    BadLevel{"wall_name_long", [](Level& l) { l.wall = std::string(300, 'w'); }},
    BadLevel{"sprite_name_13_chars", [](Level& l) { l.chasers[0].sprite = "abcdefghi.c8x"; }},
    BadLevel{"sprite_name_long", [](Level& l) { l.prey[0].sprite = std::string(40, 's'); }, true},
    BadLevel{"wall_name_parent", [](Level& l) { l.wall = "../wall.cim"; }},
    BadLevel{"wall_name_dotdot", [](Level& l) { l.wall = ".."; }},
    BadLevel{"wall_name_dot", [](Level& l) { l.wall = "."; }},
    BadLevel{"wall_name_empty", [](Level& l) { l.wall = ""; }},
    BadLevel{"wall_name_absolute", [](Level& l) { l.wall = "/etc/x"; }},
    BadLevel{"wall_name_backslash", [](Level& l) { l.wall = "..\\w.cim"; }},
    BadLevel{"sprite_name_slash", [](Level& l) { l.chasers[0].sprite = "a/b.c8"; }},
    BadLevel{"sprite_name_empty", [](Level& l) { l.prey[0].sprite = ""; }},
    BadLevel{"wall_name_line_feed", [](Level& l) { l.wall = "\nall.cim"; }},
    BadLevel{"sprite_name_escape", [](Level& l) { l.chasers[0].sprite = "\x1b[2Jx.c8"; }},
    BadLevel{"sprite_name_delete", [](Level& l) { l.prey[0].sprite = "p\x7f.c8"; }},
    // The 8-bit control bytes: 0x9B alone starts an escape sequence on a terminal.
    BadLevel{"sprite_name_8bit_csi", [](Level& l) { l.chasers[0].sprite = "\x9b" "2Jx.c8"; }},
    BadLevel{"wall_name_first_8bit_control", [](Level& l) { l.wall = "w\x80.cim"; }},
    BadLevel{"sprite_name_last_8bit_control", [](Level& l) { l.prey[0].sprite = "\x9fp.c8"; }},
    BadLevel{"player_col_1", [](Level& l) { l.player_col = 1; }},
    BadLevel{"player_col_edge", [](Level& l) { l.player_col = 10; }},   // 12 columns: 2 .. 9
    BadLevel{"player_row_edge", [](Level& l) { l.player_row = 8; }},    // 10 rows: 2 .. 7
    BadLevel{"player_row_negative", [](Level& l) { l.player_row = -3; }},
    BadLevel{"chaser_col_outside", [](Level& l) { l.chasers[0].col = 12; }},
    BadLevel{"prey_row_outside", [](Level& l) { l.prey[0].row = 1; }},
    BadLevel{"player_dir_zero", [](Level& l) { l.player_dir = 0; }},
    BadLevel{"chaser_dir_letter", [](Level& l) { l.chasers[0].dir = 'A'; }},
    BadLevel{"prey_dir_index", [](Level& l) { l.prey[0].dir = 2; }},
    BadLevel{"chase_odds_zero", [](Level& l) { l.chase_odds = 0; }},
    BadLevel{"flee_odds_zero", [](Level& l) { l.flee_odds = 0; }},
    // The whole file was read, but closing it failed: the tile is not loaded.
    BadLevel{"close_fails", [](Level&) { pc_fault_close_fails(1); }}),
    [](const ::testing::TestParamInfo<BadLevel>& i) { return std::string(i.param.what); });

TEST_F(LevelFile, EveryAllocationFailureIsOutOfMemory) {
    Level lv;   // 10 rows: two row tables, then two rows at a time, then the tile
    write_file(lv.file_name(), lv.bytes());
    // For 10 rows this is 2 + 2 * 10 = 22, so allocation 23 is the wall tile's.
    const int grid_allocs = 2 + 2 * lv.rows;
    // The upper bound is included: n = 22 lets the whole grid succeed and fails the tile.
    for (int n = 0; n <= grid_allocs; ++n) {
        fresh_graphics();
        // Armed right before the load, so that the n allocations allowed to succeed are counted
        // from the loader's first.
        pc_fault_alloc_fails_after(n);
        RunResult r = run_catching([&] { load_level(static_cast<int16_t>(lv.number)); });
        pc_faults_clear();
        EXPECT_TRUE(r.exited) << n;
        EXPECT_FALSE(gfx_active()) << n;
        if (n < grid_allocs) {
            EXPECT_EQ(r.status, 1) << n;
            EXPECT_EQ(r.output, "Error: Out of memory\n") << n;
        } else {
            // Here the level is complete and the image loader reports the failure, so it reads as
            // an unreadable tile file and not as lack of memory.
            EXPECT_EQ(r.status, 255) << n;   // the wall tile's block
            EXPECT_EQ(r.output, "Error al leer archivo wall.cim. Instale de nuevo el juego.\n");
        }
        // Frees the rows this pass managed to allocate before the next one begins. TearDown calls
        // it once more after the last pass, so a repeated call must do no harm.
        world_free_level();
    }
}
