// A saved new entry is reported to the game's observer with its rank
// (GAME_EVENT_SCORE_KEPT): that is how the replays learn which game to keep.
#include <gtest/gtest.h>

#include <vector>

#include "platform/dos.h"
#include "scores/scores.h"
#include "state/observer.h"
#include "support/harness.h"

namespace {

std::vector<int32_t> g_kept;

void record(int16_t event, int32_t value) {
    if (event == GAME_EVENT_SCORE_KEPT) g_kept.push_back(value);
}

class ScoreKept : public ::testing::Test {
protected:
    ScratchDir dir;
    void SetUp() override {
        g_kept.clear();
        ASSERT_EQ(alloc_scores(), 1);
        ASSERT_EQ(load_scores("score.scr"), 0);
        game_observe(record);
    }
    void TearDown() override {
        game_observe(nullptr);
        pc_faults_clear();
        free_scores();
    }
};

TEST_F(ScoreKept, EachSavedEntryReportsItsRank) {
    EXPECT_EQ(submit_score("Nobody", 0, "score.scr"), 0);   // does not qualify: nothing kept
    EXPECT_TRUE(g_kept.empty());
    EXPECT_EQ(submit_score("Eve", 1, "score.scr"), 0);
    EXPECT_EQ(submit_score("Finn", 8000, "score.scr"), 0);   // after the equal 8000
    EXPECT_EQ(submit_score("Gil", 99999, "score.scr"), 0);
    EXPECT_EQ(g_kept, (std::vector<int32_t>{10, 3, 1}));
}

TEST_F(ScoreKept, AFailedSaveKeepsNothing) {
    pc_fault_rename_fails(1);
    EXPECT_NE(submit_score("Eve", 5000, "score.scr"), 0);
    EXPECT_TRUE(g_kept.empty());
}

}  // namespace
