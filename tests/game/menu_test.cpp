// The title and the main menu: moving the highlight, choosing, ignoring keys
// typed during the title, and leaving the screen as it was.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/backend.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "play/fixture.h"
#include "shell/shell.h"

namespace {

// The highlighted entry on the screen: the one nearest to the middle of the
// yellow pixels inside the menu panel.
int highlighted_entry(const std::vector<uint8_t>& px) {
    int f = installuserfont("lcom.chr");
    settextstyle(f, HORIZ_DIR, 3);
    int th = textheight("H");
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    int step = (479 - 300 - th) / 6;
    long sum = 0, n = 0;
    for (int y = 200; y <= 379; y++)
        for (int x = 166; x <= 473; x++)
            if (px[static_cast<size_t>(y) * GFX_W + static_cast<size_t>(x)] == YELLOW) {
                sum += y;
                n++;
            }
    if (n == 0) return -1;
    double mid = static_cast<double>(sum) / static_cast<double>(n);
    int best = -1;
    double best_d = 1e9;
    for (int i = 0; i < 6; i++) {
        double d = std::abs(mid - (200 + i * step + th / 4 + th / 2.0));
        if (d < best_d) {
            best_d = d;
            best = i;
        }
    }
    return best;
}

struct MenuCase {
    const char* label;
    std::vector<const char*> keys;   // one per tick from tick 1, Enter last
    int16_t choice;
};
class Menu : public ::testing::TestWithParam<MenuCase> {};

TEST_P(Menu, KeysMoveTheHighlightAndEnterChooses) {
    fresh_graphics();
    int32_t t = 1;
    for (const char* k : GetParam().keys) ASSERT_TRUE(hl_script_add_name(t++, k)) << k;
    int16_t choice = -1;
    RunResult r = run_catching([&] { choice = main_menu(); });
    ASSERT_FALSE(r.exited);
    EXPECT_EQ(choice, GetParam().choice);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Menu,
    ::testing::Values(MenuCase{"EnterAtOnce", {"Enter"}, 0}, MenuCase{"UpFromTheTopWraps", {"Up", "Enter"}, 5},
                      MenuCase{"DownFromTheBottomWraps", {"Up", "Down", "Enter"}, 0},
                      MenuCase{"DownAllTheWayAround", {"Down", "Down", "Down", "Down", "Down", "Down", "Enter"}, 0},
                      MenuCase{"DownTwice", {"Down", "Down", "Enter"}, 2},
                      MenuCase{"LettersPAndpMoveDown", {"P", "p", "Enter"}, 2},
                      MenuCase{"LettersHAndhMoveUp", {"H", "h", "Enter"}, 4},
                      MenuCase{"OtherKeysDoNothing", {"Esc", "Space", "x", "Left", "Right", "Down", "Enter"}, 1}),
    [](const ::testing::TestParamInfo<MenuCase>& i) { return std::string(i.param.label); });

TEST(MenuScreen, KeysTypedDuringTheTitleAreIgnored) {
    fresh_graphics();
    hl_script_add_name(3, "Down");
    hl_script_add_name(9, "Up");
    hl_script_add_name(40, "Enter");
    int16_t choice = -1;
    RunResult r = run_catching([&] {
        draw_title();
        EXPECT_GE(be_now_us(), 800000) << "eight sizes shown for 100 ms each";
        choice = main_menu();
    });
    ASSERT_FALSE(r.exited);
    EXPECT_EQ(choice, 0);
}

TEST(MenuScreen, HighlightFollowsTheKeysAndThePanelIsPutBack) {
    fresh_graphics();
    // A busy background, so that every pixel under the panel matters.
    for (int y = 0; y < GFX_H; y++) {
        setcolor((y / 3 + 5) % 16);
        line(0, y, GFX_W - 1, y);
    }
    std::vector<uint8_t> before(gfx_pixels(), gfx_pixels() + GFX_W * GFX_H);
    hl_script_add_name(5, "Up");
    hl_script_add_name(10, "Up");
    hl_script_add_name(15, "Enter");
    std::vector<std::vector<uint8_t>> shots;
    struct Ctx { std::vector<std::vector<uint8_t>>* shots; } ctx{&shots};
    auto shot = [](void* arg) {
        static_cast<Ctx*>(arg)->shots->emplace_back(gfx_pixels(), gfx_pixels() + GFX_W * GFX_H);
    };
    for (int32_t t : {3, 7, 12}) hl_at_tick(t, shot, &ctx);
    int16_t choice = -1;
    RunResult r = run_catching([&] { choice = main_menu(); });
    ASSERT_FALSE(r.exited);
    EXPECT_EQ(choice, 4);
    ASSERT_EQ(shots.size(), 3u);
    EXPECT_EQ(highlighted_entry(shots[0]), 0);
    EXPECT_EQ(highlighted_entry(shots[1]), 5);
    EXPECT_EQ(highlighted_entry(shots[2]), 4);
    EXPECT_GT(fx::count_colour(shots[0], 155, 190, 484, 389, LIGHTGRAY), 20000) << "the panel is shown";
    std::vector<uint8_t> after(gfx_pixels(), gfx_pixels() + GFX_W * GFX_H);
    EXPECT_TRUE(before == after) << "the pixels under the panel are back";
}

TEST(MenuScreen, TitleEndsAtSizeNineWithTheVersionBesideIt) {
    fresh_graphics();
    run_catching([] { draw_title(); });
    int f = installuserfont("lcom.chr");
    settextstyle(f, HORIZ_DIR, 9);
    int tw = textwidth("Zum - Pek"), th = textheight("Zum - Pek");
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    std::vector<uint8_t> px(gfx_pixels(), gfx_pixels() + GFX_W * GFX_H);
    // Only the final title is left: yellow inside its box, none outside it.
    int x0 = 319 - tw / 2;
    EXPECT_GT(fx::count_colour(px, x0, 10, x0 + tw - 1, 10 + th - 1, YELLOW), 0);
    EXPECT_EQ(fx::count_colour(px, 0, 0, 639, 479, YELLOW), fx::count_colour(px, x0, 10, x0 + tw - 1, 10 + th - 1, YELLOW));
    // The version label: light red, its bottom level with the title's.
    int vx = 319 + tw / 2 + 10, vy = th + 10 - 8;
    EXPECT_GT(fx::count_colour(px, vx, vy, vx + 31, vy + 7, LIGHTRED), 0);
    EXPECT_EQ(fx::count_colour(px, 0, 0, 639, 479, LIGHTRED), fx::count_colour(px, vx, vy, vx + 31, vy + 7, LIGHTRED));
}

// The retrace waits only pace the drawing: with vsync_on = 0 the title and
// the menu leave the same pixels at every step, and the same keys choose
// the same entry.
TEST(MenuScreen, RetraceWaitsOffChangeNothingDrawn) {
    struct Seen {
        std::vector<std::vector<uint8_t>> shots;
        int16_t choice = -1;
        long long title_us = 0;
    };
    auto run = [](int16_t vsync) {
        Seen seen;
        fresh_graphics();
        vsync_on = vsync;
        // The title is over by tick 20; the keys come well apart and the
        // screen is taken between them, when the drawing has settled.
        const char* keys[] = {"Down", "Down", "Up", "Up", "Up", "Enter"};
        for (int i = 0; i < 6; i++) hl_script_add_name(30 + 10 * i, keys[i]);
        auto shot = [](void* arg) {
            static_cast<Seen*>(arg)->shots.emplace_back(gfx_pixels(), gfx_pixels() + GFX_W * GFX_H);
        };
        for (int32_t t = 25; t <= 75; t += 10) hl_at_tick(t, shot, &seen);
        RunResult r = run_catching([&] {
            draw_title();
            seen.title_us = be_now_us();
            seen.choice = main_menu();
        });
        EXPECT_FALSE(r.exited);
        shot(&seen);
        return seen;
    };
    const int16_t saved = vsync_on;
    Seen on = run(1), off = run(0);
    vsync_on = saved;
    EXPECT_GT(on.title_us, off.title_us) << "the waits for the retrace took time when on";
    EXPECT_EQ(on.choice, 5);
    EXPECT_EQ(off.choice, on.choice);
    ASSERT_EQ(on.shots.size(), 7u);
    ASSERT_EQ(off.shots.size(), on.shots.size());
    for (size_t i = 0; i < on.shots.size(); i++) EXPECT_TRUE(on.shots[i] == off.shots[i]) << "screen " << i;
    EXPECT_EQ(highlighted_entry(on.shots[1]), 1);
    EXPECT_EQ(highlighted_entry(on.shots[5]), 5);
}

}  // namespace
