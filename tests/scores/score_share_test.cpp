// Games that share one score file: two starting or saving at the same moment,
// saves that add to what another game has saved meanwhile, a lock that
// another game holds, and which writes are flushed to the disk.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "scores/scores.h"
#include "support/harness.h"

namespace {

std::vector<std::string> names_in_table() {
    std::vector<std::string> out;
    char name[30], text[8];
    for (int16_t i = 0; i < SCORE_COUNT; ++i) {
        get_score_entry(i, name, text);
        out.push_back(name);
    }
    return out;
}

std::vector<std::string> dir_entries() {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(".")) out.push_back(e.path().filename().string());
    return out;
}

// Two game processes: each runs `prepare`, and once both are ready they are
// released together into `act`. Returns the two exit statuses (the result
// of `act`, or 100 + the result of a failed `prepare`).
std::vector<int> two_games(const std::function<int(int)>& prepare, const std::function<int(int)>& act) {
    int go[2], ready[2];
    if (pipe(go) != 0 || pipe(ready) != 0) return {-1, -1};
    std::fflush(nullptr);
    pid_t pids[2];
    for (int k = 0; k < 2; ++k) {
        pids[k] = fork();
        if (pids[k] == 0) {
            close(go[1]);
            close(ready[0]);
            int r = prepare(k);
            if (r != 0) _exit(100 + r);
            char c = 'r';
            if (write(ready[1], &c, 1) != 1) _exit(99);
            while (read(go[0], &c, 1) < 0) {
            }
            _exit(act(k));
        }
    }
    close(go[0]);
    close(ready[1]);
    char c;
    for (int k = 0; k < 2; ++k)
        if (read(ready[0], &c, 1) != 1) break;   // a game that failed to prepare
    close(go[1]);                                 // both go now
    close(ready[0]);
    std::vector<int> status;
    for (pid_t pid : pids) {
        int st = 0;
        waitpid(pid, &st, 0);
        status.push_back(WIFEXITED(st) ? WEXITSTATUS(st) : -1);
    }
    return status;
}

class ScoreShare : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(alloc_scores(), 1); }
    void TearDown() override {
        pc_faults_clear();
        free_scores();
    }
    ScratchDir dir;
};

}  // namespace

// {no file, valid file} x {two start-ups at once, two saves at once}: both
// games succeed, the file stays whole and valid, and no entry is lost.
TEST_F(ScoreShare, TwoGamesAtOnce) {
    struct Case {
        const char* what;
        bool file_before;
        bool saves;
    };
    const Case cases[] = {
        {"no file, two starts", false, false},
        {"valid file, two starts", true, false},
        {"no file, two saves", false, true},
        {"valid file, two saves", true, true},
    };
    const char* const game_names[2] = {"Game One", "Game Two"};
    for (const Case& c : cases) {
        for (int round = 0; round < 15; ++round) {
            SCOPED_TRACE(std::string(c.what) + ", round " + std::to_string(round));
            for (const std::string& name : dir_entries()) std::remove(name.c_str());
            std::string before;
            if (c.file_before) {
                ASSERT_EQ(load_scores("score.scr"), 0);
                insert_score("Keeper", 20000, 0);
                ASSERT_EQ(save_scores("score.scr"), 0);
                before = read_file("score.scr");
            }
            auto start = [](int) {
                if (alloc_scores() != 1) return 50;
                return int(load_scores("score.scr"));
            };
            auto nothing = [](int) { return 0; };
            std::vector<int> status =
                c.saves ? two_games(start, [&](int k) {
                              return int(submit_score(game_names[k], 50000 + 1000 * k, "score.scr"));
                          })
                        : two_games(nothing, start);
            EXPECT_EQ(status, (std::vector<int>{0, 0}));

            EXPECT_EQ(dir_entries(), std::vector<std::string>{"score.scr"}) << "left behind";
            const std::string after = read_file("score.scr");
            ASSERT_EQ(after.size(), size_t(SCORE_FILE_BYTES));
            ASSERT_EQ(load_scores("score.scr"), 0);
            EXPECT_EQ(read_file("score.scr"), after) << "the file had to be replaced";
            std::vector<std::string> names = names_in_table();
            if (c.saves) {
                EXPECT_EQ(names[0], "Game Two");
                EXPECT_EQ(names[1], "Game One");
                EXPECT_EQ(get_score_value(0), 51000);
                EXPECT_EQ(get_score_value(1), 50000);
                EXPECT_EQ(names[2], c.file_before ? "Keeper" : "Super ZUMPEK");
            } else if (c.file_before) {
                EXPECT_EQ(after, before);
            } else {
                EXPECT_EQ(names, std::vector<std::string>(10, "Super ZUMPEK"));
                EXPECT_EQ(get_score_value(9), 0);
            }
        }
    }
}

// A game that loaded the table before another game saved adds its entry to
// the other's table, and then shows the table the file holds.
TEST_F(ScoreShare, SaveAddsToWhatAnotherGameSaved) {
    ASSERT_EQ(load_scores("score.scr"), 0);   // the default table
    std::vector<std::vector<uint8_t>> loaded;
    for (int i = 0; i < SCORE_COUNT; ++i) loaded.emplace_back(scores[i], scores[i] + SCORE_RECORD);
    auto back_to_loaded = [&] {
        for (int i = 0; i < SCORE_COUNT; ++i) std::memcpy(scores[i], loaded[i].data(), SCORE_RECORD);
    };

    // The other game, meanwhile: two entries above everything.
    insert_score("Other", 30000, 0);
    insert_score("Other too", 25000, 1);
    ASSERT_EQ(save_scores("score.scr"), 0);
    back_to_loaded();

    ASSERT_EQ(submit_score("Mine", 26000, "score.scr"), 0);
    const std::vector<std::string> want = {"Other", "Mine", "Other too", "Super ZUMPEK"};
    auto top_four = [] {
        std::vector<std::string> names = names_in_table();
        return std::vector<std::string>(names.begin(), names.begin() + 4);
    };
    EXPECT_EQ(top_four(), want);
    EXPECT_EQ(get_score_value(3), 9000);
    ASSERT_EQ(load_scores("score.scr"), 0);
    EXPECT_EQ(top_four(), want);
    EXPECT_EQ(get_score_value(9), 3000);   // three entries above the nine thousand
}

// When the other games' entries all beat the new one, the file is left as
// it is and the table shown is the file's.
TEST_F(ScoreShare, EntryBeatenByWhatIsOnDiskIsNotWritten) {
    ASSERT_EQ(load_scores("score.scr"), 0);
    std::vector<std::vector<uint8_t>> loaded;
    for (int i = 0; i < SCORE_COUNT; ++i) loaded.emplace_back(scores[i], scores[i] + SCORE_RECORD);
    for (int i = 0; i < SCORE_COUNT; ++i) insert_score("Strong", 90000 - 1000 * i, int16_t(i));
    ASSERT_EQ(save_scores("score.scr"), 0);
    const std::string strong = read_file("score.scr");
    for (int i = 0; i < SCORE_COUNT; ++i) std::memcpy(scores[i], loaded[i].data(), SCORE_RECORD);

    EXPECT_EQ(submit_score("Weak", 5000, "score.scr"), 0);
    EXPECT_EQ(read_file("score.scr"), strong);
    EXPECT_EQ(names_in_table(), std::vector<std::string>(10, "Strong"));
    EXPECT_EQ(get_score_value(9), 81000);
}

// A lock that another game holds for ever: the save waits a bounded time
// and fails (the new entry stays in memory, the file as it was); a lock
// that is let go in time only delays the save.
TEST_F(ScoreShare, LockHeldByAnotherGame) {
    ASSERT_EQ(load_scores("score.scr"), 0);
    const std::string old_file = read_file("score.scr");
    int held = open(".", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(submit_score("Waiting", 40000, "score.scr"), 1);
    EXPECT_EQ(names_in_table()[0], "Waiting");
    EXPECT_EQ(read_file("score.scr"), old_file);
    EXPECT_EQ(dir_entries(), std::vector<std::string>{"score.scr"});

    // Held by a game that ends its save a moment later.
    std::fflush(nullptr);
    int released[2];
    ASSERT_EQ(pipe(released), 0);
    pid_t other = fork();
    if (other == 0) {
        close(held);   // the test's hold is not this game's
        close(released[0]);
        int mine = open(".", O_RDONLY | O_DIRECTORY);
        if (mine < 0 || flock(mine, LOCK_EX) != 0) _exit(1);
        char c = 'l';
        if (write(released[1], &c, 1) != 1) _exit(1);
        usleep(200 * 1000);
        _exit(0);   // the lock goes with the process
    }
    close(held);   // this test's own hold ends; the other game takes the lock
    close(released[1]);
    char c;
    ASSERT_EQ(read(released[0], &c, 1), 1);
    close(released[0]);
    EXPECT_EQ(save_scores("score.scr"), 0);
    int st = 0;
    waitpid(other, &st, 0);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    ASSERT_EQ(load_scores("score.scr"), 0);
    EXPECT_EQ(names_in_table()[0], "Waiting");
}

// The default table is written whole but not flushed to the disk (it is
// simply written again if it is lost); saves of real entries are flushed.
// A flush that fails tells them apart.
TEST_F(ScoreShare, OnlyRealEntriesAreFlushedToDisk) {
    struct Case {
        const char* what;
        bool file_first;   // a valid file is there before the write
        std::function<int16_t()> write;
        int16_t result_when_flush_fails;
    };
    const Case cases[] = {
        {"default table for a missing file", false, [] { return load_scores("score.scr"); }, 0},
        {"default table for a damaged file", false,
         [] {
             write_file("score.scr", std::string(SCORE_FILE_BYTES, 'x'));
             return load_scores("score.scr");
         },
         0},
        {"default table written on its own", false, [] { return write_default_scores("score.scr"); }, 0},
        {"save of the table", true,
         [] {
             insert_score("Durable", 70000, 0);
             return save_scores("score.scr");
         },
         3},
        {"save of a new entry", true, [] { return submit_score("Durable", 70000, "score.scr"); }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& name : dir_entries()) std::remove(name.c_str());
        if (c.file_first) {
            ASSERT_EQ(load_scores("score.scr"), 0);
        }
        const std::string old_file = c.file_first ? read_file("score.scr") : std::string();
        pc_fault_flush_fails(1);
        EXPECT_EQ(c.write(), c.result_when_flush_fails);
        pc_faults_clear();
        EXPECT_EQ(dir_entries(), std::vector<std::string>{"score.scr"}) << "left behind";
        if (c.result_when_flush_fails == 0) {
            EXPECT_EQ(read_file("score.scr").size(), size_t(SCORE_FILE_BYTES));
            ASSERT_EQ(load_scores("score.scr"), 0);
            EXPECT_EQ(names_in_table(), std::vector<std::string>(10, "Super ZUMPEK"));
        } else {
            EXPECT_EQ(read_file("score.scr"), old_file);   // not replaced by an unflushed file
        }
    }
}
