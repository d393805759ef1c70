// A write of the score file cut short by the end of the process at every
// step: the real save (or the start-up's repair of a damaged file) runs in
// a child process that is traced, and the child is killed (SIGKILL, no
// clean-up of any kind) as it enters its n-th system call, for n = 1, 2, ...
// until a write runs to its end. After every kill the file is either the
// old one or the new one, whole; the next start loads a table, and the
// temporary file a kill leaves behind neither stops the next save nor is
// taken for stale by it (it could be another running game's).
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include "faults/fault_env.h"
#include "scores/scores.h"
#include "support/harness.h"

namespace {

// The temporary files beside "score.scr": each write makes its own,
// "score.scr." and six characters.
std::vector<std::string> temp_files() {
    std::vector<std::string> out;
    for (const std::string& name : faults::dir_names())
        if (name.rfind("score.scr.", 0) == 0 && name.size() == std::string("score.scr.").size() + 6)
            out.push_back(name);
    return out;
}

std::string table_bytes() {
    std::string s;
    for (int i = 0; i < SCORE_COUNT; i++) s.append(reinterpret_cast<const char*>(scores[i]), SCORE_RECORD);
    return s;
}

struct Outcome {
    bool finished = false;   // the save ran to its end before step n
    int result = -1;         // its result then
    std::string why;         // set when tracing itself went wrong
};

// Runs `work` in a traced child, killed at the entry of its n-th system
// call; the child's status is the result of `work`.
Outcome killed_at(int n, int16_t (*work)()) {
    Outcome out;
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        out.why = "fork failed";
        return out;
    }
    if (pid == 0) {
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(100);
        raise(SIGSTOP);
        _exit(work());
    }
    int st = 0;
    if (waitpid(pid, &st, 0) != pid || !WIFSTOPPED(st)) {
        out.why = "the child did not stop";
        return out;
    }
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
    int entries = 0;
    bool inside = false;   // between a call's entry and its exit
    long pass_signal = 0;
    for (;;) {
        if (ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void*>(pass_signal)) != 0) {
            out.why = "ptrace failed";
            kill(pid, SIGKILL);
            waitpid(pid, &st, 0);
            return out;
        }
        pass_signal = 0;
        waitpid(pid, &st, 0);
        if (WIFEXITED(st)) {
            out.finished = true;
            out.result = WEXITSTATUS(st);
            if (out.result == 100) out.why = "PTRACE_TRACEME refused";
            return out;
        }
        if (WIFSIGNALED(st)) {
            out.why = "the child died of signal " + std::to_string(WTERMSIG(st));
            return out;
        }
        if (WSTOPSIG(st) == (SIGTRAP | 0x80)) {
            if (!inside && ++entries == n) {
                kill(pid, SIGKILL);
                waitpid(pid, &st, 0);
                return out;
            }
            inside = !inside;
        } else {
            pass_signal = WSTOPSIG(st);   // a signal of the child's own
        }
    }
}

int16_t save_new_entry() { return save_scores("score.scr"); }
int16_t load_at_start() { return load_scores("score.scr"); }

// A file write at two moments of the game: the save after a new high
// score, and the start-up that finds a damaged file and writes the default
// table in its place.
struct KillCase {
    const char* label;
    int16_t (*work)();
    bool damaged_before;   // the file on disk has a damaged record
};

class SaveKilled : public ::testing::TestWithParam<KillCase> {
protected:
    ScratchDir dir;
    std::string old_file, new_file;   // before the write, and after a whole one
    void SetUp() override {
        ASSERT_EQ(alloc_scores(), 1);
        ASSERT_EQ(load_scores("score.scr"), 0);   // the default table
        if (GetParam().damaged_before) {
            new_file = read_file("score.scr");
            old_file = new_file;
            old_file[45] ^= 0x04;                 // a bit of record 1
        } else {
            old_file = read_file("score.scr");
            insert_score("Survivor", 54321, 0);
            new_file = table_bytes();
        }
        ASSERT_NE(old_file, new_file);
    }
    void TearDown() override { free_scores(); }
    void start_from_old() {
        write_file("score.scr", old_file);
        for (const std::string& name : faults::dir_names())
            if (name != "score.scr") std::remove(name.c_str());
    }
};

TEST_P(SaveKilled, EveryStepLeavesAWholeFile) {
    int steps = 0, kept_old = 0, got_new = 0, partial_temp = 0;
    for (int n = 1; n < 2000; n++) {
        start_from_old();
        Outcome o = killed_at(n, GetParam().work);
        ASSERT_TRUE(o.why.empty()) << o.why;
        if (o.finished) {
            EXPECT_EQ(o.result, 0);
            EXPECT_EQ(read_file("score.scr"), new_file);
            steps = n - 1;
            break;
        }
        // Never missing, never torn: the old table or the new one.
        std::string now = read_file("score.scr");
        ASSERT_TRUE(now == old_file || now == new_file) << "killed at system call " << n << ": "
                                                        << now.size() << " bytes of neither table";
        kept_old += now == old_file;
        got_new += now == new_file;
        const std::vector<std::string> temps = temp_files();
        EXPECT_LE(temps.size(), 1u);
        std::string temp = temps.empty() ? std::string() : read_file(temps[0]);
        if (!temp.empty() && temp.size() < size_t(SCORE_FILE_BYTES)) partial_temp++;
        EXPECT_EQ(faults::dir_names().size(), 1 + temps.size()) << "left behind: something else";
    }
    ASSERT_GT(steps, 0) << "the write never ran to its end";
    // The kills fell before, inside and after the writing of the records.
    EXPECT_GT(kept_old, 0);
    EXPECT_GT(partial_temp, 0) << "no kill landed between two records";
    EXPECT_GT(got_new, 0) << "no kill landed after the rename";
}

// What the next start finds after a kill in the middle of the records: a
// file that loads (the old table, or the default table in place of a
// damaged one), and a save that works in spite of the stale temporary file.
TEST_P(SaveKilled, NextStartAndSaveAfterAKillBetweenRecords) {
    bool tried = false;
    for (int n = 1; n < 2000 && !tried; n++) {
        start_from_old();
        Outcome o = killed_at(n, GetParam().work);
        ASSERT_TRUE(o.why.empty()) << o.why;
        ASSERT_FALSE(o.finished) << "no kill landed between two records";
        const std::vector<std::string> temps = temp_files();
        std::string temp = temps.empty() ? std::string() : read_file(temps[0]);
        if (temp.empty() || temp.size() >= size_t(SCORE_FILE_BYTES)) continue;
        tried = true;
        ASSERT_EQ(load_scores("score.scr"), 0);
        EXPECT_EQ(get_score_value(0), 9000);
        EXPECT_EQ(get_score_value(9), 0);
        insert_score("Survivor", 54321, 0);
        ASSERT_EQ(save_scores("score.scr"), 0);
        // The killed write's file is left as it was: this game cannot tell it
        // from another game's write in progress.
        EXPECT_EQ(temp_files(), temps);
        EXPECT_EQ(read_file(temps[0]), temp);
        EXPECT_EQ(faults::dir_names().size(), 2u);
        ASSERT_EQ(load_scores("score.scr"), 0);
        EXPECT_EQ(get_score_value(0), 54321);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Writes, SaveKilled,
    ::testing::Values(KillCase{"SaveOfANewEntry", save_new_entry, false},
                      KillCase{"DefaultTableAtStart", load_at_start, true}),
    [](const ::testing::TestParamInfo<KillCase>& i) { return std::string(i.param.label); });

}  // namespace
