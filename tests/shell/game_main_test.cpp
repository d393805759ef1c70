// The main loop: only a confirmed "Exit Game" ends it, and it ends through
// the exit box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/file_fixtures.h"
#include "platform/conio.h"
#include "platform/dos.h"
#include "platform/headless/headless.h"
#include "play/world.h"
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
