// A save of the score file cut short by the end of the process at every
// step: the real save runs in a child process that is traced, and the child
// is killed (SIGKILL, no clean-up of any kind) as it enters its n-th system
// call, for n = 1, 2, ... until a save runs to its end. After every kill the
// file is either the old table or the new one, whole, and loads; a stale
// temporary file left by a kill does not stop the next save.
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

// Runs save_scores("score.scr") in a traced child, killed at the entry of
// its n-th system call.
Outcome save_killed_at(int n) {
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
        _exit(save_scores("score.scr"));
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

TEST(SaveKilled, EveryStepLeavesAWholeLoadableFile) {
    ScratchDir dir;
    ASSERT_EQ(alloc_scores(), 1);
    ASSERT_EQ(load_scores("score.scr"), 0);   // the default table
    const std::string old_file = read_file("score.scr");
    insert_score("Survivor", 54321, 0);
    const std::string new_file = table_bytes();
    ASSERT_NE(old_file, new_file);

    int steps = 0, kept_old = 0, got_new = 0, partial_temp = 0;
    for (int n = 1; n < 2000; n++) {
        write_file("score.scr", old_file);
        std::remove("score.scr.tmp");
        Outcome o = save_killed_at(n);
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
        std::string temp = read_file("score.scr.tmp");
        if (!temp.empty() && temp.size() < size_t(SCORE_FILE_BYTES)) partial_temp++;
        for (const std::string& name : faults::dir_names())
            EXPECT_TRUE(name == "score.scr" || name == "score.scr.tmp") << "left behind: " << name;
    }
    ASSERT_GT(steps, 0) << "the save never ran to its end";
    // The kills fell before, inside and after the writing of the records.
    EXPECT_GT(kept_old, 0);
    EXPECT_GT(partial_temp, 0) << "no kill landed between two records";
    EXPECT_GT(got_new, 0) << "no kill landed after the rename";

    // What the next start finds after a kill in the middle of the records:
    // the old table, and a save that works in spite of the stale temporary
    // file.
    bool tried = false;
    for (int n = 1; n <= steps && !tried; n++) {
        write_file("score.scr", old_file);
        std::remove("score.scr.tmp");
        ASSERT_TRUE(save_killed_at(n).why.empty());
        std::string temp = read_file("score.scr.tmp");
        if (temp.empty() || temp.size() >= size_t(SCORE_FILE_BYTES)) continue;
        tried = true;
        ASSERT_EQ(load_scores("score.scr"), 0);
        EXPECT_EQ(get_score_value(0), 9000);
        insert_score("Survivor", 54321, 0);
        ASSERT_EQ(save_scores("score.scr"), 0);
        EXPECT_EQ(read_file("score.scr"), new_file);
        EXPECT_EQ(faults::dir_names(), std::vector<std::string>{"score.scr"});
    }
    EXPECT_TRUE(tried);
    free_scores();
}

}  // namespace
