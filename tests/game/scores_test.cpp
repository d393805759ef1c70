// The end of a game: the game-over picture, the plain table or the name
// entry in the row the new score earns, saving, and a failed save.
#include <gtest/gtest.h>

#include "play/fixture.h"
#include "scores/scores.h"
#include "shell/shell.h"

namespace {

constexpr int PITCH = 30;   // (479 - 145) / 11
// Integer division makes 334 / 11 a pitch of 30, so row 0 starts at y = 120 and row 9 at y = 390.
// The helpers below then count row 9 from y = 391 to y = 414.
int frame_top(int row) { return 120 + row * PITCH; }
// Inside the name frame and the score frame of a row.
int name_pixels(const fx::Snap& s, int row, int colour) {
    return fx::count_colour(s.pixels, 31, frame_top(row) + 1, 518, frame_top(row) + PITCH - 6, colour);
}
int score_pixels(const fx::Snap& s, int row, int colour) {
    return fx::count_colour(s.pixels, 525, frame_top(row) + 1, 608, frame_top(row) + PITCH - 6, colour);
}

// One ranking case: the table to start from, the score the game ended with, and the row where that
// score must land.
struct RowCase {
    const char* label;
    std::vector<int32_t> table;   // empty: the default table (9000 ... 0)
    int32_t score;
    int row;                      // -1: the plain table, no name entry
};

// The tests call end_game directly rather than through game_main, so this fixture loads the
// game-over picture and the script font itself, once the base fixture is set up.
class ScoreScreens : public fx::World {
protected:
    void SetUp() override {
        fx::World::SetUp();
        gameover_image = load_image("gameover.cim");
        script_font = static_cast<int16_t>(installuserfont("TSCR.CHR"));
    }
    void TearDown() override {
        world_free_pictures();
        fx::World::TearDown();
    }
    // Reads the table held in memory, not the file, so a check of what was saved must call
    // load_scores first.
    static std::vector<int32_t> table_values() {
        std::vector<int32_t> v;
        for (int16_t i = 0; i < SCORE_COUNT; i++) v.push_back(get_score_value(i));
        return v;
    }
    // Value i goes in at row i and pushes the older entries down, so the values must be in falling
    // order. It takes all ten to push out every earlier entry; a shorter list would leave some of
    // them below.
    static void use_table(const std::vector<int32_t>& values) {
        for (size_t i = 0; i < values.size(); i++)
            insert_score(("P" + std::to_string(i)).c_str(), values[i], static_cast<int16_t>(i));
        ASSERT_EQ(save_scores("score.scr"), 0);
    }
};
// The parameter comes through WithParamInterface because ScoreScreens already is a test fixture;
// TestWithParam would bring in a second Test base.
class EndOfGame : public ScoreScreens, public ::testing::WithParamInterface<RowCase> {};

TEST_P(EndOfGame, NewScoreGoesWhereItRanks) {
    const RowCase& rc = GetParam();
    if (!rc.table.empty()) use_table(rc.table);
    // Taken after use_table, so that the comparisons below start from this case's own table.
    std::vector<int32_t> old = table_values();
    std::string old_file = read_file("score.scr");
    score = rc.score;
    // A key during the 500 ms wait is dropped; the one after it ends the
    // picture. Then the name "AB" and Enter, or a key for the plain table.
    key(5, "Q");
    key(12, "x");
    if (rc.row >= 0) {
        key(16, "A");
        key(17, "B");
        key(20, "Enter");
    } else {
        key(16, "Space");
    }
    // Tick 4 shows the picture before any key. Tick 14 falls after the key that ends the picture
    // (12) and before the first letter (16), so the new row has no name yet. Tick 18 has both
    // letters typed and Enter (20) still to come.
    fx::Recorder rec;
    rec.arm(4, 4, true);
    rec.arm(14, 14, true);
    rec.arm(18, 18, true);
    RunResult r = run_catching([] { end_game(); });
    ASSERT_FALSE(r.exited) << "stopped waiting for a key: " << r.output;
    EXPECT_EQ(hl_script_remaining(), 0);
    EXPECT_GT(fx::count_colour(rec.at(4).pixels, 191, 205, 447, 272, RED), 10000) << "the game-over picture";

    const fx::Snap& table = rec.at(14);
    // With rc.row at -1 no row counts as new, so the same loop checks the plain table: yellow
    // names and blue scores throughout.
    for (int row = 0; row < SCORE_COUNT; row++) {
        bool is_new = row == rc.row;
        EXPECT_EQ(name_pixels(table, row, YELLOW) > 0, !is_new) << "row " << row;
        EXPECT_EQ(score_pixels(table, row, YELLOW) > 0, is_new) << "row " << row;
        EXPECT_EQ(score_pixels(table, row, BLUE) > 0, !is_new) << "row " << row;
    }
    if (rc.row < 0) {
        EXPECT_EQ(table_values(), old);
        EXPECT_EQ(read_file("score.scr"), old_file);
        return;
    }
    // Names in the table are yellow and the one being typed is blue, so blue in another row's name
    // frame would mean typing in the wrong place.
    EXPECT_GT(name_pixels(rec.at(18), rc.row, BLUE), 0) << "the name is typed in the new row";
    for (int row = 0; row < SCORE_COUNT; row++) {
        if (row != rc.row) {
            EXPECT_EQ(name_pixels(rec.at(18), row, BLUE), 0) << "row " << row;
        }
    }

    // For 5000 in the default table, the equal score sits in row 4, so the new one goes in at row
    // 5, the lower scores move down one and the final 0 drops out.
    std::vector<int32_t> expected = old;
    expected.insert(expected.begin() + rc.row, rc.score);
    expected.pop_back();
    EXPECT_EQ(table_values(), expected);
    char name[32], text[8];
    get_score_entry(static_cast<int16_t>(rc.row), name, text);
    EXPECT_STREQ(name, "AB");
    // Saved: the file read back holds the same table.
    ASSERT_EQ(load_scores("score.scr"), 0);
    EXPECT_EQ(table_values(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, EndOfGame,
    ::testing::Values(RowCase{"NewBest", {}, 9500, 0}, RowCase{"BeatsOnlyTheTenth", {}, 500, 9},
                      RowCase{"EqualGoesBelow", {}, 5000, 5},
                      RowCase{"BelowEveryEqualScore", {900, 800, 500, 500, 500, 300, 200, 100, 50, 10}, 500, 5},
                      RowCase{"EqualToTheTenthIsNotEntered", {}, 0, -1},
                      RowCase{"BelowTheTenthIsNotEntered", {900, 800, 700, 600, 500, 400, 300, 200, 100, 50}, 40, -1}),
    [](const ::testing::TestParamInfo<RowCase>& i) { return std::string(i.param.label); });

struct SaveCase {
    const char* label;
    bool fails;
};
class SaveOutcome : public ScoreScreens, public ::testing::WithParamInterface<SaveCase> {};

// The chomp: its first tones are 120 Hz and 40 Hz.
bool chomp_in(const std::vector<HlTone>& log) {
    // Written as i + 1 < size because size() - 1 would wrap round on an empty log.
    for (size_t i = 0; i + 1 < log.size(); i++)
        if (log[i].hz == 120 && log[i + 1].hz == 40) return true;
    return false;
}

TEST_P(SaveOutcome, FailedSaveSoundsAndKeepsTheEntryInMemory) {
    std::string old_file = read_file("score.scr");
    // Above the default best of 9000, so the entry lands in row 0, which is read back below.
    score = 9500;
    sound_on = 1;
    if (GetParam().fails) pc_fault_creat_fails(1);
    key(12, "x");
    key(16, "A");
    key(17, "B");
    key(20, "Enter");
    // Tick 19 lies between the last letter and Enter, so the log checked afterwards holds only
    // tones played from then on, not those of the picture or the typing.
    hl_at_tick(19, [](void*) { hl_sound_log_clear(); }, nullptr);
    RunResult r = run_catching([] { end_game(); });
    ASSERT_FALSE(r.exited) << r.output;
    EXPECT_EQ(chomp_in(hl_sound_log()), GetParam().fails);
    char name[32], text[8];
    get_score_entry(0, name, text);
    EXPECT_STREQ(name, "AB");
    EXPECT_EQ(get_score_value(0), 9500);
    pc_faults_clear();
    if (GetParam().fails) {
        EXPECT_EQ(read_file("score.scr"), old_file) << "the file keeps the old table";
    } else {
        EXPECT_NE(read_file("score.scr"), old_file);
    }
}

INSTANTIATE_TEST_SUITE_P(Save, SaveOutcome, ::testing::Values(SaveCase{"Succeeds", false}, SaveCase{"Fails", true}),
                         [](const ::testing::TestParamInfo<SaveCase>& i) { return std::string(i.param.label); });

TEST(ScoreColumn, DigitsSitInCellsOfTheWidestDigit) {
    fresh_graphics();
    int f = installuserfont("TSCR.CHR");
    settextstyle(f, HORIZ_DIR, 2);
    int w = 0;
    for (char d = '0'; d <= '9'; d++) {
        char one[2] = {d, 0};
        // Measured in the font and size set just above; the widest digit gives the cell width for
        // all ten.
        w = std::max(w, textwidth(one));
    }
    setcolor(BLUE);
    draw_score_right(100, "1000");
    std::vector<uint8_t> got = fx::region(0, 90, 639, 160);
    clearviewport();
    // Each digit alone, the last in the cell starting at 639 - 31 - w.
    const char* digits[4] = {"1", "0", "0", "0"};
    // With w = 16, for instance, the four digits would start at x = 544, 560, 576 and 592.
    for (int i = 0; i < 4; i++) outtextxy(639 - 31 - w * (4 - i), 100, digits[i]);
    EXPECT_EQ(got, fx::region(0, 90, 639, 160));
    clearviewport();
    draw_score_right(100, "");
    std::vector<uint8_t> px(gfx_pixels(), gfx_pixels() + GFX_W * GFX_H);
    EXPECT_EQ(fx::count_colour(px, 0, 0, 639, 479, BLUE), 0);
}

}  // namespace
