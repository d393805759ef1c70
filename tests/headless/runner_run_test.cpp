// The whole runner around small stand-in programs: what it passes on (the
// printed text and the exit status), the files it writes at ticks and at
// the exit, and the ends it makes itself (script used up, tick limit, bad
// options). Each run ends its process, so it runs as a death test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/backend.h"
#include "platform/conio.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "platform/headless/runner.h"
#include "state/world_json.h"
#include "support/harness.h"

namespace {

// Runs the runner with `args`; in a death test's child, standard output
// goes to out.txt.
int run(std::vector<const char*> args, void (*entry)(), bool to_file = true) {
    // EXPECT_EXIT matches only standard error, so the child's printed text goes to a file that the
    // parent reads afterwards. Callers that stay in the test's own process pass to_file = false,
    // as the redirection would last beyond the call.
    if (to_file && !std::freopen("out.txt", "w", stdout)) return -1;
    // The runner expects the program name in argv[0]. `args` is a copy, so a caller's list isn't
    // changed.
    args.insert(args.begin(), "zumpek-headless");
    return hl_runner_main(static_cast<int>(args.size()), args.data(), entry, world_json);
}

// An empty file counts as missing, so a picture that was opened but never written fails the check.
bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

// Waits for n changes of the tick counter. The first wait ends at the next tick, however close
// that is, so n frames may last a little less than n whole ticks.
void frames(int n) {
    for (int i = 0; i < n; i++) {
        int32_t t0 = bios_clock();
        while (bios_clock() - t0 < 1) {
        }
    }
}

// Draws, beeps, runs 10 frames, prints a fatal line and leaves with 1.
void program_fails() {
    int drv = VGA, mode = VGAHI;
    registerfarbgidriver(EGAVGA_driver_far);
    initgraph(&drv, &mode, "");
    setfillstyle(SOLID_FILL, RED);
    bar(0, 0, 99, 99);
    sound(440);
    delay(10);
    nosound();
    // Ten ticks carry the program past tick 5, where the test asks for a picture and a dump.
    frames(10);
    closegraph();
    dos_printf("Error: %s\n", "Out of memory");
    pc_exit(1);
}

TEST(RunnerRun, PassesOnOutputAndStatusAndWritesTheFilesAskedFor) {
    ScratchDir dir;
    // The child process writes its files into the scratch directory and they outlast it, so all
    // checks on them come after this statement.
    EXPECT_EXIT(run({"--shot", "5:mid.png", "--dump", "5:mid.json", "--shot-at-exit", "end.png",
                     "--sound-log", "sound.txt"},
                    program_fails),
                ::testing::ExitedWithCode(1), "");
    // The whole text is compared, so a line of the runner's own on standard output would fail
    // here.
    EXPECT_EQ(read_file("out.txt"), "Error: Out of memory\n");
    EXPECT_TRUE(exists("mid.png"));
    EXPECT_TRUE(exists("end.png"));
    // The comma belongs to the search: without it a dump taken at tick 50 would match too.
    EXPECT_NE(read_file("mid.json").find("\"tick\": 5,"), std::string::npos);
    // The tone starts at 0. The sound call takes 60 us and the delay 10 ms, so the silence comes
    // at 10.060 ms.
    EXPECT_EQ(read_file("sound.txt"), "0.000 440\n10.060 0\n");
}

TEST(RunnerRun, AProgramThatReturnsEndsWithStatus0) {
    ScratchDir dir;
    // The carriage return that cprintf is given doesn't reach the output: "bye\n\r" arrives as
    // "bye\n".
    EXPECT_EXIT(run({"--sound-log", "s.txt"}, [] { cprintf("bye\n\r"); }), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(read_file("out.txt"), "bye\n");
    EXPECT_TRUE(read_file("s.txt").empty());
}

// The speaker's changes go only where --sound-log sends them: into a file
// that replaces the old one whole, with nothing left beside it, and never
// into memory (a run of any length stays flat).
TEST(RunnerRun, TheSoundLogStreamsToItsFileAndNothingIsKept) {
    ScratchDir dir;
    auto beeps_then_checks_memory = [] {
        // Each round has a new frequency, so every call is a change: 100 tones and the final
        // silence make the 101 lines counted below.
        for (int i = 0; i < 100; i++) {
            sound(440 + i);
            delay(1);
        }
        nosound();
        // The child reports through its exit status: 7 means that speaker changes were kept in
        // memory.
        pc_exit(hl_sound_log().empty() ? 0 : 7);
    };
    EXPECT_EXIT(run({}, beeps_then_checks_memory), ::testing::ExitedWithCode(0), "");
    // The old file is far longer than the new log, so writing over it without replacing it would
    // leave a tail of x's and fail the check on the last three characters.
    write_file("s.txt", std::string(100000, 'x'));
    EXPECT_EXIT(run({"--sound-log", "s.txt"}, beeps_then_checks_memory), ::testing::ExitedWithCode(0), "");
    std::string log = read_file("s.txt");
    EXPECT_EQ(log.compare(0, 10, "0.000 440\n"), 0) << log.substr(0, 40);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 101);
    EXPECT_EQ(log.substr(log.size() - 3), " 0\n") << "ends with the silence";
    int entries = 0;
    // out.txt comes from run() itself and isn't counted; what remains must be the log alone.
    for (const auto& e : std::filesystem::directory_iterator(".")) entries += e.path().filename() != "out.txt";
    EXPECT_EQ(entries, 1) << "only s.txt: no temporary file is left";
}

TEST(RunnerRun, WaitingForAKeyAfterTheScriptEndsTheRunWith3) {
    ScratchDir dir;
    write_file("keys.txt", "2 Enter\n4 q\n");
    EXPECT_EXIT(run({"--keys", "keys.txt", "--shot-at-exit", "end.png"},
                    [] {
                        // The loop has no end of its own. The third getch() finds the script used
                        // up, and the runner ends the process there with status 3.
                        for (;;) {
                            int k = getch();
                            dos_printf("%d@%d ", k, static_cast<int>(bios_clock()));
                        }
                    }),
                ::testing::ExitedWithCode(3), "zumpek-headless: waiting for a key after the key script ended\n");
    // Each key is read at the tick its line names: Enter is 13 at tick 2, q is 113 at tick 4.
    EXPECT_EQ(read_file("out.txt"), "13@2 113@4 ");
    EXPECT_TRUE(exists("end.png")) << "the shot at exit is taken on every end";
}

TEST(RunnerRun, TheTickLimitEndsTheRunWith4) {
    ScratchDir dir;
    // A shot due at the limit itself is still taken, one a tick later isn't.
    EXPECT_EXIT(run({"--max-ticks", "30", "--shot", "30:last.png", "--shot", "31:never.png"},
                    [] {
                        // 1000 frames reach far beyond tick 30, so the line after them is never
                        // printed and out.txt stays empty.
                        frames(1000);
                        dos_printf("too far\n");
                    }),
                ::testing::ExitedWithCode(4), "tick limit");
    EXPECT_TRUE(exists("last.png"));
    EXPECT_FALSE(exists("never.png"));
    EXPECT_EQ(read_file("out.txt"), "");
}

TEST(RunnerRun, RunsInTheDataDirectoryWithFileNamesFromWhereItStarted) {
    ScratchDir dir;
    mkdir("data", 0755);
    // The name is in capitals here and in small letters in the program, so the open works only if
    // case is ignored, as under DOS.
    write_file("data/LEVEL.BIN", "L");
    // The key file lies beside data and not in it, so its name must be taken from the starting
    // directory although the program runs inside data.
    write_file("keys.txt", "1 x\n");
    EXPECT_EXIT(run({"--dir", "data", "--keys", "keys.txt", "--shot-at-exit", "end.png"},
                    [] {
                        int h = dos_open("level.bin");
                        // If the open or the read fails, the '?' stays and the output shows "?x".
                        char c = '?';
                        if (h >= 0) dos_read(h, &c, 1);
                        dos_printf("%c%c", c, getch());
                        pc_exit(5);
                    }),
                ::testing::ExitedWithCode(5), "");
    EXPECT_EQ(read_file("out.txt"), "Lx");
    EXPECT_TRUE(exists("end.png"));
    EXPECT_FALSE(exists("data/end.png"));
}

TEST(RunnerRun, BadOptionsKeysOrDirectoryGiveStatus2WithoutRunning) {
    ScratchDir dir;
    write_file("bad.keys", "1 Up\n2 Bogus\n");
    // Static, because the lambdas are passed as plain function pointers and can't capture. It is
    // set to 0 separately so that a repeated run of the test starts afresh.
    static int ran;
    ran = 0;
    struct Case { std::vector<const char*> args; const char* message; };
    const Case cases[] = {
        {{"--frobnicate"}, "unknown option"},
        {{"--keys", "bad.keys"}, "bad.keys:2: unknown key \"Bogus\""},
        {{"--keys", "none.keys"}, "none.keys"},
        {{"--dir", "no-such-dir"}, "cannot enter the directory no-such-dir"},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        // Here the runner returns its status and doesn't end the process, so no death test is
        // needed, and standard error can be captured around the call.
        int status = run(c.args, [] { ran++; }, false);
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 2) << c.message;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
    EXPECT_EQ(ran, 0);
    ::testing::internal::CaptureStdout();
    // Help counts as success and goes to standard output, but the program isn't started either.
    EXPECT_EQ(run({"--help"}, [] { ran++; }, false), 0);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("usage: zumpek-headless"), std::string::npos);
    EXPECT_EQ(ran, 0);
}

}  // namespace
