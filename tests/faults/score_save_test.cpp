// A new high score whose save fails: on a full file system, on one that has
// turned read-only, when the rename or a write fails. The old "score.scr"
// stays as it was and loads at the next start, the name screen plays its
// chomp and goes on, the entry lives on in memory, and the next save that
// can succeed writes it.
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

#include "faults/fault_env.h"
#include "play/fixture.h"
#include "scores/scores.h"
#include "shell/shell.h"
#include "sound/sfx.h"

namespace {

enum class Fault { DiskFull, ReadOnly, RenameFails, ShortWrite, RereadFails };

struct FaultCase {
    const char* label;
    Fault fault;
    bool needs_mount;   // a real tmpfs; the injected faults work anywhere
};

// The tones of one chomp, played alone.
std::vector<unsigned> chomp_tones() {
    hl_sound_log_clear();
    int16_t saved = sound_on;
    sound_on = 1;
    sfx_chomp();
    sound_on = saved;
    std::vector<unsigned> hz;
    for (const HlTone& t : hl_sound_log()) hz.push_back(t.hz);
    hl_sound_log_clear();
    return hz;
}

class SaveFault : public fx::World, public ::testing::WithParamInterface<FaultCase> {
protected:
    std::unique_ptr<faults::Tmpfs> fs;
    void SetUp() override {
        // The whole data directory lives on a small file system of its own
        // (room for the data files and a little more).
        fs = std::make_unique<faults::Tmpfs>(dir.path + "/fs", 256 * 1024);
        if (!fs->mounted()) {
            if (GetParam().needs_mount) GTEST_SKIP() << "cannot mount a tmpfs: " << fs->why();
            mkdir((dir.path + "/fs").c_str(), 0755);
        }
        ASSERT_EQ(chdir((dir.path + "/fs").c_str()), 0);
        fx::World::SetUp();
        gameover_image = load_image("gameover.cim");
        script_font = static_cast<int16_t>(installuserfont("TSCR.CHR"));
    }
    void TearDown() override {
        pc_faults_clear();
        if (fs && fs->mounted()) fs->set_read_only(false);
        world_free_pictures();
        fx::World::TearDown();
        EXPECT_EQ(chdir(dir.path.c_str()), 0);
        fs.reset();
    }
    void inject() {
        switch (GetParam().fault) {
        case Fault::DiskFull: ASSERT_GT(faults::fill_up("filler"), 0); break;
        case Fault::ReadOnly: ASSERT_TRUE(fs->set_read_only(true)) << std::strerror(errno); break;
        case Fault::RenameFails: pc_fault_rename_fails(1); break;
        case Fault::ShortWrite: pc_fault_short_write_after(200); break;
        case Fault::RereadFails: pc_fault_open_fails(EIO); break;
        }
    }
    void lift() {
        pc_faults_clear();
        if (GetParam().fault == Fault::DiskFull) {
            ASSERT_EQ(unlink("filler"), 0);
        }
        if (GetParam().fault == Fault::ReadOnly) {
            ASSERT_TRUE(fs->set_read_only(false));
        }
    }
};

TEST_P(SaveFault, OldFileSurvivesAndTheGameGoesOn) {
    const std::vector<unsigned> chomp = chomp_tones();
    ASSERT_FALSE(chomp.empty());
    const std::string old_file = read_file("score.scr");
    ASSERT_EQ(old_file.size(), size_t(SCORE_FILE_BYTES));
    inject();
    if (GetParam().fault == Fault::DiskFull) {
        write_file("probe", "x");
        EXPECT_EQ(read_file("probe"), "") << "the file system should be full";
    }
    std::vector<std::string> names_before = faults::dir_names();

    // The game is over with 9500 points: a key ends the picture, then the
    // name "AB" and Enter.
    score = 9500;
    sound_on = 1;
    key(12, "x");
    key(16, "A");
    key(17, "B");
    key(20, "Enter");
    hl_at_tick(19, [](void*) { hl_sound_log_clear(); }, nullptr);
    RunResult r = run_catching([] { end_game(); });
    ASSERT_FALSE(r.exited) << r.output;
    EXPECT_EQ(r.output, "");

    // One chomp after the name, nothing else.
    std::vector<unsigned> heard;
    for (const HlTone& t : hl_sound_log()) heard.push_back(t.hz);
    EXPECT_EQ(heard, chomp);

    // The entry is in the table in memory...
    char name[32], text[8];
    get_score_entry(0, name, text);
    EXPECT_STREQ(name, "AB");
    EXPECT_EQ(get_score_value(0), 9500);
    EXPECT_EQ(get_score_value(1), 9000);

    // ...the file and the directory are as they were: no half-written
    // temporary file is left beside it.
    EXPECT_EQ(read_file("score.scr"), old_file);
    EXPECT_EQ(faults::dir_names(), names_before);

    // A later save that can succeed writes the entry kept in memory.
    lift();
    ASSERT_EQ(save_scores("score.scr"), 0);
    EXPECT_NE(read_file("score.scr"), old_file);

    // The next start reads what the last good save wrote.
    ASSERT_EQ(load_scores("score.scr"), 0);
    get_score_entry(0, name, text);
    EXPECT_STREQ(name, "AB");
    EXPECT_EQ(get_score_value(0), 9500);
}

// A failed save seen by the next start: the old file loads as it was.
TEST_P(SaveFault, NextStartLoadsTheOldTable) {
    if (GetParam().fault == Fault::RereadFails) GTEST_SKIP() << "a plain save reads nothing again";
    const std::string old_file = read_file("score.scr");
    insert_score("Lost", 12345, 0);
    inject();
    EXPECT_NE(save_scores("score.scr"), 0);
    lift();
    ASSERT_EQ(load_scores("score.scr"), 0);
    EXPECT_EQ(get_score_value(0), 9000);
    EXPECT_EQ(read_file("score.scr"), old_file) << "loading did not rewrite it";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SaveFault,
    ::testing::Values(FaultCase{"DiskFull", Fault::DiskFull, true},
                      FaultCase{"ReadOnlyFileSystem", Fault::ReadOnly, true},
                      FaultCase{"RenameFails", Fault::RenameFails, false},
                      FaultCase{"ShortWrite", Fault::ShortWrite, false},
                      FaultCase{"RereadFails", Fault::RereadFails, false}),
    [](const ::testing::TestParamInfo<FaultCase>& i) { return std::string(i.param.label); });

// Another game saved its entry while this one waited for the lock, and the
// re-read of the table under the lock then fails: this game's stale table
// must not be written over that entry. The save fails as any failed save
// does (the entry lives on in memory), the file stays as the other game
// left it, and a later save adds to it.
class StaleReread : public ::testing::TestWithParam<int> {
protected:
    ScratchDir dir;
    void SetUp() override { ASSERT_EQ(alloc_scores(), 1); }
    void TearDown() override {
        pc_faults_clear();
        free_scores();
    }
};

TEST_P(StaleReread, TheOtherGamesEntrySurvives) {
    // This game starts with the default table...
    ASSERT_EQ(load_scores("score.scr"), 0);
    const std::string defaults = read_file("score.scr");
    // ...and meanwhile another game saves Bob's entry.
    insert_score("Bob", 50000, 0);
    ASSERT_EQ(save_scores("score.scr"), 0);
    const std::string with_bob = read_file("score.scr");
    write_file("score.scr", defaults);
    ASSERT_EQ(load_scores("score.scr"), 0);
    write_file("score.scr", with_bob);
    const std::vector<std::string> names = faults::dir_names();

    pc_fault_open_fails(GetParam());
    EXPECT_NE(submit_score("Alice", 40000, "score.scr"), 0);
    pc_faults_clear();
    EXPECT_EQ(read_file("score.scr"), with_bob);
    EXPECT_EQ(faults::dir_names(), names);
    char name[32], text[8];
    get_score_entry(0, name, text);
    EXPECT_STREQ(name, "Alice");   // kept in memory for the rest of the run

    // Once the table can be read again, the next entry goes in beside Bob's.
    EXPECT_EQ(submit_score("Carol", 45000, "score.scr"), 0);
    get_score_entry(0, name, text);
    EXPECT_STREQ(name, "Bob");
    get_score_entry(1, name, text);
    EXPECT_STREQ(name, "Carol");
}

INSTANTIATE_TEST_SUITE_P(Errors, StaleReread, ::testing::Values(EIO, EMFILE, EACCES),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return std::string(i.param == EIO ? "EIO" : i.param == EMFILE ? "EMFILE" : "EACCES");
                         });

}  // namespace
