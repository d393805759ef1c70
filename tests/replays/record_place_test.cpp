// Where replays are written: --record FILE replaces only a regular file, and
// only once a game was played and written whole; anything else at FILE (a
// link, a device, a FIFO, a directory, a missing directory) is refused at
// start with nothing written or removed. The kept replays follow the same
// rules and keep the last ten runs, newest first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

#include "platform/replay.h"
#include "shell/replay_source.h"
#include "state/world.h"
#include "support/harness.h"

namespace fs = std::filesystem;

namespace {

// Every name under the current directory with what it is and holds, so
// that "nothing changed" compares the whole tree.
std::string tree() {
    std::vector<std::string> lines;
    for (const auto& e : fs::recursive_directory_iterator(".")) {
        struct stat st;
        lstat(e.path().c_str(), &st);
        std::string line = e.path().string() + " " + std::to_string(st.st_mode);
        if (S_ISREG(st.st_mode)) line += " " + read_file(e.path().string());
        if (S_ISLNK(st.st_mode)) line += " -> " + fs::read_symlink(e.path()).string();
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    return all;
}

// One recorded run that ends with `final_score`, without the game: the
// replay layer sees a game start and the program's exit.
void recorded_run(int final_score, bool game = true) {
    score = final_score;
    if (game) replay_game_started();
    replay_program_exit(0);
}

std::vector<std::string> names_here() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

int32_t score_in(const std::string& path) {
    std::string s = read_file(path);
    ReplayData d;
    std::string why;
    if (!replay_decode(reinterpret_cast<const uint8_t*>(s.data()), s.size(), &d, &why)) {
        ADD_FAILURE() << path << ": " << why;
        return -1;
    }
    return d.state.score;
}

class RecordPlace : public ::testing::Test {
protected:
    void SetUp() override {
        replay_reset();
        game_replay_register();
    }
    void TearDown() override { replay_reset(); }
    ScratchDir dir;
};

struct Refused {
    const char* name;
    // Makes what stands at the record path; "" when it was made, else why
    // this machine cannot make it (the case is skipped).
    std::string (*make)();
    const char* path;
    const char* reason;
};

std::string make_link() {
    write_file("target", "the player's own file");
    return symlink("target", "game.zrp") == 0 ? "" : std::strerror(errno);
}
std::string make_device() {
    if (geteuid() != 0) return "making a device node needs root";
    if (mknod("game.zrp", S_IFCHR | 0666, makedev(1, 7)) != 0)
        return std::string("mknod refused here: ") + std::strerror(errno);
    return "";
}
std::string make_fifo() { return mkfifo("game.zrp", 0644) == 0 ? "" : std::strerror(errno); }
std::string make_directory() {
    if (mkdir("game.zrp", 0755) != 0) return std::strerror(errno);
    write_file("game.zrp/inside", "kept");
    return "";
}
std::string make_nothing() { return ""; }

class RecordRefused : public RecordPlace, public ::testing::WithParamInterface<Refused> {};

}  // namespace

TEST_P(RecordRefused, AtStartWithOneLineAndNothingWrittenOrRemoved) {
    const Refused& c = GetParam();
    const std::string why_not = c.make();
    if (!why_not.empty()) GTEST_SKIP() << why_not;
    const std::string before = tree();
    const std::string problem = replay_record_problem(c.path);
    EXPECT_NE(problem.find(c.reason), std::string::npos) << problem;
    EXPECT_EQ(problem.find('\n'), std::string::npos) << problem;
    std::string error;
    EXPECT_EQ(replay_record_to(c.path, &error), 0);
    EXPECT_EQ(error, problem);
    EXPECT_FALSE(replay_recording());
    // A program that goes on to play all the same leaves nothing.
    recorded_run(100);
    EXPECT_EQ(tree(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Places, RecordRefused,
    ::testing::Values(Refused{"symlink", make_link, "game.zrp", "symbolic link"},
                      Refused{"device", make_device, "game.zrp", "not a regular file"},
                      Refused{"fifo", make_fifo, "game.zrp", "not a regular file"},
                      Refused{"directory", make_directory, "game.zrp", "directory"},
                      Refused{"missing_directory", make_nothing, "nowhere/game.zrp", "No such file"}),
    [](const ::testing::TestParamInfo<Refused>& i) { return std::string(i.param.name); });

TEST_F(RecordPlace, ADirectoryWithoutWritePermissionIsRefused) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write into any directory";
    ASSERT_EQ(mkdir("locked", 0555), 0);
    const std::string before = tree();
    EXPECT_NE(replay_record_problem("locked/game.zrp").find("Permission denied"), std::string::npos);
    EXPECT_EQ(replay_record_to("locked/game.zrp", nullptr), 0);
    EXPECT_EQ(tree(), before);
}

TEST_F(RecordPlace, ARegularFileIsReplacedOnlyAfterAGameWasPlayedAndKeepsItsMode) {
    write_file("game.zrp", "an older recording");
    chmod("game.zrp", 0600);
    std::string error;
    ASSERT_EQ(replay_record_to("game.zrp", &error), 1) << error;
    EXPECT_EQ(read_file("game.zrp"), "an older recording");   // the check made nothing
    EXPECT_EQ(names_here(), (std::vector<std::string>{"game.zrp"}));
    recorded_run(4321);
    EXPECT_EQ(score_in("game.zrp"), 4321);
    struct stat st;
    ASSERT_EQ(stat("game.zrp", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(names_here(), (std::vector<std::string>{"game.zrp"}));   // no temporary file left
}

TEST_F(RecordPlace, ARunWithNoGameWritesNoReplay) {
    // The file asked for stays as it was, and so do the kept replays.
    write_file("game.zrp", "an older recording");
    ASSERT_EQ(replay_record_to("game.zrp", nullptr), 1);
    recorded_run(0, false);
    EXPECT_EQ(read_file("game.zrp"), "an older recording");

    replay_reset();
    ASSERT_EQ(replay_keep_in(".", nullptr), 1);
    recorded_run(77);
    const std::string before = tree();
    replay_reset();
    ASSERT_EQ(replay_keep_in(".", nullptr), 1);
    recorded_run(0, false);
    EXPECT_EQ(tree(), before);
    EXPECT_EQ(score_in("replays/last.zrp"), 77);
}

TEST_F(RecordPlace, ElevenRunsKeepTheLastTenNewestFirst) {
    for (int run = 1; run <= 11; run++) {
        replay_reset();
        std::string error;
        ASSERT_EQ(replay_keep_in(".", &error), 1) << error;
        recorded_run(run * 10);
    }
    EXPECT_EQ(score_in("replays/last.zrp"), 110);
    for (int r = 2; r <= 10; r++)
        EXPECT_EQ(score_in("replays/last-" + std::to_string(r) + ".zrp"), (12 - r) * 10) << r;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator("replays")) names.push_back(e.path().filename().string());
    EXPECT_EQ(names.size(), 10u);   // the oldest dropped, no temporary file left
}

TEST_F(RecordPlace, AReplaysFolderOrKeptFileThatIsNotOursIsRefusedAtStart) {
    struct Case { const char* what; void (*make)(); const char* reason; };
    const Case cases[] = {
        {"a link for the folder", [] { mkdir("elsewhere", 0755); symlink("elsewhere", "replays"); }, "symbolic link"},
        {"a file for the folder", [] { write_file("replays", "x"); }, "not a directory"},
        {"a FIFO for last.zrp", [] { mkdir("replays", 0755); mkfifo("replays/last.zrp", 0644); }, "not a regular file"},
        {"a link for last-4.zrp",
         [] {
             mkdir("replays", 0755);
             write_file("target", "t");
             symlink("../target", "replays/last-4.zrp");
         },
         "not a regular file"},
        {"a directory for best-2.zrp", [] { mkdir("replays", 0755); mkdir("replays/best-2.zrp", 0755); },
         "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all("replays");
        fs::remove_all("elsewhere");
        fs::remove("target");
        c.make();
        const std::string before = tree();
        std::string error;
        EXPECT_EQ(replay_keep_in(".", &error), 0);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        recorded_run(5);
        EXPECT_EQ(tree(), before);
        replay_reset();
    }
}

// A replay to play that is not a regular file, or is larger than any
// recording, is refused at once with one line (a FIFO with no writer is
// not waited for), and nothing is played.
TEST_F(RecordPlace, AReplayThatIsNotAFileOrTooLargeIsRefusedAtOnce) {
    struct Case { const char* what; void (*make)(); const char* says; };
    const Case cases[] = {
        {"a FIFO", [] { ASSERT_EQ(mkfifo("r.zrp", 0644), 0); }, "not a regular file"},
        {"a directory", [] { ASSERT_EQ(mkdir("r.zrp", 0755), 0); }, "is a directory"},
        {"a link to a device", [] { ASSERT_EQ(symlink("/dev/zero", "r.zrp"), 0); }, "not a regular file"},
        {"one byte too large",
         [] {
             write_file("r.zrp", "ZRPL");
             ASSERT_EQ(truncate("r.zrp", REPLAY_MAX_BYTES + 1L), 0);
         },
         "larger than 64 MB"},
        {"missing", [] {}, "No such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all("r.zrp");
        c.make();
        std::string error;
        EXPECT_EQ(replay_play("r.zrp", &error), 0);
        EXPECT_EQ(error.rfind("cannot read the replay r.zrp: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_FALSE(replay_playing());
    }
    fs::remove_all("r.zrp");
}
