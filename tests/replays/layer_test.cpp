// The replay as a layer over the backend: it lies over the linked backend
// only while it records or plays, a reset takes it away, and on playback
// it ends the run inside the backend's wait at the recorded time.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/dos.h"
#include "platform/headless/headless.h"
#include "platform/replay.h"
#include "support/harness.h"

namespace fs = std::filesystem;

namespace {

// A recording of a run that made no key query and ended in (flags
// REPLAY_END_IN_WAIT) or at the start of (0) its first wait.
void write_recording(const char* path, uint8_t flags, long long end_us) {
    ReplayData d{};
    d.end.query = 0;
    d.end.wait = 1;
    d.end.flags = flags;
    d.end.time_us = end_us;
    std::vector<uint8_t> b = replay_encode(d);
    write_file(path, std::string(b.begin(), b.end()));
}

struct Finish { int status = -1; long long at_us = -1; };
Finish g_finish;
void note_finish(int status, const std::string&, int at_exit) {
    g_finish = Finish{status, be_now_us()};
    if (!at_exit) pc_exit(status);
}

class ReplayLayer : public ::testing::Test {
protected:
    // Without the game's state: the compared state is all zeros, as in
    // the recordings made here.
    void SetUp() override {
        hl_reset();
        replay_set_state_source(nullptr);
        g_finish = Finish{};
    }
    void TearDown() override {
        replay_set_finish_handler(nullptr);
        hl_reset();
    }
    ScratchDir dir;
};

}  // namespace

TEST_F(ReplayLayer, LiesOverTheBackendOnlyWhileItRecordsOrPlays) {
    write_recording("run.zrp", 0, 0);
    fs::create_directory("adir");
    struct Way { const char* what; bool (*start)(); bool over; };
    const Way ways[] = {
        {"record", [] { return replay_record_to("rec.zrp") != 0; }, true},
        {"keep", [] { return replay_keep_in(".") != 0; }, true},
        {"play", [] { std::string e; return replay_play("run.zrp", &e) != 0; }, true},
        {"record refused", [] { return replay_record_to("adir") != 0; }, false},
        {"play refused", [] { std::string e; return replay_play("missing.zrp", &e) != 0; }, false},
    };
    for (const Way& w : ways) {
        SCOPED_TRACE(w.what);
        ASSERT_EQ(pc_backend, &pc_backend_linked);
        EXPECT_EQ(w.start(), w.over);
        EXPECT_EQ(pc_backend != &pc_backend_linked, w.over);
        // The layer answers with the backend's own clock and display.
        EXPECT_EQ(pc_backend->now_us, be_now_us);
        EXPECT_EQ(pc_backend->open_display, be_open_display);
        hl_reset();
        EXPECT_EQ(pc_backend, &pc_backend_linked);
        EXPECT_FALSE(replay_recording());
        EXPECT_FALSE(replay_playing());
    }
}

TEST_F(ReplayLayer, WhilePlayingTheCoresWritesGoNowhereAndAfterAResetTheyAreMade) {
    write_recording("run.zrp", 0, 0);
    std::string error;
    ASSERT_TRUE(replay_play("run.zrp", &error)) << error;
    int fd = dos_creat("table.scr");
    ASSERT_GE(fd, 0);
    EXPECT_EQ(dos_write(fd, "ab", 2), 2);
    dos_close(fd);
    EXPECT_FALSE(fs::exists("table.scr"));
    hl_reset();
    fd = dos_creat("table.scr");
    ASSERT_GE(fd, 0);
    dos_close(fd);
    EXPECT_TRUE(fs::exists("table.scr"));
}

// A delay (one backend wait) after no key query, where the recording ended
// inside its first wait at 5 ms, or at its start.
struct WaitEnd { const char* what; uint8_t flags; unsigned delay_ms; long long finish_us; };
class ReplayLayerWaitEnd : public ReplayLayer, public ::testing::WithParamInterface<WaitEnd> {};

TEST_P(ReplayLayerWaitEnd, ThePlaybackEndsInTheWaitAtTheRecordedTime) {
    const WaitEnd& c = GetParam();
    write_recording("run.zrp", c.flags, 5000);
    std::string error;
    ASSERT_TRUE(replay_play("run.zrp", &error)) << error;
    replay_set_finish_handler(note_finish);
    RunResult r = run_catching([] {
        delay(GetParam().delay_ms);
        pc_exit(7);   // not reached when the playback ends in the wait
    });
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(g_finish.status, 0);
    EXPECT_EQ(g_finish.at_us, c.finish_us);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplayLayerWaitEnd,
    ::testing::Values(WaitEnd{"a_longer_wait_is_cut_at_the_end", REPLAY_END_IN_WAIT, 20, 5000},
                      WaitEnd{"a_wait_to_the_end_ends_there", REPLAY_END_IN_WAIT, 5, 5000},
                      WaitEnd{"a_shorter_wait_ends_the_run_as_it_ends", REPLAY_END_IN_WAIT, 3, 3000},
                      WaitEnd{"an_end_at_the_waits_start_comes_before_it", 0, 20, 0}),
    [](const ::testing::TestParamInfo<WaitEnd>& i) { return std::string(i.param.what); });
