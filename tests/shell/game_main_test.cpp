// The main loop: only a confirmed "Exit Game" ends it, and it ends through
// the exit box.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "files/file_fixtures.h"
#include "platform/conio.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "state/world.h"
#include "scores/scores.h"
#include "shell/shell.h"
#include "support/harness.h"

namespace {

class MainLoop : public ::testing::Test {
protected:
    void SetUp() override {
        hl_reset();
        con_set_terminal(0);
        write_file("tablero.cim", fixture::image_file(300, fixture::block_bytes(300, 1)));
        write_file("gameover.cim", fixture::image_file(500, fixture::block_bytes(500, 2)));
        hl_set_max_ticks(5000);
    }
    void TearDown() override {
        for (PopupSlot& p : popups) {
            if (p.text) dos_free(p.text);
            p.text = nullptr;
        }
        free_scores();
        pc_set_quit_handler(nullptr);
        hl_set_max_ticks(0);
        con_set_terminal(-1);
    }
    ScratchDir dir;
};

}  // namespace

TEST_F(MainLoop, OnlyAConfirmedExitEndsTheLoop) {
    // Well after the title: Up to "Exit Game", Enter, No; then again and Yes.
    int32_t t = 200;
    for (const char* key : {"Up", "Enter", "N", "Up", "Enter", "Y"}) {
        ASSERT_TRUE(hl_script_add_name(t, key));
        t += 20;
    }
    RunResult r = run_catching([] { game_main(); });
    EXPECT_FALSE(r.exited) << "status " << r.status << ": " << r.output;
    EXPECT_EQ(hl_script_remaining(), 0);
    // The run ends in the exit box and nothing after it.
    const std::string bottom = "\u2518\n";
    ASSERT_GE(r.output.size(), bottom.size());
    EXPECT_EQ(r.output.substr(r.output.size() - bottom.size()), bottom);
    EXPECT_NE(r.output.find(exit_box_text[0]), std::string::npos);
    EXPECT_EQ(scores, nullptr);
    EXPECT_EQ(read_file("score.scr").size(), 390u);
}

TEST_F(MainLoop, EveryEntryComesBackToTheMenu) {
    // Each pass of the menu starts on "New Game"; every box and screen
    // closes on one key. Long gaps let the title animation finish.
    const std::vector<std::vector<const char*>> passes = {
        {"Down", "Enter", "Space"},                           // Options
        {"Down", "Down", "Enter", "Space"},                   // View High Scores
        {"Down", "Down", "Down", "Enter", "Space"},           // Instructions
        {"Up", "Up", "Enter", "Space"},                       // Credits
        {"Up", "Enter", "Y"},                                 // Exit Game, Yes
    };
    int32_t t = 200;
    for (const auto& pass : passes) {
        for (const char* key : pass) {
            ASSERT_TRUE(hl_script_add_name(t, key));
            t += 10;
        }
        t += 150;
    }
    RunResult r = run_catching([] { game_main(); });
    EXPECT_FALSE(r.exited) << "status " << r.status << ": " << r.output;
    EXPECT_EQ(hl_script_remaining(), 0);
    EXPECT_NE(r.output.find(exit_box_text[3]), std::string::npos);
}

namespace {

// A menu entry chosen from a fresh menu, the key that closes what it opens,
// and whether the title animation plays again before the next menu.
struct AfterEntry {
    const char* what;
    std::vector<const char*> choose;
    const char* close;
    bool title_again;
};
inline void PrintTo(const AfterEntry& c, std::ostream* os) { *os << c.what; }

class TitleAgain : public MainLoop, public ::testing::WithParamInterface<AfterEntry> {};

}  // namespace

// The title plays again only after the screens that clear the screen. Keys
// typed while it plays are dropped by the next menu; keys typed once a box
// has closed go straight to the menu.
TEST_P(TitleAgain, OnlyAfterTheScreensThatClear) {
    const AfterEntry& c = GetParam();
    int32_t t = 200;
    for (const char* key : c.choose) ASSERT_TRUE(hl_script_add_name(t++, key));
    const int32_t closed = t + 5;
    ASSERT_TRUE(hl_script_add_name(closed, c.close));
    // Soon after (past the question's 100 ms, well inside the 800 ms title):
    // Exit Game, Yes. Much later the same once more.
    int32_t soon = closed + 4, late = closed + 100;
    for (const char* key : {"Up", "Enter", "Y"}) {
        ASSERT_TRUE(hl_script_add_name(soon++, key));
        ASSERT_TRUE(hl_script_add_name(late++, key));
    }
    RunResult r = run_catching([] { game_main(); });
    ASSERT_FALSE(r.exited) << "status " << r.status << ": " << r.output;
    EXPECT_EQ(hl_script_remaining(), c.title_again ? 0 : 3)
        << (c.title_again ? "keys typed during the title were not dropped: no title"
                          : "the keys after the box were dropped: the title played again");
}

INSTANTIATE_TEST_SUITE_P(
    Menu, TitleAgain,
    ::testing::Values(AfterEntry{"options", {"Down", "Enter"}, "Space", false},
                      AfterEntry{"high_scores", {"Down", "Down", "Enter"}, "Space", true},
                      AfterEntry{"instructions", {"Down", "Down", "Down", "Enter"}, "Space", false},
                      AfterEntry{"credits", {"Up", "Up", "Enter"}, "Space", false},
                      AfterEntry{"exit_refused", {"Up", "Enter"}, "N", false}),
    [](const ::testing::TestParamInfo<AfterEntry>& i) { return std::string(i.param.what); });

namespace {
int yellow_above_the_table = -1;
void count_yellow_at_the_top(void*) {
    yellow_above_the_table = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x <= 639; ++x) yellow_above_the_table += getpixel(x, y) == YELLOW;
}
}  // namespace

// "View High Scores" clears the title away before its table is drawn.
TEST_F(MainLoop, HighScoresStartOnACleanScreen) {
    int32_t t = 200;
    for (const char* key : {"Down", "Down", "Enter"}) ASSERT_TRUE(hl_script_add_name(t++, key));
    hl_at_tick(t + 3, count_yellow_at_the_top, nullptr);
    t += 5;
    for (const char* key : {"Space", "Up", "Enter", "Y"}) {
        ASSERT_TRUE(hl_script_add_name(t, key));
        t += 40;
    }
    yellow_above_the_table = -1;
    RunResult r = run_catching([] { game_main(); });
    ASSERT_FALSE(r.exited) << "status " << r.status << ": " << r.output;
    EXPECT_EQ(yellow_above_the_table, 0);
}
