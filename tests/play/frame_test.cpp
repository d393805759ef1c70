// The frame loop driven through the headless backend: the keyboard pass,
// the player's movement rules, eating, winning and the frame's pace.
#include <gtest/gtest.h>

#include <cstring>

#include "actors/actors.h"
#include "play/fixture.h"

using fx::after_frame;
using fx::key_for_frame;

namespace {

// An open 40 x 30 board (everything wraps), a horizontal slot with its code
// in (10, 14) and so its drop cell in (14, 14), and the player in column 12
// running up from row 22: after frame k it stands in row 22 - k, notes the
// slot in frame 6 and is more than two cells from the drop cell from the
// start of frame 12 on.
fx::Level arena() {
    fx::Level lv;
    lv.map = fx::open_map(40, 30);
    lv.map[14][10] = '-';
    lv.player_col = 12;
    lv.player_row = 22;
    lv.player_dir = DIR_UP;
    return lv;
}

// Grey pixels of the question box around the middle of the screen.
int question_pixels(const fx::Snap& s) { return fx::count_colour(s.pixels, 160, 214, 480, 264, LIGHTGRAY); }

struct KeyCase {
    const char* label;
    std::vector<const char*> keys;   // all waiting before frame 13 starts
    int16_t dir;                     // the player's direction afterwards
    bool bar;                        // a bar dropped (Space was seen)
    int16_t sound;                   // sound_on afterwards (starts at 0)
    bool asks;                       // the abandon question was shown (answered No)
};

class KeyboardPass : public fx::World, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyboardPass, OnlyTheLastKeyOfARunActs) {
    const KeyCase& kc = GetParam();
    for (const char* k : kc.keys) key(key_for_frame(13), k);
    if (kc.asks) key(key_for_frame(13) + 3, "N");
    fx::Recorder rec;
    rec.arm(after_frame(12), after_frame(13) + 1, true);
    rec.arm(after_frame(13) + 2, 40);
    RunResult r = life(arena(), 40);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 4) << "the run must end at the tick limit, not wait for a key";
    const fx::Snap& before = rec.at(after_frame(12));
    ASSERT_EQ(before.dir, DIR_UP);
    ASSERT_EQ(before.dropc, 14);
    ASSERT_EQ(before.dropr, 14);
    EXPECT_EQ(rec.at(40).dir, kc.dir);
    EXPECT_EQ(rec.at(40).cell(14, 14), kc.bar ? CELL_HBAR : CELL_EMPTY);
    EXPECT_EQ(rec.at(40).sound, kc.sound);
    EXPECT_EQ(question_pixels(rec.at(after_frame(13) + 1)) > 500, kc.asks);
    if (!kc.asks) {
        // Every key of the run was read in frame 13, and the turn taken there.
        const fx::Snap& s = rec.at(after_frame(13));
        EXPECT_EQ(s.keys_waiting, 0);
        EXPECT_EQ(s.dir, kc.dir);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyboardPass,
    ::testing::Values(
        KeyCase{"LeftLeftLeftUp", {"Left", "Left", "Left", "Up"}, DIR_UP, false, 0, false},
        KeyCase{"UpUpUpLeft", {"Up", "Up", "Up", "Left"}, DIR_LEFT, false, 0, false},
        KeyCase{"SpaceLeft", {"Space", "Left"}, DIR_LEFT, true, 0, false},
        KeyCase{"LeftSpace", {"Left", "Space"}, DIR_LEFT, true, 0, false},
        KeyCase{"EscLeft", {"Esc", "Left"}, DIR_LEFT, false, 0, false},
        KeyCase{"LeftEsc", {"Left", "Esc"}, DIR_LEFT, false, 0, true},
        KeyCase{"SS", {"S", "S"}, DIR_UP, false, 1, false},
        KeyCase{"SSS_then_Left", {"S", "S", "S", "Left"}, DIR_LEFT, false, 0, false}),
    [](const ::testing::TestParamInfo<KeyCase>& i) { return std::string(i.param.label); });

using Frames = fx::World;

TEST_F(Frames, LoneEscAnsweredNoKeepsAPendingDrop) {
    // Space in frame 7 has to wait (the player is two rows from the drop
    // cell); Esc in frame 8 is answered No; the bar still drops later.
    key(key_for_frame(7), "Space");
    key(key_for_frame(8), "Esc");
    key(key_for_frame(8) + 3, "N");
    fx::Recorder rec;
    rec.arm(after_frame(6), 60, true);
    RunResult r = life(arena(), 60);
    ASSERT_EQ(r.status, 4);
    EXPECT_EQ(rec.at(after_frame(7)).cell(14, 14), CELL_EMPTY);
    EXPECT_GT(question_pixels(rec.at(key_for_frame(8) + 2)), 500);
    EXPECT_EQ(question_pixels(rec.at(60)), 0) << "the box puts back what it covered";
    EXPECT_EQ(rec.at(60).cell(14, 14), CELL_HBAR);
    EXPECT_EQ(rec.at(60).bars_out, 1);
}

TEST_F(Frames, OneFramePerClockTick) {
    fx::Recorder rec;
    rec.arm(18, after_frame(15));
    RunResult r = life(arena(), after_frame(15));
    ASSERT_EQ(r.status, 4);
    // The 1000 ms pause ends in tick 18; from then on one step per tick.
    EXPECT_EQ(rec.at(18).row, 22);
    for (int k = 1; k <= 15; k++) EXPECT_EQ(rec.at(after_frame(k)).row, 22 - k) << "frame " << k;
}

TEST_F(Frames, LevelWithoutDotsIsWonAfterItsFirstFrame) {
    fx::Level lv = arena();
    lv.map = fx::open_map(40, 30, false);
    int16_t result = -1;
    RunResult r = life(lv, 0, &result);
    ASSERT_FALSE(r.exited);
    EXPECT_EQ(result, PLAY_WON);
    // The pause ends in tick 18 and the one frame waits for tick 19.
    EXPECT_EQ(bios_clock(), 19);
    EXPECT_EQ(player.row, 21);
}

TEST_F(Frames, BufferedTurnIsTakenWhereTheWayOpens) {
    // A vertical corridor (columns 10 .. 14) with an opening to the left in
    // rows 8 .. 12: Left pressed at once turns the player only in row 10.
    fx::Level lv;
    lv.map = fx::open_map(30, 30);
    for (int r = 0; r < 30; r++) {
        if (r < 8 || r > 12) lv.map[static_cast<size_t>(r)][9] = '#';
        lv.map[static_cast<size_t>(r)][15] = '#';
    }
    lv.player_col = 12;
    lv.player_row = 25;
    lv.player_dir = DIR_UP;
    key(key_for_frame(1), "Left");
    fx::Recorder rec;
    rec.arm(after_frame(1), after_frame(18));
    life(lv, after_frame(18));
    for (int k = 1; k <= 15; k++) {
        const fx::Snap& s = rec.at(after_frame(k));
        EXPECT_EQ(s.dir, DIR_UP) << "frame " << k;
        EXPECT_EQ(s.col, 12) << "frame " << k;
    }
    EXPECT_EQ(rec.at(after_frame(15)).row, 10);
    const fx::Snap& turned = rec.at(after_frame(16));
    EXPECT_EQ(turned.dir, DIR_LEFT);
    EXPECT_EQ(turned.col, 11);
    EXPECT_EQ(turned.row, 10);
    EXPECT_EQ(rec.at(after_frame(18)).col, 9);
}

TEST_F(Frames, WalledInPlayerIsDrawnAgainInPlace) {
    fx::Level lv;
    lv.map = fx::open_map(11, 11);
    for (int i = 2; i <= 8; i++) {
        lv.map[2][static_cast<size_t>(i)] = lv.map[8][static_cast<size_t>(i)] = '#';
        lv.map[static_cast<size_t>(i)][2] = lv.map[static_cast<size_t>(i)][8] = '#';
    }
    lv.player_col = 5;
    lv.player_row = 5;
    lv.player_dir = DIR_RIGHT;
    key(key_for_frame(2), "Up");
    fx::Recorder rec;
    rec.arm(after_frame(1), after_frame(5), true);
    // Wipe the player's picture after frame 3; frame 4 must bring it back.
    rec.on_tick = [](int32_t t) {
        if (t == after_frame(3)) {
            setfillstyle(SOLID_FILL, BLACK);
            bar(21, 21, 55, 55);
        }
    };
    life(lv, after_frame(5));
    for (int k = 1; k <= 5; k++) {
        const fx::Snap& s = rec.at(after_frame(k));
        EXPECT_EQ(s.col, 5);
        EXPECT_EQ(s.row, 5);
    }
    EXPECT_GT(fx::count_colour(rec.at(after_frame(4)).pixels, 21, 21, 55, 55, YELLOW), 500);
}

struct EdgeCase {
    const char* label;
    bool wall_in_row0;       // inside the player's own block
    bool wall_in_last_row;   // in the block the step would wrap to
    int16_t row_after;
};
class TopEdge : public fx::World, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(TopEdge, TestLineIsClampedAndTheStepWrapsOntoAFreeBlock) {
    fx::Level lv;
    lv.map = fx::open_map(13, 13);
    // A wall just above the block beyond the edge (rows 8 .. 12) does not matter.
    lv.map[7][6] = '#';
    if (GetParam().wall_in_row0) lv.map[0][6] = '#';
    if (GetParam().wall_in_last_row) lv.map[12][6] = '#';
    lv.player_col = 6;
    lv.player_row = 2;
    lv.player_dir = DIR_UP;
    fx::Recorder rec;
    rec.arm(after_frame(1), after_frame(1));
    life(lv, after_frame(1));
    EXPECT_EQ(rec.at(after_frame(1)).row, GetParam().row_after);
}

INSTANTIATE_TEST_SUITE_P(Edge, TopEdge,
                         ::testing::Values(EdgeCase{"RowZeroFree", false, false, 10},
                                           EdgeCase{"RowZeroWalled", true, false, 2},
                                           EdgeCase{"WallAcrossTheWrap", false, true, 2}),
                         [](const ::testing::TestParamInfo<EdgeCase>& i) { return std::string(i.param.label); });

TEST_F(Frames, StepEatingTwoDotsScoresTenOnce) {
    fx::Level lv;
    lv.map = fx::open_map(20, 20);
    lv.player_col = 10;
    lv.player_row = 10;
    lv.player_dir = DIR_UP;
    lv.map[7][10] = '.';   // two above the next centre (10, 9)
    lv.map[9][8] = '.';    // two left of it
    lv.map[8][10] = '.';   // not one of the five eaten cells
    fx::Recorder rec;
    rec.arm(after_frame(1), after_frame(1), true);
    life(lv, after_frame(1));
    const fx::Snap& s = rec.at(after_frame(1));
    EXPECT_EQ(s.dots_eaten, 2);
    EXPECT_EQ(s.score, 10);
    EXPECT_EQ(s.cell(10, 7), CELL_EMPTY);
    EXPECT_EQ(s.cell(8, 9), CELL_EMPTY);
    EXPECT_EQ(s.cell(10, 8), CELL_DOT);
    // The score field shows the new score.
    EXPECT_GT(fx::count_colour(s.pixels, 574, 224, 622, 232, BLUE), 0);
}

TEST_F(Frames, PauseHoldsTheFrameSilencesAndSwallowsTheKeysThatEndIt) {
    // The speaker is sounding when W is read in frame 5; Left and Space
    // arrive together at tick 40 and end the pause.
    hl_at_tick(key_for_frame(5), [](void*) { sound(440); }, nullptr);
    key(key_for_frame(5), "W");
    key(40, "Left");
    key(40, "Space");
    fx::Recorder rec;
    unsigned hz_in_pause = 1;
    rec.on_tick = [&](int32_t t) {
        if (t == 39) hz_in_pause = hl_sound_log().empty() ? 1 : hl_sound_log().back().hz;
    };
    rec.arm(after_frame(4), 60);
    RunResult r = life(arena(), 60);
    ASSERT_EQ(r.status, 4);
    for (int32_t t = after_frame(4); t <= 40; t++) {
        EXPECT_EQ(rec.at(t).row, 18) << "tick " << t << ": frame 5 waits in the pause";
        EXPECT_EQ(rec.at(t).dir, DIR_UP) << "tick " << t;
    }
    EXPECT_EQ(hz_in_pause, 0u) << "the pause silences the speaker";
    // Frame 5 ends at once after the pause and frame 6 runs in tick 40.
    const fx::Snap& on = rec.at(41);
    EXPECT_EQ(on.row, 16);
    EXPECT_EQ(on.dir, DIR_UP) << "the Left that ended the pause was discarded";
    EXPECT_EQ(on.keys_waiting, 0);
    // The discarded Space drops nothing, though the slot is passed in frame 6.
    EXPECT_EQ(rec.at(60).cell(14, 14), CELL_EMPTY);
    EXPECT_EQ(rec.at(60).bars_out, 0);
    EXPECT_EQ(rec.at(60).dir, DIR_UP);
}

// A catch ends the frame on the spot: the chasers after the catching one,
// the prey, the bar timers and the pop-ups keep what they had.
struct CatchCase {
    const char* label;
    int near_chaser;     // index of the chaser placed two cells from the player's first step; -1: none
    bool first_moves;    // chaser 0 has moved after frame 1
    bool second_moves;   // chaser 1 has
    bool rest_run;       // prey moved, timer and pop-up aged
};
class FirstCatch : public fx::World, public ::testing::WithParamInterface<CatchCase> {};

struct AfterFrameOne {
    int16_t c0col, c0row, c1col, c1row, pcol, prow, timer_age, popup_age;
    bool taken = false;
};

TEST_P(FirstCatch, EndsTheFrame) {
    const CatchCase& k = GetParam();
    fx::Level lv = arena();
    const fx::Monster far0{"chaser.c8", 30, 12, DIR_LEFT}, far1{"chaser.c8", 30, 5, DIR_DOWN};
    const fx::Monster near{"chaser.c8", 12, 19, DIR_DOWN};   // the player steps to (12, 21) in frame 1
    lv.chasers = {k.near_chaser == 0 ? near : far0, k.near_chaser == 1 ? near : far1};
    lv.prey = {fx::Monster{"prey.c8", 5, 5, DIR_DOWN}};
    // A bar timer and a pop-up running when the first frame starts (set
    // during the life's opening pause, after the level's set-up cleared them).
    hl_at_tick(5, [](void*) {
        bar_timers[0] = BarTimer{30, 25, 1, 1, 3};
        popups[0].x = 100;
        popups[0].y = 100;
        popups[0].active = 1;
        popups[0].age = 2;
        std::strcpy(popups[0].text, "10");
    }, nullptr);
    // The state when frame 1 is over: when the life has ended (a catch ends
    // it by itself, after the second-long death pause), or else at the end
    // of the frame's wait for the next tick.
    auto take = [](void* arg) {
        auto* g = static_cast<AfterFrameOne*>(arg);
        *g = AfterFrameOne{chasers[0].col, chasers[0].row, chasers[1].col, chasers[1].row,
                           prey[0].col, prey[0].row, bar_timers[0].age, popups[0].age, true};
    };
    AfterFrameOne got;
    if (k.near_chaser < 0) hl_at_tick(after_frame(1), take, &got);
    int16_t result = -1;
    RunResult r = life(lv, k.near_chaser >= 0 ? 0 : after_frame(1) + 1, &result);
    if (k.near_chaser >= 0) {
        ASSERT_FALSE(r.exited);
        EXPECT_EQ(result, PLAY_DIED);
        // Frame 1 starts in tick 18 and never reaches its wait for tick 19:
        // the death pause runs from within it.
        EXPECT_EQ(bios_clock(), 18 + 18);
        take(&got);
    } else {
        EXPECT_EQ(r.status, 4);
    }
    ASSERT_TRUE(got.taken);
    const fx::Monster& c0 = lv.chasers[0];
    const fx::Monster& c1 = lv.chasers[1];
    if (k.near_chaser != 0) {
        EXPECT_EQ(got.c0col != c0.col || got.c0row != c0.row, k.first_moves);
    }
    if (k.near_chaser != 1) {
        EXPECT_EQ(got.c1col != c1.col || got.c1row != c1.row, k.second_moves);
    }
    EXPECT_EQ(got.pcol != 5 || got.prow != 5, k.rest_run);
    EXPECT_EQ(got.timer_age, k.rest_run ? 4 : 3);
    EXPECT_EQ(got.popup_age, k.rest_run ? 3 : 2);
}

INSTANTIATE_TEST_SUITE_P(
    Catches, FirstCatch,
    ::testing::Values(CatchCase{"FirstChaserCatches", 0, false, false, false},
                      CatchCase{"SecondChaserCatches", 1, true, false, false},
                      CatchCase{"NoCatch", -1, true, true, true}),
    [](const ::testing::TestParamInfo<CatchCase>& i) { return std::string(i.param.label); });

}  // namespace
