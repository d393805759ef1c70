// delay() on the real clock: a run of short delays keeps its length however
// late each sleep wakes and however long the caller takes between them, as
// long as it comes back on time; a caller that comes back late gets its
// whole delay; no delay is cut by more than a couple of ms.
//
// A loaded machine wakes the test late now and then, and a wake-up late by
// more than the caller's 2 ms of room makes the caller late, so that the
// run rightly stretches. How often that happens is measured in the same run
// with plain waits of the same length; only a machine that woke those on
// time nearly always is held to the run's length. The lower bounds hold
// however busy the machine is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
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

// The share of plain waits of `us` that wake later than `room` after their
// time: how often this machine, as loaded as it is now, wakes a sleeper late.
double late_share(long long us, long long room)
{
    int late = 0;
    const int n = 20;
    for (int i = 0; i < n; i++) {
        const long long target = be_now_us() + us;
        be_wait_until(target, 0);
        late += be_now_us() - target > room;
    }
    return double(late) / n;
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
    // The room a wake-up may be late by and leave the caller on time.
    const long long room = 2000 - c.work_us - 300;
    const double late_before = late_share(c.ms * 1000LL, room);
    delay(20);   // start on the timeline, as after any earlier wait
    const long long t0 = be_now_us();
    const long long note = c.ms * 1000LL + SOUND_CALL_US;
    long long shortest = 1LL << 40;
    std::vector<long long> woke{t0};
    for (int i = 0; i < c.notes; i++) {
        work_for(c.work_us);
        sound(2000 - 40 * (unsigned)i);
        const long long called = be_now_us();
        delay(c.ms);
        woke.push_back(be_now_us());
        shortest = std::min(shortest, woke.back() - called);
    }
    nosound();
    const long long total = be_now_us() - t0;
    const double late = std::max(late_before, late_share(c.ms * 1000LL, room));
    // From one wake-up to the next: a note with the caller's work in it.
    std::vector<long long> periods;
    for (size_t i = 1; i < woke.size(); i++) periods.push_back(woke[i] - woke[i - 1]);
    auto median = [](std::vector<long long> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    if (c.on_time) {
        // (t0 was read on waking from the first delay, a little late.)
        EXPECT_GE(total, c.notes * note - 2000) << "the run was cut short";
        // The work between the notes is absorbed: the median note lasts a
        // note, not a note and the work (nor a note and a late wake-up). On
        // a machine that wakes the caller late too often (a quarter of the
        // plain waits), it is late for many notes, and they stretch.
        if (late <= 0.25) {
            const long long m = median(periods);
            EXPECT_LT(m, note + std::max(c.work_us / 2, 300LL))
                << "the notes stretched: median " << m << " us (" << late * 100 << " % of plain waits woke late)";
            EXPECT_GT(m, note - 1000) << "the notes were cut: median " << m << " us";
        } else {
            std::printf("(%.0f %% of plain waits woke more than %lld us late: a machine too busy to keep the run's length)\n",
                        late * 100, room);
        }
    } else {
        EXPECT_GE(total, c.notes * (note + c.work_us)) << "the run was cut short";
        EXPECT_GE(median(periods), note + c.work_us) << "a late caller's note was cut";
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
