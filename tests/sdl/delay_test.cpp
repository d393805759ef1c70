// delay() in the window: a run of short delays keeps its length however late
// each sleep wakes and however long the caller takes between them, as long
// as it comes back within the platform's tolerance (2 ms); a caller that
// comes back later gets its whole delay; no delay is cut by more than the
// tolerance.
//
// On the backend's own clock, made to wake every sleep as late as the case
// says, the lengths are exact. On the real clock only what holds however
// late a sleep ends is checked: nothing is cut short.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/dos.h"
#include "platform/sdl/sdl_internal.h"
#include "sdl_test_env.h"

namespace {

struct RunCase {
    const char* name;
    long long work_us;   // between the end of one delay and the next call
    long long late_us;   // how late each sleep wakes (test clock only)
    int notes;           // sound() + delay(ms), as the death sweep plays them
    unsigned ms;
    long long period_us;   // from one wake-up to the next
};
std::ostream& operator<<(std::ostream& os, const RunCase& c) { return os << c.name; }

// One run: the wake-up times, from the end of a first delay on, and the
// shortest time a delay kept the caller. `work` is the caller's own time.
template <class Work>
std::vector<long long> play_run(const RunCase& c, Work work, long long* shortest)
{
    delay(20);   // start on the timeline, as after any earlier wait
    std::vector<long long> woke{be_now_us()};
    *shortest = 1LL << 40;
    for (int i = 0; i < c.notes; i++) {
        work(c.work_us);
        sound(2000 - 40 * (unsigned)i);
        const long long called = be_now_us();
        delay(c.ms);
        woke.push_back(be_now_us());
        *shortest = std::min(*shortest, woke.back() - called);
    }
    nosound();
    return woke;
}

const long long NOTE5 = 5000 + SOUND_CALL_US, NOTE1 = 1000 + SOUND_CALL_US;

// ---- On the backend's clock ----

class DelayTimeline : public testing::TestWithParam<RunCase> {
protected:
    TestClock clock_;
    void SetUp() override { ASSERT_TRUE(open_test_window()); }
    void TearDown() override { close_test_window(); }
};

TEST_P(DelayTimeline, EachNoteLastsItsLengthWhileTheCallerIsOnTime)
{
    const RunCase& c = GetParam();
    TestClock::wake_late_by(c.late_us);
    long long shortest;
    const std::vector<long long> woke = play_run(c, [](long long us) { TestClock::advance(us); }, &shortest);
    for (size_t i = 1; i < woke.size(); i++)
        ASSERT_EQ(woke[i] - woke[i - 1], c.period_us) << "note " << i;
    EXPECT_GE(shortest, c.ms * 1000LL - 2000) << "a delay was cut";
}

INSTANTIATE_TEST_SUITE_P(
    Runs, DelayTimeline,
    testing::Values(RunCase{"sweep_alone", 0, 0, 37, 5, NOTE5},
                    RunCase{"sweep_woken_late", 0, 1500, 37, 5, NOTE5},
                    RunCase{"work_between_and_late_wakeups", 500, 300, 37, 5, NOTE5},
                    RunCase{"back_at_the_tolerance", 1500, 500, 20, 5, NOTE5},
                    // Past the tolerance the caller is late, and its note
                    // starts when it calls.
                    RunCase{"back_just_past_the_tolerance", 1500, 501, 20, 5, NOTE5 + 2001},
                    RunCase{"caller_back_late", 5000, 0, 10, 5, NOTE5 + 5000},
                    RunCase{"short_delays_after_long_work", 6000, 100, 10, 1, NOTE1 + 6100}),
    [](const testing::TestParamInfo<RunCase>& i) { return std::string(i.param.name); });

// ---- On the real clock ----

// The caller's own work between two delays: a busy machine or a slow frame.
void work_for(long long us)
{
    const long long end = be_now_us() + us;
    while (be_now_us() < end) {
    }
}

class DelayRun : public testing::TestWithParam<RunCase> {
protected:
    void SetUp() override { ASSERT_TRUE(open_test_window()); }
    void TearDown() override { close_test_window(); }
};

TEST_P(DelayRun, NothingIsCutShortOnTheRealClock)
{
    const RunCase& c = GetParam();
    long long shortest;
    const std::vector<long long> woke = play_run(c, work_for, &shortest);
    const long long note = c.ms * 1000LL + SOUND_CALL_US;
    // (the first wake-up may itself be late by up to the tolerance)
    const bool on_time = c.work_us <= 2000;
    const long long least = on_time ? c.notes * note - 2000 : c.notes * (note + c.work_us);
    EXPECT_GE(woke.back() - woke.front(), least) << "the run was cut short";
    if (!on_time) {
        for (size_t i = 1; i < woke.size(); i++)
            ASSERT_GE(woke[i] - woke[i - 1], note + c.work_us) << "a late caller's note " << i << " was cut";
    }
    EXPECT_GE(shortest, c.ms * 1000LL - 2000) << "a delay was cut";
}

INSTANTIATE_TEST_SUITE_P(Runs, DelayRun,
                         testing::Values(RunCase{"sweep_with_work_between", 500, 0, 37, 5, 0},
                                         RunCase{"slow_caller_within_tolerance", 1000, 0, 20, 5, 0},
                                         RunCase{"caller_back_late", 5000, 0, 10, 5, 0}),
                         [](const testing::TestParamInfo<RunCase>& i) { return std::string(i.param.name); });

}  // namespace
