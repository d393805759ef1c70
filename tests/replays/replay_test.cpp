// Replays: the reader refuses every damaged file, and a run of the real game
// recorded on virtual time plays back to the same state and time; the keys'
// stamps decide the game (moved keys show as a named mismatch); the player's
// score table travels in the replay and nothing is written on playback; kept
// games follow their entries down the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/conio.h"
#include "platform/dos.h"
#include "platform/headless/headless.h"
#include "platform/replay.h"
#include "play/play.h"
#include "state/world.h"
#include "scores/scores.h"
#include "shell/replay_source.h"
#include "shell/shell.h"
#include "support/harness.h"

namespace fs = std::filesystem;

namespace {

ReplayData sample() {
    ReplayData d;
    d.files.push_back(ReplayFileEntry{REPLAY_FILE_DATA, "nivel1.bin", 0x12345678u, 5392, {}});
    d.files.push_back(ReplayFileEntry{REPLAY_FILE_ABSENT, "score.scr", 0, 0, {}});
    std::vector<uint8_t> table(390, 0x41);
    d.files.push_back(ReplayFileEntry{REPLAY_FILE_PLAYER, "score.scr", replay_crc32(table.data(), table.size()),
                                      390, table});
    d.keys = {{2, 1396216, REPLAY_IDLE, 13, 28}, {25, 0, REPLAY_BEFORE, 0, 75},
              {25, 0, REPLAY_PUMP, 0, 72},       {40, 7, REPLAY_IDLE, 'y', 0}};
    d.end = ReplayEnd{41, 3, 0, REPLAY_HOW_CLOSED, 0, 23632000};
    d.state = ReplayState{-220, 9, 1, 1, 30, 185};
    return d;
}

// The bytes with the check value made right again, for damage the check
// value alone would not show.
std::vector<uint8_t> resealed(std::vector<uint8_t> b) {
    uint32_t c = replay_crc32(b.data(), b.size() - 4);
    for (int i = 0; i < 4; i++) b[b.size() - 4 + i] = uint8_t(c >> (8 * i));
    return b;
}

}  // namespace

TEST(ReplayFormat, WhatIsWrittenReadsBackTheSame) {
    ReplayData d = sample();
    std::vector<uint8_t> b = replay_encode(d);
    ReplayData back;
    std::string why;
    ASSERT_TRUE(replay_decode(b.data(), b.size(), &back, &why)) << why;
    EXPECT_EQ(replay_encode(back), b);
    ASSERT_EQ(back.keys.size(), 4u);
    EXPECT_EQ(back.keys[0].offset_us, 1396216u);
    EXPECT_EQ(back.files[2].contents, d.files[2].contents);
    EXPECT_EQ(back.state.score, -220);
    EXPECT_EQ(back.end.time_us, 23632000);
}

TEST(ReplayFormat, EveryCutAndEveryFlippedByteIsRefused) {
    const std::vector<uint8_t> b = replay_encode(sample());
    for (size_t n = 0; n < b.size(); n++)
        EXPECT_FALSE(replay_decode(b.data(), n, nullptr, nullptr)) << "cut to " << n << " bytes";
    for (size_t i = 0; i < b.size(); i++) {
        std::vector<uint8_t> c = b;
        c[i] ^= 0x10;
        EXPECT_FALSE(replay_decode(c.data(), c.size(), nullptr, nullptr)) << "byte " << i << " flipped";
    }
    std::vector<uint8_t> longer = b;
    longer.push_back(0);
    EXPECT_FALSE(replay_decode(longer.data(), longer.size(), nullptr, nullptr));
}

TEST(ReplayFormat, WellSealedNonsenseIsRefusedWithItsReason) {
    const size_t keys_at = 16 + (2 + 10 + 8) + (2 + 9 + 8) + (2 + 9 + 8 + 390);
    struct Case { const char* what; size_t at; uint8_t value; const char* reason; };
    const Case cases[] = {
        {"version 2", 4, 2, "unknown version"},
        {"a huge key count", 15, 0x7F, "too many keys"},
        {"a key count past the end", 12, 5, "key list cut short"},
        {"an unknown file kind", 16, 7, "unknown file kind"},
        {"an empty file name", 17, 0, "empty file name"},
        {"a control byte in a name", 18, '\n', "control byte"},
        {"keys out of order", keys_at + 12 * 1, 1, "out of order"},
        {"an unknown key place", keys_at + 8, 9, "bad key entry"},
        {"a key before any query", keys_at, 0, "before the first query"},
        {"a key after the end", keys_at + 12 * 3, 99, "after the end"},
        {"a kept file that does not match", keys_at - 5, 0x42, "kept file does not match"},
    };
    const std::vector<uint8_t> b = replay_encode(sample());
    for (const Case& c : cases) {
        std::vector<uint8_t> d = b;
        d[c.at] = c.value;
        d = resealed(d);
        std::string why;
        EXPECT_FALSE(replay_decode(d.data(), d.size(), nullptr, &why)) << c.what;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
    }
}

// ---- Runs of the real game on the shipped levels ----
namespace {

struct Finish { int status = -1; std::string line; };
Finish g_finish;
void note_finish(int status, const std::string& line, int at_exit) {
    g_finish = Finish{status, line};
    if (!at_exit) pc_exit(status);
}

struct Outcome { int status; std::string dump; long long time_us; };

// What a run that was stopped in the middle of the game leaves allocated.
void release_game() { world_free(); }

class ReplayRun : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto& e : fs::directory_iterator(ZP_BINARY_DIR "/data"))
            if (e.path().filename() != "score.scr") fs::copy(e.path(), e.path().filename());
        game_replay_register();
        g_finish = Finish{};
    }
    void TearDown() override {
        release_game();
        pc_set_quit_handler(nullptr);
        replay_set_finish_handler(nullptr);
        hl_reset();
    }
    // One run of the game from a fresh platform; `setup` chooses what the
    // replays do (after the reset, before the game starts).
    Outcome run(const std::string& keys, void (*setup)(const char*), const char* arg) {
        hl_reset();
        std::string error;
        EXPECT_TRUE(keys.empty() || hl_script_parse(keys, "keys", &error)) << error;
        hl_set_max_ticks(6000);
        setup(arg);
        RunResult r = run_catching([] {
            game_main();
            pc_exit(0);   // as the executables end
        });
        Outcome o{r.exited ? r.status : 0, hl_dump_json(), be_now_us()};
        release_game();
        return o;
    }
    static void record(const char* path) { replay_record_to(path); }
    static void play(const char* path) {
        std::string error;
        ASSERT_TRUE(replay_play(path, &error)) << error;
        replay_set_finish_handler(note_finish);
    }
    static void keep(const char* dir) { replay_keep_in(dir); }
    ScratchDir dir;
};

// New Game, some steering (by default with a bar asked for), Esc, Yes, the
// game-over picture, a name, and Exit Game from the menu.
const char* const kSteering = "70 Left\n90 Up\n110 Space\n130 Right\n150 Down\n";
std::string game_keys(int esc_tick, const char* name, const char* steering = kSteering) {
    std::string k = std::string("40 Enter\n") + steering;
    k += std::to_string(esc_tick) + " Esc\n" + std::to_string(esc_tick + 20) + " y\n";
    k += std::to_string(esc_tick + 50) + " Space\n" + std::to_string(esc_tick + 80) + " " + name + " Enter\n";
    k += std::to_string(esc_tick + 150) + " Up Enter\n" + std::to_string(esc_tick + 180) + " y\n";
    return k;
}

std::vector<uint8_t> bytes_of(const std::string& path) {
    std::string s = read_file(path);
    return std::vector<uint8_t>(s.begin(), s.end());
}

}  // namespace

TEST_F(ReplayRun, ARecordedRunEndsInTheSameStateAtTheSameTime) {
    // Ended by the game's exit, by the key script running out, and at the
    // tick limit in the middle of a frame.
    const std::string keys[] = {game_keys(190, "A B"), "40 Enter\n70 Left\n90 Up\n",
                                "40 Enter\n70 Left\n90 Up\n130 Right\n"};
    const int limits[] = {0, 0, 377};
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        fs::remove("score.scr");
        hl_reset();
        Outcome rec = run(keys[i], limits[i] ? +[](const char* p) { replay_record_to(p); hl_set_max_ticks(377); }
                                              : record, "run.zrp");
        ASSERT_TRUE(fs::exists("run.zrp"));
        fs::remove("score.scr");
        Outcome again = run("", play, "run.zrp");
        EXPECT_EQ(g_finish.status, 0) << g_finish.line;
        EXPECT_EQ(again.dump, rec.dump);
        EXPECT_EQ(again.time_us, rec.time_us);
    }
}

TEST_F(ReplayRun, KeysAtOtherQueriesMakeAnotherGameAndTheFieldIsNamed) {
    run(game_keys(190, "A B"), record, "run.zrp");
    ReplayData d;
    std::vector<uint8_t> b = bytes_of("run.zrp");
    ASSERT_TRUE(replay_decode(b.data(), b.size(), &d, nullptr));
    // The first arrow of the game (Left), seen only with the next one (Up):
    // the player never turns left. (The game it makes is stopped outside a
    // box: a stopped game cannot free the background a box saved.)
    size_t left = 0, up = 0;
    while (left < d.keys.size() && d.keys[left].scan != 75) left++;
    while (up < d.keys.size() && d.keys[up].scan != 72) up++;
    ASSERT_LT(up, d.keys.size());
    d.keys[left].query = d.keys[up].query;
    d.keys[left].where = d.keys[up].where;
    d.keys[left].offset_us = d.keys[up].offset_us;
    std::stable_sort(d.keys.begin(), d.keys.end(), [](const ReplayKey& a, const ReplayKey& b) {
        return a.query != b.query ? a.query < b.query : a.where < b.where;
    });
    std::vector<uint8_t> moved = replay_encode(d);
    write_file("moved.zrp", std::string(moved.begin(), moved.end()));
    run("", play, "moved.zrp");
    EXPECT_EQ(g_finish.status, 5);
    EXPECT_NE(g_finish.line.find(" on playback, "), std::string::npos) << g_finish.line;
}

TEST_F(ReplayRun, ThePlayersTableTravelsInTheReplayAndPlaybackWritesNothing) {
    run(game_keys(190, "A B"), record, "run.zrp");   // the name went into a fresh table
    const std::string table = read_file("score.scr");
    ASSERT_EQ(table.size(), 390u);
    // Another player's table, where the score would not qualify; the replay
    // still enters the name, from its own table, and leaves this one alone.
    alloc_scores();
    for (int i = 0; i < SCORE_COUNT; i++) insert_score("Somebody", 9000000 - i, int16_t(i));
    ASSERT_EQ(save_scores("score.scr"), 0);
    free_scores();
    const std::string other = read_file("score.scr");
    run("", play, "run.zrp");
    EXPECT_EQ(g_finish.status, 0) << g_finish.line;
    EXPECT_EQ(read_file("score.scr"), other);
    for (const auto& e : fs::directory_iterator("."))
        EXPECT_EQ(e.path().extension().string().find("tmp"), std::string::npos) << e.path();
}

TEST_F(ReplayRun, KeptGamesMoveDownWithTheirEntries) {
    // A table of zeros: every game enters at the top.
    alloc_scores();
    for (int i = 0; i < SCORE_COUNT; i++) insert_score("Nobody", 0, int16_t(i));
    ASSERT_EQ(save_scores("score.scr"), 0);
    free_scores();
    run(game_keys(190, "F i r s t"), keep, ".");
    ASSERT_TRUE(fs::exists("replays/best-1.zrp"));
    ASSERT_TRUE(fs::exists("replays/last.zrp"));
    const std::vector<uint8_t> first = bytes_of("replays/best-1.zrp");
    // Another way through the maze, with more dots eaten: the new best.
    run(game_keys(200, "S e c o n d", "70 Right\n100 Up\n150 Left\n180 Down\n"), keep, ".");
    EXPECT_EQ(bytes_of("replays/best-2.zrp"), first);
    EXPECT_FALSE(fs::exists("replays/best-3.zrp"));
    // Each kept game replays to the entry it made; the last run to its exit.
    for (const char* f : {"replays/best-1.zrp", "replays/best-2.zrp", "replays/last.zrp"}) {
        SCOPED_TRACE(f);
        run("", play, f);
        EXPECT_EQ(g_finish.status, 0) << g_finish.line;
    }
    ReplayData best1, best2;
    std::vector<uint8_t> b1 = bytes_of("replays/best-1.zrp"), b2 = bytes_of("replays/best-2.zrp");
    ASSERT_TRUE(replay_decode(b1.data(), b1.size(), &best1, nullptr));
    ASSERT_TRUE(replay_decode(b2.data(), b2.size(), &best2, nullptr));
    EXPECT_GT(best1.state.score, best2.state.score);
    EXPECT_EQ(best1.end.how, REPLAY_HOW_KEPT);
}

// A recording cut by the tick limit while the game waits for a key (here in
// the name field after a game over, after some 400 keys of play at random)
// replays to the very end: the same dump at exit, tick and time included.
TEST_F(ReplayRun, ARecordingCutWhileTheGameWaitsForAKeyEndsAtTheSameTick) {
    static const char* const steer[] = {"Up", "Down", "Left", "Right", "Space", "Space", "w", "s"};
    uint32_t seed = 2500;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    std::string keys = "40 Enter\n";
    int tick = 60;
    for (int i = 0; i < 390 && tick < 2250; i++, tick += 2 + int(next(8)))
        keys += std::to_string(tick) + " " + steer[next(8)] + "\n";
    // Abandon the game, leave the picture, start a name; the script goes on
    // past the limit, so the run ends at the limit, in the name field.
    keys += "2260 Esc\n2280 y\n2330 Space\n2400 A\n2410 B\n2420 C\n3000 D\n";
    for (int limit : {2500, 2345}) {
        SCOPED_TRACE(limit);
        fs::remove("score.scr");
        static int max_ticks;
        max_ticks = limit;
        Outcome rec = run(keys, +[](const char* p) {
            replay_record_to(p);
            hl_set_max_ticks(max_ticks);
        }, "cut.zrp");
        EXPECT_EQ(rec.status, 4);
        ReplayData d;
        std::vector<uint8_t> b = bytes_of("cut.zrp");
        ASSERT_TRUE(replay_decode(b.data(), b.size(), &d, nullptr));
        ASSERT_FALSE(d.keys.empty());
        fs::remove("score.scr");
        Outcome again = run("", play, "cut.zrp");
        EXPECT_EQ(g_finish.status, 0) << g_finish.line;
        EXPECT_EQ(again.dump, rec.dump);
        EXPECT_EQ(again.time_us, rec.time_us);
    }
}

// A backend with its own lock for the player's files (the browser's): the
// score file's writers take it, and a kept game's replay is in place
// before it is released, so another game's entry cannot move the replays
// between the table's write and the replay's.
struct HookedLock {
    int taken = 0, released = 0;
    bool held = false;
    std::vector<bool> best_there_at_release;
};
HookedLock g_lock;
int hooked_lock(const char*, unsigned) {
    EXPECT_FALSE(g_lock.held);
    g_lock.held = true;
    g_lock.taken++;
    return 7;
}
void hooked_unlock(int lock) {
    EXPECT_EQ(lock, 7);
    EXPECT_TRUE(g_lock.held);
    g_lock.held = false;
    g_lock.released++;
    g_lock.best_there_at_release.push_back(fs::exists("replays/best-1.zrp"));
}

TEST_F(ReplayRun, AKeptGameIsInPlaceBeforeTheBackendsLockIsReleased) {
    alloc_scores();
    for (int i = 0; i < SCORE_COUNT; i++) insert_score("Nobody", 0, int16_t(i));
    ASSERT_EQ(save_scores("score.scr"), 0);
    free_scores();
    g_lock = HookedLock{};
    pc_set_lock_hooks(hooked_lock, hooked_unlock);
    run(game_keys(190, "F i r s t"), keep, ".");
    pc_set_lock_hooks(nullptr, nullptr);
    EXPECT_FALSE(g_lock.held);
    EXPECT_EQ(g_lock.taken, g_lock.released);
    // The table's load at the start (nothing kept yet), then the entry's
    // save with its replay.
    ASSERT_FALSE(g_lock.best_there_at_release.empty());
    EXPECT_TRUE(g_lock.best_there_at_release.back());
    EXPECT_TRUE(fs::exists("replays/best-1.zrp"));
}
