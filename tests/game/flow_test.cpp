// The whole program on the headless backend: start-up, title, menu, a game,
// the end-of-game screens, the high-score view and the exit, driven by a key
// script; and a name entered in one run shown by the next.
#include <gtest/gtest.h>

#include "play/fixture.h"
#include "scores/scores.h"
#include "shell/shell.h"

namespace {

// Level file 1: the player runs right along row 20 (far from the title's
// band at the top) and, if `one_dot`, eats a dot with its first step. The
// dot kept for ever lies in the bottom-left corner.
fx::Level runner_level(bool one_dot) {
    fx::Level lv;
    lv.map = fx::open_map(40, 30, false);
    lv.map[29][0] = '.';
    if (one_dot) lv.map[20][11] = '.';
    lv.player_col = 10;
    lv.player_row = 20;
    lv.player_dir = DIR_RIGHT;
    return lv;
}

class Program : public ::testing::Test {
protected:
    ScratchDir dir;
    void SetUp() override {
        fresh_graphics();
        fx::write_data_files();
        hl_reset();
    }
    void TearDown() override {
        sound_on = 1;
        vsync_on = 1;
    }
    // What a run of the program leaves in the world (the pop-up buffers
    // live until the process ends) goes before the next run.
    static void program_ended() { world_free(); }
    static void keys(std::initializer_list<std::pair<int32_t, const char*>> list) {
        for (const auto& k : list) ASSERT_TRUE(hl_script_add_name(k.first, k.second)) << k.second;
    }
};

// Yellow pixels in the band above every panel and box: only the title.
int title_band_yellow() {
    std::vector<uint8_t> px(gfx_pixels(), gfx_pixels() + GFX_W * GFX_H);
    return fx::count_colour(px, 0, 0, 639, 39, YELLOW);
}

TEST_F(Program, MenuActionsGameAndExit) {
    fx::write_level(1, runner_level(false));
    keys({{30, "Down"}, {32, "Enter"},            // Options: a notice
          {40, "Space"},                          // closes it
          {50, "Enter"},                          // New Game
          {80, "Esc"}, {84, "Y"},                 // abandoned
          {100, "Space"},                         // ends the game-over picture
          {110, "Space"},                         // ends the table
          {140, "Down"}, {141, "Down"}, {142, "Enter"},   // View High Scores
          {150, "Space"},
          {180, "Up"}, {181, "Enter"}, {185, "N"},  // Exit Game? No
          {195, "Up"}, {196, "Enter"}, {200, "Y"}}); // Exit Game? Yes
    std::vector<int> band;
    fx::Snap first_frame;
    std::vector<uint8_t> menu_after_no;
    struct Ctx { std::vector<int>* band; fx::Snap* first; std::vector<uint8_t>* menu; };
    Ctx ctx{&band, &first_frame, &menu_after_no};
    for (int32_t t = 1; t <= 210; t++) {
        hl_at_tick(t, [](void* arg) {
            Ctx* c = static_cast<Ctx*>(arg);
            c->band->push_back(title_band_yellow());
            if (maze && c->first->grid.empty() && player.col == 11) *c->first = fx::take_snap(false);
            if (c->band->size() == 192) c->menu->assign(gfx_pixels(), gfx_pixels() + GFX_W * GFX_H);
        }, &ctx);
    }
    RunResult r = run_catching([] { game_main(); });
    program_ended();
    ASSERT_FALSE(r.exited) << r.output;
    EXPECT_EQ(hl_script_remaining(), 0);

    // The title grew three times: at start-up, after the game and after the
    // high-score view; the notice and the refused exit left it alone.
    ASSERT_GT(band.size(), 28u);
    int final_title = band[27];
    ASSERT_GT(final_title, 0);
    int growths = 0;
    bool growing = false;
    for (int c : band) {
        bool g = c > 0 && c != final_title;
        if (g && !growing) growths++;
        growing = g;
    }
    EXPECT_EQ(growths, 3);

    // The game started with nine lives and no score, and abandoning it took
    // no life; a score of 0 equals the tenth entry, so no name was asked.
    ASSERT_FALSE(first_frame.grid.empty());
    EXPECT_EQ(first_frame.lives, 9);
    EXPECT_EQ(first_frame.score, 0);
    EXPECT_EQ(first_frame.level_number, 1);
    EXPECT_EQ(lives, 9);

    // After "No" the menu is back with "New Game" highlighted... and the
    // exit box was printed at the end.
    ASSERT_FALSE(menu_after_no.empty());
    EXPECT_GT(fx::count_colour(menu_after_no, 166, 200, 473, 379, YELLOW), 0);
    EXPECT_NE(r.output.find(":-)"), std::string::npos);
    EXPECT_NE(r.output.find("\u250c"), std::string::npos);

    // The score file is the default table still.
    ASSERT_EQ(alloc_scores(), 1);
    ASSERT_EQ(load_scores("score.scr"), 0);
    char name[32], text[8];
    for (int16_t i = 0; i < SCORE_COUNT; i++) {
        get_score_entry(i, name, text);
        EXPECT_STREQ(name, "Super ZUMPEK");
    }
    free_scores();
}

TEST_F(Program, NameEnteredInOneRunIsShownByTheNext) {
    fx::write_level(1, runner_level(true));
    // Run 1: a game scoring 10, which beats only the tenth entry (0).
    keys({{30, "Enter"}, {55, "Esc"}, {59, "Y"}, {75, "x"},
          {80, "Z"}, {81, "E"}, {82, "D"}, {84, "Enter"},
          {110, "Up"}, {111, "Enter"}, {115, "Y"}});
    RunResult r1 = run_catching([] { game_main(); });
    program_ended();
    ASSERT_FALSE(r1.exited) << r1.output;
    EXPECT_EQ(hl_script_remaining(), 0);

    // Run 2, a new program: View High Scores.
    hl_reset();
    keys({{30, "Down"}, {31, "Down"}, {32, "Enter"}, {45, "Space"},
          {70, "Up"}, {71, "Enter"}, {75, "Y"}});
    std::vector<uint8_t> table;
    hl_at_tick(40, [](void* arg) {
        static_cast<std::vector<uint8_t>*>(arg)->assign(gfx_pixels(), gfx_pixels() + GFX_W * GFX_H);
    }, &table);
    RunResult r2 = run_catching([] { game_main(); });
    program_ended();
    ASSERT_FALSE(r2.exited) << r2.output;
    ASSERT_FALSE(table.empty());

    // Row 9 shows "ZED" in yellow and "10" in blue, drawn exactly as the
    // table draws a name: script font, size 2, from (32, 389).
    fresh_graphics();
    setfillstyle(SOLID_FILL, LIGHTGRAY);
    bar(0, 380, 639, 420);
    settextstyle(installuserfont("TSCR.CHR"), HORIZ_DIR, 2);
    setcolor(YELLOW);
    outtextxy(32, 389, "ZED");
    std::vector<uint8_t> name_ref = fx::region(31, 391, 518, 414);
    std::vector<uint8_t> name_got;
    for (int y = 391; y <= 414; y++)
        for (int x = 31; x <= 518; x++) name_got.push_back(table[static_cast<size_t>(y) * GFX_W + static_cast<size_t>(x)]);
    EXPECT_EQ(name_got, name_ref);
    EXPECT_GT(fx::count_colour(table, 525, 391, 608, 414, BLUE), 0);
}

}  // namespace
