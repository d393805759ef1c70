// A whole game on the two-corridor fixture (tests/fixtures/run_bar.txt):
// the player walks right along the top corridor through a vertical slot at
// column 12, asks for a bar while still next to the slot, turns down the
// passage at the right end and walks back left along the bottom corridor.
// The bar drops once the player is clear of it, stands for the level's
// 40 frames (expiring colours in the last 20) and falls. The player moves
// one cell in every frame, so its place on its path counts the frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "game_runs/game_run.h"
#include "platform/graphics.h"
#include "platform/pc_core.h"

namespace {

// Enter starts a new game from the menu; Space comes while the player is
// at column 11, right past the slot, and Down with it (taken at the
// passage); Left once the player is in the passage.
const RunPlan kPlan = {"run_bar.txt", "30 Enter\n56 Space Down\n81 Left\n", 44, 106, 106};
const int kBarLife = 40;
const int kSlotCol = 12;   // the slot's code is in (12, 1), its bar's in (12, 5)

std::unique_ptr<GameRun> g_run;

struct Cell {
    long col, row;
    bool operator==(const Cell& o) const { return col == o.col && row == o.row; }
};

// The path the key script makes the player walk.
std::vector<Cell> expected_path() {
    std::vector<Cell> p;
    for (long c = 3; c <= 33; c++) p.push_back({c, 3});
    for (long r = 4; r <= 9; r++) p.push_back({33, r});
    for (long c = 32; c >= 2; c--) p.push_back({c, 9});
    return p;
}

class BarRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        g_run = std::make_unique<GameRun>();
        std::string error;
        if (!run_game(kPlan, g_run.get(), &error)) {
            ADD_FAILURE() << error;
            g_run.reset();
        }
    }
    static void TearDownTestSuite() { g_run.reset(); }
    void SetUp() override {
        if (!g_run) GTEST_SKIP() << "the run could not be made";
    }
    const GameRun& run() const { return *g_run; }

    // Where the player stands on its path at `tick` (-1 off the path).
    int path_index(int32_t tick) const {
        const Json& d = run().dumps.at(tick);
        auto path = expected_path();
        auto it = std::find(path.begin(), path.end(), Cell{d.at("player.col"), d.at("player.row")});
        return it == path.end() ? -1 : static_cast<int>(it - path.begin());
    }
    // The first tick whose dump shows `key` = `value`, or -1.
    int32_t first_tick(const std::string& key, long value, int32_t from = 0) const {
        for (const auto& [t, d] : run().dumps)
            if (t >= from && d.at(key) == value) return t;
        return -1;
    }
};

// The five colours across the vertical band at column 12, at height y.
std::vector<int> band_at(const Shot& s, int y) {
    std::vector<int> c;
    for (int x = 7 * kSlotCol + 1; x <= 7 * kSlotCol + 5; x++) c.push_back(s.at(x, y));
    return c;
}
const std::vector<int> kStanding = {DARKGRAY, LIGHTGRAY, WHITE, LIGHTGRAY, DARKGRAY};
const std::vector<int> kExpiring = {BLUE, LIGHTBLUE, CYAN, LIGHTBLUE, BLUE};
const std::vector<int> kEmpty = {BLACK, BLACK, BLACK, BLACK, BLACK};

// The middle line of stick k of the stock strip along the bottom edge.
int stick(const Shot& s, int k) { return s.at(7 * k + 3, 475); }

TEST_F(BarRun, ThePlayerWalksItsPathAndEatsTheDotsItPasses) {
    EXPECT_EQ(run().status, 4) << run().output;   // ended at the tick limit, still playing
    long dots_in_map = 0;
    for (const std::string& row : fixture_map(kPlan.fixture)) dots_in_map += std::count(row.begin(), row.end(), '.');

    // The player follows the path cell by cell: the turns were buffered
    // until the way was open. Dumps come once per tick, so a frame that
    // outlasts its tick (the drop's long chirp) shows two steps at once.
    auto path = expected_path();
    std::vector<int> walked;
    for (const auto& [t, d] : run().dumps) {
        auto it = std::find(path.begin(), path.end(), Cell{d.at("player.col"), d.at("player.row")});
        ASSERT_NE(it, path.end()) << "the player at (" << d.at("player.col") << ", " << d.at("player.row")
                                  << ") is off its path at tick " << t;
        int i = static_cast<int>(it - path.begin());
        if (walked.empty() || walked.back() != i) walked.push_back(i);
    }
    ASSERT_EQ(walked.front(), 0);
    EXPECT_GE(walked.back(), 55);
    int double_steps = 0;
    for (size_t i = 1; i < walked.size(); i++) {
        int step = walked[i] - walked[i - 1];
        EXPECT_TRUE(step == 1 || step == 2) << "from path cell " << walked[i - 1] << " to " << walked[i];
        double_steps += step == 2;
    }
    EXPECT_LE(double_steps, 1);

    // Dots and points against the rules played on the fixture's map: each
    // step eats the dots in its new centre cell and the cells two away from
    // it, and is worth 10 points if it ate any. A dump taken while a step's
    // chomp sounds has the dots eaten but not yet the points.
    std::vector<std::string> grid = fixture_map(kPlan.fixture);
    std::vector<long> dots_after(path.size(), 0), points_after(path.size(), 0);
    for (size_t i = 1; i < path.size(); i++) {
        long c = path[i].col, r = path[i].row, ate = 0;
        const Cell eaten[] = {{c, r - 2}, {c, r}, {c, r + 2}, {c - 2, r}, {c + 2, r}};
        for (const Cell& e : eaten)
            if (grid[e.row][e.col] == '.') {
                grid[e.row][e.col] = ' ';
                ate++;
            }
        dots_after[i] = dots_after[i - 1] + ate;
        points_after[i] = points_after[i - 1] + (ate ? 10 : 0);
    }
    for (const auto& [t, d] : run().dumps) {
        int i = path_index(t);
        EXPECT_EQ(d.at("dots_total"), dots_in_map) << "tick " << t;
        EXPECT_EQ(d.at("dots_eaten"), dots_after[i]) << "tick " << t;
        long score = d.at("score");
        EXPECT_TRUE(score == points_after[i] || score + 10 == points_after[i])
            << "score " << score << " at tick " << t << ", path cell " << i;
    }
    const Json& last = run().dumps.at(kPlan.last_tick);
    EXPECT_GT(last.at("dots_eaten"), 25);
    EXPECT_LT(last.at("dots_eaten"), dots_in_map);   // not won: the run ends first
    EXPECT_EQ(last.at("lives"), 9);

    // On the screen: a dot ahead of the player is there, and gone once the
    // player has passed it; the player's image is where the dump says, and
    // its start is left black.
    Shot first = run().shot(kPlan.first_tick);
    ASSERT_GT(first.w, 0);
    EXPECT_EQ(first.at(7 * 9 + 3, 7 * 3 + 3), YELLOW) << "the dot in (9, 3) before the player came";
    for (int32_t t = kPlan.first_tick; t <= kPlan.last_tick; t += 10) {
        Shot s = run().shot(t);
        ASSERT_GT(s.w, 0) << "tick " << t;
        const Json& d = run().dumps.at(t);
        int x0 = 7 * static_cast<int>(d.at("player.col")) - 14, y0 = 7 * static_cast<int>(d.at("player.row")) - 14;
        int yellow = 0;
        for (int y = y0; y < y0 + 35; y++)
            for (int x = x0; x < x0 + 35; x++) yellow += s.at(x, y) == YELLOW;
        EXPECT_GT(yellow, 150) << "no player image at (" << x0 << ", " << y0 << ") at tick " << t;
        if (d.at("player.row") == 3 && d.at("player.col") >= 12) {
            EXPECT_EQ(s.at(7 * 9 + 3, 7 * 3 + 3), BLACK) << "the eaten dot in (9, 3) at tick " << t;
            for (int y = 7; y <= 41; y++)
                for (int x = 7; x <= 41; x++) ASSERT_EQ(s.at(x, y), BLACK) << x << "," << y << " at tick " << t;
        }
    }
}

TEST_F(BarRun, TheScoreFieldShowsTheScore) {
    // The field: a light grey box (574, 224)-(622, 232) with the score in
    // blue, centred on x = 598.
    int checked = 0;
    long last_score = -1;
    for (const auto& [t, d] : run().dumps) {
        long score = d.at("score");
        if (score == last_score) continue;
        last_score = score;
        Shot s = run().shot(t);
        ASSERT_GT(s.w, 0);
        std::string text = std::to_string(score);
        auto ink = text_pixels(text.c_str());
        int x0 = 598 - 8 * static_cast<int>(text.size()) / 2;
        std::vector<int> want(49 * 9, LIGHTGRAY);
        for (auto [dx, dy] : ink) want[static_cast<size_t>(dy) * 49 + (x0 + dx - 574)] = BLUE;
        for (int y = 224; y <= 232; y++)
            for (int x = 574; x <= 622; x++)
                ASSERT_EQ(s.at(x, y), want[static_cast<size_t>(y - 224) * 49 + (x - 574)])
                    << "score " << score << " at tick " << t << ", pixel (" << x << ", " << y << ")";
        checked++;
    }
    EXPECT_GE(checked, 10);
}

TEST_F(BarRun, SpaceDropsTheBarOnceThePlayerIsClearOfIt) {
    // Space came with the player at column 11: next to the bar's cell, so
    // the request waited.
    EXPECT_EQ(run().dumps.at(56).at("player.col"), 11);
    int32_t drop = first_tick("bars_out", 1);
    ASSERT_GT(drop, 56) << "no bar dropped";
    // The drop came in the first frame that began with the player three
    // cells away; until then no bar stood in the slot.
    int32_t clear = first_tick("player.col", kSlotCol + 3);
    ASSERT_GT(clear, 0);
    EXPECT_EQ(run().dumps.at(drop - 1).at("player.col"), kSlotCol + 3);
    for (int32_t t = 56; t < clear; t++) {
        EXPECT_EQ(run().dumps.at(t).at("bars_out"), 0) << "tick " << t;
        EXPECT_NE(band_at(run().shot(t), 24), kStanding) << "tick " << t;
    }
    Shot s0 = run().shot(56), s1 = run().shot(drop);
    ASSERT_GT(s0.w, 0);
    ASSERT_GT(s1.w, 0);
    EXPECT_EQ(band_at(s1, 24), kStanding);
    // One of the three sticks of the stock strip goes dark: the rightmost.
    EXPECT_EQ((std::vector<int>{stick(s0, 0), stick(s0, 1), stick(s0, 2)}),
              (std::vector<int>{LIGHTRED, LIGHTRED, LIGHTRED}));
    EXPECT_EQ((std::vector<int>{stick(s1, 0), stick(s1, 1), stick(s1, 2)}),
              (std::vector<int>{LIGHTRED, LIGHTRED, BLACK}));

    // The drop's chirp (the only tone of 1598 Hz: its two tones climb to
    // 899 and 1598 Hz, a dot's stop at 590) sounds once, in the drop frame.
    auto tones = parse_sound_log(run().sound_log);
    std::vector<double> top;
    for (const Tone& t : tones)
        if (t.hz == 1598) top.push_back(t.ms);
    ASSERT_EQ(top.size(), 1u);
    int32_t tick = pc_ticks_at(static_cast<long long>(top[0] * 1000));
    EXPECT_GE(tick, clear);
    EXPECT_LE(tick, drop);
}

TEST_F(BarRun, TheBarStandsItsLifeTurnsCyanForTheLast20FramesAndFalls) {
    int32_t drop = first_tick("bars_out", 1);
    ASSERT_GT(drop, 0);
    // The frame of the drop ends with the player one cell further on.
    int dropped_at = path_index(drop - 1) + 1;
    bool saw_expiring = false, saw_fallen = false;
    for (int32_t t = drop; t <= kPlan.last_tick; t++) {
        int frames = path_index(t) - dropped_at;   // frames since the drop frame
        if (frames < 0) continue;
        Shot s = run().shot(t);
        ASSERT_GT(s.w, 0);
        const Json& d = run().dumps.at(t);
        std::vector<int> top = band_at(s, 5), bottom = band_at(s, 44);
        if (frames < kBarLife - 20) {
            EXPECT_EQ(top, kStanding) << frames << " frames after the drop";
            EXPECT_EQ(bottom, kStanding) << frames << " frames after the drop";
            EXPECT_EQ(d.at("bars_out"), 1);
        } else if (frames < kBarLife) {
            EXPECT_EQ(top, kExpiring) << frames << " frames after the drop";
            EXPECT_EQ(bottom, kExpiring) << frames << " frames after the drop";
            EXPECT_EQ(d.at("bars_out"), 1);
            saw_expiring = true;
        } else {
            // Fallen: the slot is empty again, with its yellow end marks,
            // and the bar is back in the stock strip.
            EXPECT_EQ(top, kEmpty) << frames << " frames after the drop";
            EXPECT_EQ(bottom, kEmpty) << frames << " frames after the drop";
            for (int x = 7 * kSlotCol; x <= 7 * kSlotCol + 6; x++) {
                EXPECT_EQ(s.at(x, 2), YELLOW) << x;
                EXPECT_EQ(s.at(x, 46), YELLOW) << x;
            }
            EXPECT_EQ(stick(s, 2), LIGHTRED);
            EXPECT_EQ(d.at("bars_out"), 0);
            saw_fallen = true;
        }
    }
    EXPECT_TRUE(saw_expiring);
    EXPECT_TRUE(saw_fallen);
}

TEST_F(BarRun, TheSameScriptTwiceGivesTheSameDumpsScreenshotsAndSound) { expect_same_run(run(), kPlan); }

}  // namespace
