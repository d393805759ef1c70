// The game's observer: the events a whole run reports, in their order, with
// the frame count, the life results and the keys read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "play/fixture.h"
#include "shell/shell.h"
#include "state/observer.h"

namespace {

struct Event {
    int16_t event;
    int32_t value;
    int32_t lives, score;
};
std::vector<Event> g_events;

void record(int16_t event, int32_t value) { g_events.push_back({event, value, lives, score}); }

class Observer : public ::testing::Test {
protected:
    ScratchDir dir;
    void SetUp() override {
        fresh_graphics();
        fx::write_data_files();
        hl_reset();
        g_events.clear();
        game_observe(record);
    }
    void TearDown() override {
        game_observe(nullptr);
        world_free();
    }
    static void keys(std::initializer_list<std::pair<int32_t, const char*>> list) {
        for (const auto& k : list) ASSERT_TRUE(hl_script_add_name(k.first, k.second)) << k.second;
    }
    // The events other than frame ends and keys, as text.
    static std::string outline() {
        static const char* names[] = {"game", "end", "life", "frame", "lifeend", "screen", "key", "kept"};
        std::string s;
        for (const Event& e : g_events) {
            if (e.event == GAME_EVENT_FRAME_END || e.event == GAME_EVENT_KEY_READ) continue;
            s += s.empty() ? "" : " ";
            s += names[e.event];
            if (e.event != GAME_EVENT_GAME_START) s += std::to_string(e.value);
        }
        return s;
    }
};

// A game whose one life is abandoned after a refused question, then the end
// screens and the exit: every event in order, the frames counted through
// the life.
TEST_F(Observer, ReportsAWholeRunInOrder) {
    fx::Level lv;
    lv.map = fx::open_map(40, 30);
    fx::write_level(1, lv);
    keys({{30, "Enter"},                 // New Game
          {80, "Esc"}, {84, "n"},        // abandon? No
          {100, "Esc"}, {104, "Y"},      // abandon? Yes
          {120, "Space"}, {130, "Space"},   // the game-over picture, the table
          {150, "Up"}, {151, "Enter"}, {155, "Y"}});   // Exit Game, Yes
    RunResult r = run_catching([] { game_main(); });
    ASSERT_FALSE(r.exited) << r.output << outline();

    EXPECT_EQ(outline(), "screen0 game life9 screen1 screen1 lifeend2 end0 screen4 screen5 screen0 screen1");
    // The frames count on from 1, one event per frame.
    int32_t expect = 1;
    for (const Event& e : g_events) {
        if (e.event != GAME_EVENT_FRAME_END) continue;
        EXPECT_EQ(e.value, expect);
        expect++;
    }
    EXPECT_GT(expect, 20);
    EXPECT_EQ(game_frames(), expect - 1);
    // Each key the game read, folded as read_key returns it.
    std::vector<int32_t> read;
    for (const Event& e : g_events)
        if (e.event == GAME_EVENT_KEY_READ) read.push_back(e.value);
    EXPECT_EQ(read, (std::vector<int32_t>{13, 27, 'N', 27, 'Y', ' ', ' ', DIR_UP, 13, 'Y'}));
}

// Without an observer the game runs as before; world_reset keeps the
// observer but starts the frame count again.
TEST_F(Observer, FrameCountStartsAgainAtWorldReset) {
    fx::Level lv;
    lv.map = fx::open_map(40, 30);
    fx::write_level(1, lv);
    keys({{30, "Enter"}, {80, "Esc"}, {84, "Y"}, {100, "Space"}, {110, "Space"},
          {130, "Up"}, {131, "Enter"}, {135, "Y"}});
    RunResult r = run_catching([] { game_main(); });
    ASSERT_FALSE(r.exited) << r.output;
    EXPECT_GT(game_frames(), 0);
    world_reset();
    EXPECT_EQ(game_frames(), 0);
    size_t before = g_events.size();
    game_event(GAME_EVENT_GAME_START, 0);
    EXPECT_EQ(g_events.size(), before + 1);
}

}  // namespace
