// delay() on the real clock: a run of short delays keeps its total length
// however late each sleep wakes and however long the caller takes between
// them, as long as it comes back on time; a caller that comes back late
// gets its whole delay; no delay is cut by more than a couple of ms.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/dos.h"
#include "platform/sdl/sdl_internal.h"
#include "sdl_test_env.h"

namespace {

// The caller's own work between two delays: a busy machine or a slow frame.
void work_for(long long us)
{
    const long long end = be_now_us() + us;
    while (be_now_us() < end) {
    }
}

struct RunCase {
    const char* name;
    long long work_us;   // between the end of one delay and the next call
    int notes;           // sound() + delay(ms), as the death sweep plays them
    unsigned ms;
    bool on_time;        // the caller is back within the platform's tolerance
};
std::ostream& operator<<(std::ostream& os, const RunCase& c) { return os << c.name; }

class DelayRun : public testing::TestWithParam<RunCase> {
protected:
    void SetUp() override { ASSERT_TRUE(open_test_window()); }
    void TearDown() override { close_test_window(); }
};

TEST_P(DelayRun, KeepsItsLengthWhenTheCallerIsBackOnTime)
{
    const RunCase& c = GetParam();
    delay(20);   // start on the timeline, as after any earlier wait
    const long long t0 = be_now_us();
    long long shortest = 1LL << 40;
    for (int i = 0; i < c.notes; i++) {
        work_for(c.work_us);
        sound(2000 - 40 * (unsigned)i);
        const long long called = be_now_us();
        delay(c.ms);
        shortest = std::min(shortest, be_now_us() - called);
    }
    nosound();
    const long long total = be_now_us() - t0;
    const long long note = c.ms * 1000LL + SOUND_CALL_US;
    if (c.on_time) {
        // The work and the late wake-ups are absorbed; only the last
        // wake-up's lateness shows (with room for a loaded machine).
        // (t0 was read on waking from the first delay, a little late.)
        EXPECT_GE(total, c.notes * note - 2000);
        EXPECT_LT(total, c.notes * note + 8000) << "the run stretched: " << total << " us";
    } else {
        EXPECT_GE(total, c.notes * (note + c.work_us)) << "the run was cut short";
    }
    // Never a wait shorter than asked by more than the tolerance.
    EXPECT_GE(shortest, c.ms * 1000LL - 2000) << "a delay was cut";
}

INSTANTIATE_TEST_SUITE_P(
    Runs, DelayRun,
    testing::Values(RunCase{"sweep_alone", 0, 37, 5, true},
                    RunCase{"sweep_with_work_between", 500, 37, 5, true},
                    RunCase{"slow_caller_within_tolerance", 1000, 20, 5, true},
                    RunCase{"caller_back_late", 5000, 10, 5, false},
                    RunCase{"short_delays_after_long_work", 6000, 10, 1, false}),
    [](const testing::TestParamInfo<RunCase>& i) { return std::string(i.param.name); });

}  // namespace
