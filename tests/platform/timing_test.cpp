// The BIOS clock, delay, the retrace port, the speaker timeline, and the
// rule that turns the game's polling loops into waits of virtual time.
#include <gtest/gtest.h>

#include <vector>

#include "platform/backend.h"
#include "platform/conio.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "platform/pc_core.h"
#include "support/harness.h"

namespace {

// ---- The tick function ----

struct TickCase { long long t_us; int32_t ticks; };

TEST(Clock, TicksAtTimes) {
    const TickCase cases[] = {
        {0, 0},
        {54900, 0},            // just before the first tick (54.925 ms)
        {55000, 1},
        {1000000, 18},
        {3600LL * 1000000, 65543},
        {86400LL * 1000000, 1573042},  // a day (the BIOS's midnight count assumes 1193180 Hz)
    };
    for (const TickCase& c : cases) {
        EXPECT_EQ(pc_ticks_at(c.t_us), c.ticks) << c.t_us << " us";
        hl_reset();
        be_wait_until(c.t_us, 0);
        EXPECT_EQ(bios_clock(), c.ticks) << "bios_clock at " << c.t_us << " us";
    }
}

TEST(Clock, TickStartsAreExactBoundariesWithoutDrift) {
    for (int32_t n : {1, 2, 3, 17, 18, 19, 1000, 65543, 1573040, 20000000}) {
        long long s = pc_tick_start_us(n);
        EXPECT_EQ(pc_ticks_at(s), n) << n;
        EXPECT_EQ(pc_ticks_at(s - 1), n - 1) << n;
    }
}

// The conversions hold exactly over the whole range of their inputs, far
// past any run's length (values worked out with exact integers).
TEST(Clock, ConversionsAreExactAtTheEdges) {
    const struct { long long t_us; int32_t ticks; long long refreshes; } at[] = {
        {-1, 0, 0},
        {1, 0, 0},
        {54925, 0, 3},
        {54926, 1, 3},
        {1099511627776LL, 20018272, 65904726},                   // 2^40 us, 12.7 days
        {3153600000000000LL, 1581482818, 189026784000LL},        // a hundred years
        {4611686018427387904LL, 403245889, 276424459944537LL},   // 2^62: ticks wrap to 32 bits
        {9223372036854775807LL, 806491778, 552848919889075LL},
    };
    for (const auto& c : at) {
        EXPECT_EQ(pc_ticks_at(c.t_us), c.ticks) << c.t_us;
        EXPECT_EQ(pc_refresh_index(c.t_us), c.refreshes) << c.t_us;
    }
    const struct { int32_t tick; long long start_us; } ticks[] = {
        {-5, 0}, {1, 54926}, {1073741824, 58975700419269LL}, {2147483647, 117951400783613LL},
    };
    for (const auto& c : ticks) EXPECT_EQ(pc_tick_start_us(c.tick), c.start_us) << c.tick;
    const struct { long long n; long long start_us; } refreshes[] = {
        {0, 0}, {1, 16684}, {5994, 100000000}, {5995, 100016684},
        {92233720369LL, 1538767440256924LL}, {1099511627776LL, 18343537333600267LL},
    };
    for (const auto& c : refreshes) EXPECT_EQ(pc_refresh_start_us(c.n), c.start_us) << c.n;
}

// The game's frame: read the clock once, do the frame's work, spin until
// the clock has moved on.
TEST(Clock, AFrameLoopOf100FramesTakesExactly100Ticks) {
    hl_reset();
    fresh_graphics();
    RunResult r = run_catching([] {
        for (int frame = 0; frame < 100; frame++) {
            int32_t t0 = bios_clock();
            if (kbhit()) getch();
            setfillstyle(SOLID_FILL, frame & 15);
            bar(0, 0, 20, 20);
            while (bios_clock() - t0 < 1) {
            }
        }
    });
    EXPECT_FALSE(r.exited) << "status " << r.status;
    EXPECT_EQ(bios_clock(), 100);
    EXPECT_EQ(be_now_us(), pc_tick_start_us(100));
}

TEST(Clock, AFrameThatIsLateIsNotMadeUp) {
    hl_reset();
    // 80 ms of work in the first frame: it ends in tick 1, and the next
    // frame only waits for tick 2.
    int32_t t0 = bios_clock();
    delay(80);
    while (bios_clock() - t0 < 1) {
    }
    EXPECT_EQ(be_now_us(), 80000);
    t0 = bios_clock();
    while (bios_clock() - t0 < 1) {
    }
    EXPECT_EQ(be_now_us(), pc_tick_start_us(2));
}

TEST(Delay, WaitsExactlyTheMilliseconds) {
    hl_reset();
    for (unsigned ms : {0u, 1u, 5u, 100u, 1000u, 65535u}) {
        long long before = be_now_us();
        delay(ms);
        EXPECT_EQ(be_now_us() - before, static_cast<long long>(ms) * 1000) << ms;
    }
    // The argument is the PC's 16-bit unsigned one: -1 from 16-bit code waits
    // 65.535 s, not 49 days.
    long long before = be_now_us();
    delay(static_cast<unsigned>(-1));
    EXPECT_EQ(be_now_us() - before, 65535000);
}

// ---- Retrace ----

long long wait_for_retrace_start() {
    while (inportb(0x3DA) & 0x08) {
    }
    while (!(inportb(0x3DA) & 0x08)) {
    }
    return be_now_us();
}

TEST(Retrace, PortShowsBit3DuringTheRetraceOfA60HzDisplay) {
    struct Case { long long t; unsigned char v; };
    long long r1 = pc_refresh_start_us(1);
    EXPECT_NEAR(static_cast<double>(r1), 1e6 / 59.94, 1.0);
    const Case cases[] = {{0, 0x08}, {PC_RETRACE_US - 1, 0x08}, {PC_RETRACE_US, 0x00},
                          {r1 - 1, 0x00}, {r1, 0x08}, {r1 + PC_RETRACE_US, 0x00}};
    for (const Case& c : cases) {
        hl_reset();
        be_wait_until(c.t, 0);
        EXPECT_EQ(inportb(0x3DA), c.v) << "at " << c.t << " us";
    }
    EXPECT_EQ(inportb(0x60), 0xFF) << "other ports read as nothing there";
}

TEST(Retrace, WaitingReturnsAtTheStartOfTheNextRefresh) {
    // From the start of a retrace, from its middle, from the visible part of
    // the frame and from just before a retrace: always the next refresh's
    // start, never the middle of a retrace already running.
    struct Case { long long from; long long refresh; };
    long long r1 = pc_refresh_start_us(1);
    const Case cases[] = {{0, 1}, {400, 1}, {5000, 1}, {r1 - 1, 1}, {r1, 2}, {r1 + 10, 2}};
    for (const Case& c : cases) {
        hl_reset();
        be_wait_until(c.from, 0);
        EXPECT_EQ(wait_for_retrace_start(), pc_refresh_start_us(c.refresh)) << "from " << c.from;
    }
    // Sixty waits in a row take one second of refreshes at 59.94 Hz.
    hl_reset();
    for (int i = 0; i < 60; i++) wait_for_retrace_start();
    EXPECT_EQ(be_now_us(), pc_refresh_start_us(60));
}

// ---- Keyboard polling ----

TEST(Polling, AKbhitLoopWaitsForTheScriptedKeyInVirtualTime) {
    hl_reset();
    hl_script_add(3, ' ', 0x39);
    RunResult r = run_catching([] {
        while (!kbhit()) {
        }
    });
    EXPECT_FALSE(r.exited);
    EXPECT_EQ(bios_clock(), 3);
    EXPECT_LE(be_now_us() - pc_tick_start_us(3), 1000);
    EXPECT_EQ(getch(), ' ');
}

TEST(Polling, AKbhitLoopAfterTheScriptEndedEndsTheRun) {
    hl_reset();
    ::testing::internal::CaptureStderr();
    RunResult r = run_catching([] {
        while (!kbhit()) {
        }
    });
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(err, "zumpek-headless: waiting for a key after the key script ended\n");
}

TEST(Polling, ASingleKbhitPerFrameNeverCountsAsWaitingForAKey) {
    // With the script used up, a frame loop that looks at the keyboard once
    // per frame must run on, not end as if it were waiting for a key.
    hl_reset();
    RunResult r = run_catching([] {
        for (int i = 0; i < 20; i++) {
            int32_t t0 = bios_clock();
            kbhit();
            while (bios_clock() - t0 < 1) {
            }
        }
    });
    EXPECT_FALSE(r.exited);
    EXPECT_EQ(bios_clock(), 20);
}

TEST(Polling, TheTickLimitEndsTheRunAfterTheCallbacksOfThatTick) {
    hl_reset();
    hl_set_max_ticks(10);
    static std::vector<int32_t> seen;
    seen.clear();
    for (int32_t t : {0, 5, 10, 11})
        hl_at_tick(t, [](void*) { seen.push_back(pc_ticks_at(be_now_us())); }, nullptr);
    ::testing::internal::CaptureStderr();
    RunResult r = run_catching([] {
        for (;;) {
            int32_t t0 = bios_clock();
            while (bios_clock() - t0 < 1) {
            }
        }
    });
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 4);
    EXPECT_NE(err.find("tick limit"), std::string::npos) << err;
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 5, 10}));
}

TEST(Polling, TickCallbacksRunOnceAtTheFirstWaitAtOrPastTheirTick) {
    hl_reset();
    static std::vector<long long> at;
    at.clear();
    hl_at_tick(2, [](void*) { at.push_back(be_now_us()); }, nullptr);
    delay(500);  // passes tick 2 in one wait: called when the tick begins
    delay(500);
    EXPECT_EQ(at, (std::vector<long long>{pc_tick_start_us(2)}));
    // A callback for a tick already past runs at the next wait.
    hl_at_tick(1, [](void*) { at.push_back(be_now_us()); }, nullptr);
    EXPECT_EQ(at.size(), 1u);
    delay(0);
    EXPECT_EQ(at.size(), 2u);
    EXPECT_EQ(at.back(), 1000000);
}

// ---- Speaker timeline ----

TEST(Speaker, TimedTonesKeepTheirDelaysToTheMillisecond) {
    hl_reset();
    hl_sound_log_keep(1);
    delay(10);
    for (unsigned f : {440u, 880u, 220u}) {
        sound(f);
        delay(5);
        nosound();
    }
    delay(100);
    sound(1000);
    delay(250);
    nosound();
    const std::vector<HlTone>& log = hl_sound_log();
    ASSERT_EQ(log.size(), 8u);
    long long t = 10000;
    for (size_t i = 0; i < 6; i += 2) {
        EXPECT_EQ(log[i].t_us, t) << i;
        EXPECT_EQ(log[i + 1].hz, 0u);
        EXPECT_EQ(log[i + 1].t_us - log[i].t_us, 5000 + SOUND_CALL_US) << "a 5 ms note";
        t = log[i + 1].t_us;
    }
    EXPECT_EQ((std::vector<unsigned>{log[0].hz, log[2].hz, log[4].hz}), (std::vector<unsigned>{440, 880, 220}));
    EXPECT_EQ(log[6].t_us - log[5].t_us, 100000);
    EXPECT_EQ(log[7].t_us - log[6].t_us, 250000 + SOUND_CALL_US);
    EXPECT_EQ(be_now_us(), log[7].t_us) << "nosound returns when the tone has ended";
}

TEST(Speaker, AChirpWithoutDelaysLastsItsCallsAndBlocksUntilItEnds) {
    hl_reset();
    hl_sound_log_keep(1);
    delay(3);
    long long start = be_now_us();
    for (int i = 20; i <= 295; i++) {
        sound(static_cast<unsigned>(i + 100));
        sound(static_cast<unsigned>(2 * i));
    }
    EXPECT_EQ(be_now_us(), start) << "sound() itself does not wait";
    nosound();
    const std::vector<HlTone>& log = hl_sound_log();
    ASSERT_EQ(log.size(), 553u);
    for (size_t i = 0; i < log.size(); i++)
        ASSERT_EQ(log[i].t_us, start + static_cast<long long>(i) * SOUND_CALL_US) << i;
    EXPECT_EQ(log[0].hz, 120u);
    EXPECT_EQ(log[551].hz, 590u);
    EXPECT_EQ(log.back().hz, 0u);
    EXPECT_EQ(be_now_us(), start + 552 * SOUND_CALL_US) << "about 33 ms, and the caller waits for it";
}

TEST(Speaker, ADelayAfterAToneStartsWhenTheToneWasSet) {
    hl_reset();
    hl_sound_log_keep(1);
    sound(500);
    sound(600);
    delay(1);  // starts after the second call's reprogramming time
    EXPECT_EQ(be_now_us(), 2 * SOUND_CALL_US + 1000);
    // After a pause the next tone starts at the present, not in the past.
    delay(1000);
    sound(700);
    EXPECT_EQ(hl_sound_log().back().t_us, be_now_us());
}

}  // namespace
