// A whole game on the pen fixture (tests/fixtures/run_monsters.txt): two
// chasers start in the pen, two prey in the corridors. The player walks down
// the left corridor through a horizontal slot at row 16 and turns right into
// the bottom corridor; the first prey runs into it there and is captured.
// The first chaser leaves the pen at once and follows the player down the
// left corridor; Space drops the bar on it as it passes under the slot, and
// the bar holds it for the level's 60 frames.
#include <gtest/gtest.h>

#include <memory>

#include "game_runs/game_run.h"
#include "platform/graphics.h"

namespace {

const RunPlan kPlan = {"run_monsters.txt", "30 Enter\n60 Right\n73 Space\n", 45, 150, 150};
const int kBarLife = 60;
const int kBandY = 7 * 16 + 3;   // the slot's code is in (1, 16), its bar's code in (5, 16)

std::unique_ptr<GameRun> g_run;

class MonsterRun : public ::testing::Test {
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
    int32_t first_tick(const std::string& key, long value, int32_t from = 0) const {
        for (const auto& [t, d] : run().dumps)
            if (t >= from && d.at(key) == value) return t;
        return -1;
    }
    // The distinct cells an actor went through in [from, to].
    std::vector<std::pair<long, long>> cells_of(const std::string& who, int32_t from, int32_t to) const {
        std::vector<std::pair<long, long>> cells;
        for (const auto& [t, d] : run().dumps) {
            if (t < from || t > to) continue;
            std::pair<long, long> c{d.at(who + ".col"), d.at(who + ".row")};
            if (cells.empty() || cells.back() != c) cells.push_back(c);
        }
        return cells;
    }
};

// The colours across the horizontal band at column x.
std::vector<int> band_at(const Shot& s, int x) {
    std::vector<int> c;
    for (int y = kBandY - 2; y <= kBandY + 2; y++) c.push_back(s.at(x, y));
    return c;
}
const std::vector<int> kStanding = {DARKGRAY, LIGHTGRAY, WHITE, LIGHTGRAY, DARKGRAY};
const std::vector<int> kExpiring = {BLUE, LIGHTBLUE, CYAN, LIGHTBLUE, BLUE};
const std::vector<int> kEmpty = {BLACK, BLACK, BLACK, BLACK, BLACK};
const std::vector<int> kMark = {YELLOW, YELLOW, YELLOW, YELLOW, YELLOW};

int stick(const Shot& s, int k) { return s.at(7 * k + 3, 475); }

// Whether all the pixels of a white "100" drawn at (x, y) are white.
bool shows_100(const Shot& s, int x, int y) {
    static const auto ink = text_pixels("100");
    for (auto [dx, dy] : ink)
        if (s.at(x + dx, y + dy) != WHITE) return false;
    return !ink.empty();
}

// Whether the player's image at this dump covers any of the box.
bool player_covers(const Json& d, int x0, int y0, int x1, int y1) {
    int px = 7 * static_cast<int>(d.at("player.col")) - 14, py = 7 * static_cast<int>(d.at("player.row")) - 14;
    return px <= x1 && px + 34 >= x0 && py <= y1 && py + 34 >= y0;
}

TEST_F(MonsterRun, TheChasersLeaveThePenThroughItsDoorAndHuntThePlayer) {
    EXPECT_EQ(run().status, 4) << run().output;
    const Json& start = run().dumps.at(kPlan.first_tick);
    EXPECT_EQ(start.at("chasers.0.trap_state"), -1);
    EXPECT_EQ(start.at("chasers.1.trap_state"), -1);

    // The first chaser stands in line with the door and steps through it at
    // once; the second walks along the pen until it is in line too.
    int32_t out0 = first_tick("chasers.0.trap_state", 0), out1 = first_tick("chasers.1.trap_state", 0);
    ASSERT_GT(out0, 0);
    ASSERT_GT(out1, out0);
    for (int i = 0; i < 2; i++) {
        const Json& d = run().dumps.at(i ? out1 : out0);
        std::string c = i ? "chasers.1" : "chasers.0";
        EXPECT_EQ(d.at(c + ".col"), 15) << c;
        EXPECT_EQ(d.at(c + ".row"), 4) << c;
        EXPECT_EQ(d.at(c + ".dir"), 80) << c;   // down
    }
    auto second = cells_of("chasers.1", kPlan.first_tick, out1 - 1);
    for (size_t i = 1; i < second.size(); i++) {
        EXPECT_EQ(second[i].second, 3) << "inside the pen the second chaser keeps to row 3";
        EXPECT_EQ(second[i].first, second[i - 1].first - 1);
    }

    // Out of the pen, at the fork under the door, both turn towards the
    // player (left), and the first follows the player down the left
    // corridor until the bar holds it.
    int32_t held = first_tick("chasers.0.trap_state", 1);
    ASSERT_GT(held, out0);
    std::vector<std::pair<long, long>> want;
    for (long r = 4; r <= 9; r++) want.push_back({15, r});
    for (long c = 14; c >= 3; c--) want.push_back({c, 9});
    for (long r = 10; r <= 16; r++) want.push_back({3, r});
    EXPECT_EQ(cells_of("chasers.0", out0, held), want);
    auto first_steps = cells_of("chasers.1", out1, kPlan.last_tick);
    ASSERT_GE(first_steps.size(), 7u);
    EXPECT_EQ(first_steps[6], (std::pair<long, long>{14, 9}));

    // The door is drawn again after the chasers have walked over it.
    Shot last = run().shot(kPlan.last_tick);
    ASSERT_GT(last.w, 0);
    const int door[] = {RED, LIGHTRED, LIGHTMAGENTA, LIGHTRED, RED};
    for (int x = 7 * 13 - 4; x <= 7 * 13 + 38; x++)
        for (int i = 0; i < 5; i++) ASSERT_EQ(last.at(x, 7 * 6 + 1 + i), door[i]) << "door pixel " << x;
}

TEST_F(MonsterRun, ABarDroppedOnAChaserHoldsItWithABonusAndAPopup) {
    int32_t held = first_tick("chasers.0.trap_state", 1);
    ASSERT_GT(held, 73) << "the bar never held the chaser";
    int32_t freed = first_tick("chasers.0.trap_state", 0, held);
    ASSERT_GT(freed, held) << "the hold never ended";

    const Json& h = run().dumps.at(held);
    EXPECT_EQ(h.at("chasers.0.col"), 3);   // the bar's middle column, two left of its code
    EXPECT_EQ(h.at("chasers.0.row"), 16);
    EXPECT_EQ(h.at("bars_out"), 1);
    // Held: it stays put, counts its frames up to the bar's life, and the
    // trap bonus counts it while it lasts.
    long last_count = 0;
    for (int32_t t = held; t < freed; t++) {
        const Json& d = run().dumps.at(t);
        EXPECT_EQ(d.at("chasers.0.trap_state"), 1) << "tick " << t;   // held by a horizontal bar
        EXPECT_EQ(d.at("chasers.0.row"), 16) << "tick " << t;
        EXPECT_EQ(d.at("trap_bonus"), 1) << "tick " << t;
        EXPECT_EQ(d.at("bars_out"), 1) << "tick " << t;
        long count = d.at("chasers.0.trap_count");
        EXPECT_GE(count, last_count) << "tick " << t;
        EXPECT_LE(count, last_count + 2) << "tick " << t;
        last_count = count;
    }
    EXPECT_EQ(last_count, kBarLife);
    // Let go after its bar's life: the bar falls back into the stock and the
    // chaser moves on in the same frame.
    const Json& f = run().dumps.at(freed);
    EXPECT_EQ(f.at("trap_bonus"), 0);
    EXPECT_EQ(f.at("bars_out"), 0);
    EXPECT_EQ(f.at("chasers.0.row"), 17);

    // Points: 10 a dot (every step of this run eats one at most), 100 for
    // the prey, 100 for holding one chaser alone. A dump taken while a
    // step's chomp sounds has the dot but not yet its points.
    for (const auto& [t, d] : run().dumps) {
        long want = 100 * (d.at("bar_stock") - 2) + (t >= held ? 100 : 0);
        long extra = d.at("score") - 10 * d.at("dots_eaten");
        EXPECT_TRUE(extra == want || extra == want - 10) << "score " << d.at("score") << " at tick " << t;
    }

    // On the screen: the bar across the chaser in the standing colours, in
    // the expiring ones for its last 20 frames, the slot empty again after;
    // the "100" stays white over the chaser for 29 frames.
    int popups = 0;
    for (int32_t t = held; t <= freed + 3; t++) {
        Shot s = run().shot(t);
        ASSERT_GT(s.w, 0);
        const Json& d = run().dumps.at(t);
        long count = d.at("chasers.0.trap_count");
        const std::vector<int>* want = t >= freed ? &kEmpty : count <= kBarLife - 21 ? &kStanding : &kExpiring;
        // Both ends of the band, left and right of the chaser's image.
        EXPECT_EQ(band_at(s, 4), *want) << "tick " << t << ", frame " << count << " of the hold";
        EXPECT_EQ(band_at(s, 44), *want) << "tick " << t << ", frame " << count << " of the hold";
        EXPECT_EQ(stick(s, 2), t >= freed ? LIGHTRED : BLACK) << "tick " << t;
        if (t >= freed) {
            EXPECT_EQ(band_at(s, 2), kMark);
            EXPECT_EQ(band_at(s, 46), kMark);
        } else if (count >= 1 && count <= 29) {
            EXPECT_TRUE(shows_100(s, 7 * 3 - 14, 7 * 16 - 14)) << "no pop-up at tick " << t;
            popups++;
        } else if (count >= 30) {
            EXPECT_FALSE(shows_100(s, 7 * 3 - 14, 7 * 16 - 14)) << "pop-up still there at tick " << t;
        }
    }
    EXPECT_GE(popups, 25);
}

TEST_F(MonsterRun, APreyCaughtByThePlayerVanishesForPointsAndABar) {
    int32_t gone = first_tick("prey.0.trap_state", 3);
    ASSERT_GT(gone, kPlan.first_tick) << "the first prey was never captured";
    int32_t paid = first_tick("bar_stock", 3);
    ASSERT_GE(paid, gone);
    const Json& before = run().dumps.at(gone - 1);
    EXPECT_EQ(before.at("prey.0.trap_state"), 0);
    EXPECT_EQ(before.at("bar_stock"), 2);
    EXPECT_LE(distance(before, "prey.0", "player"), 5);
    EXPECT_LE(distance(run().dumps.at(gone), "prey.0", "player"), 3);
    const Json& p = run().dumps.at(paid);
    EXPECT_EQ(p.at("score") - 10 * p.at("dots_eaten"), 100);
    EXPECT_EQ(p.at("trap_bonus"), 0);   // it was not held
    // Gone for good in this life: never moved, never free again.
    for (int32_t t = gone; t <= kPlan.last_tick; t++) {
        const Json& d = run().dumps.at(t);
        EXPECT_EQ(d.at("prey.0.trap_state"), 3) << "tick " << t;
        EXPECT_EQ(d.at("bar_stock"), t >= paid ? 3 : 2) << "tick " << t;
        EXPECT_EQ(d.at("prey.1.trap_state"), 0) << "tick " << t;
    }

    // On the screen: the strip gains a third stick and a white "100" stands
    // where the prey was, for as long as the player's image keeps off it.
    Shot s0 = run().shot(gone - 1), s1 = run().shot(paid);
    ASSERT_GT(s0.w, 0);
    ASSERT_GT(s1.w, 0);
    EXPECT_EQ((std::vector<int>{stick(s0, 0), stick(s0, 1), stick(s0, 2)}),
              (std::vector<int>{LIGHTRED, LIGHTRED, BLACK}));
    EXPECT_EQ((std::vector<int>{stick(s1, 0), stick(s1, 1), stick(s1, 2)}),
              (std::vector<int>{LIGHTRED, LIGHTRED, LIGHTRED}));
    int x = 7 * static_cast<int>(p.at("prey.0.col")) - 14, y = 7 * static_cast<int>(p.at("prey.0.row")) - 14;
    int shown = 0;
    for (int32_t t = paid; t < paid + 25; t++) {
        if (player_covers(run().dumps.at(t), x, y, x + 23, y + 7)) continue;
        EXPECT_TRUE(shows_100(run().shot(t), x, y)) << "tick " << t;
        shown++;
    }
    EXPECT_GE(shown, 10);
    EXPECT_FALSE(shows_100(run().shot(paid + 35), x, y));
}

TEST_F(MonsterRun, TheSameScriptTwiceGivesTheSameDumpsScreenshotsAndSound) { expect_same_run(run(), kPlan); }

}  // namespace
