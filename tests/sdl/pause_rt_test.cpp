// On the real clock: waits that sleep rather than spin, and the sound device
// resting in silence. What is checked holds however late a sleep ends: the
// count of wake-ups and of looks at the clock, and sound against the game's
// own clock.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/conio.h"
#include "platform/dos.h"
#include "platform/options.h"
#include "platform/pc_core.h"
#include "platform/sdl/sdl_internal.h"
#include "sdl_test_env.h"

namespace {

class RealWaits : public testing::Test {
protected:
    void SetUp() override
    {
        pc_options_reset();
        ASSERT_TRUE(open_test_window());
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override
    {
        close_test_window();
        pc_options_reset();
    }
};

// One frame of the game's loop: waits until the BIOS clock has moved on.
void one_frame()
{
    int32_t t0 = bios_clock();
    while (bios_clock() - t0 < 1) {
    }
}

// ---- Waits that sleep ----

TEST_F(RealWaits, AFrameSleepsOnceForItsTick)
{
    // Nothing drawn and no keys: each frame's wait is one sleep (two where
    // the window system's wait has only millisecond steps).
    one_frame();
    const long sleeps0 = sdl_stats().sleeps;
    for (int i = 0; i < 10; i++) one_frame();
    const long sleeps = sdl_stats().sleeps - sleeps0;
    EXPECT_GE(sleeps, 10);
    EXPECT_LE(sleeps, 30);
}

double cpu_seconds()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

TEST_F(RealWaits, WaitingSleepsInsteadOfSpinning)
{
    // A long wait, then a kbhit loop with no key (each call a wait to the
    // next BIOS tick). Each wait sleeps once, twice where the window
    // system's wait has only millisecond steps, and looks at the clock once
    // after each sleep: a sleep never ends early, and one that ends late
    // only leaves less of the wait. A wait that spins, even for the last
    // millisecond, looks at the clock hundreds of times, and one that sleeps
    // in short steps wakes hundreds of times, on any machine not so busy
    // that it stops running the test at all.
    const int waits = 1 + 40;
    be_wait_until(be_now_us() + 20000, 0);
    const SdlStats s0 = sdl_stats();
    const double c0 = cpu_seconds();
    const long long t0 = be_now_us();
    be_wait_until(t0 + 300000, 0);
    for (int i = 0; i < waits - 1; i++) be_idle_for_key();
    const double wall = (be_now_us() - t0) * 1e-6;
    const double cpu = cpu_seconds() - c0;
    const long sleeps = sdl_stats().sleeps - s0.sleeps;
    const long passes = sdl_stats().wait_passes - s0.wait_passes;
    EXPECT_GE(wall, 0.3 + (waits - 1) * 0.004);
    EXPECT_GE(sleeps, waits - 2) << "a wait that never sleeps spins";
    EXPECT_LE(sleeps, 3 * waits) << "woke " << sleeps << " times in " << waits << " waits";
    EXPECT_LE(passes, sleeps + 2 * waits) << "looked at the clock " << passes << " times in " << sleeps << " sleeps";
    // Well under 1 % of the time on an idle machine, 2 % in a sanitizer
    // build with every core busy; a spinning wait takes all it is given.
    EXPECT_LT(cpu, 0.1 * wall) << "cpu " << cpu << " s in " << wall << " s";
}

// ---- The sound device rests ----

std::vector<int16_t> read_raw(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<int16_t> x;
    int16_t s;
    while (in.read((char*)&s, sizeof s)) x.push_back(s);
    return x;
}

TEST(SpeakerRest, RestsInSilenceAndWakesForTheNextToneWithNothingCut)
{
    const AudioCapture capture;
    ASSERT_FALSE(capture.dir.empty()) << "no scratch folder for the sound";
    const std::string& path = capture.path;
    ASSERT_TRUE(open_test_window("disk"));
    const int rate = sdl_audio_rate();
    ASSERT_GT(rate, 0) << "the disk audio driver did not open: " << SDL_GetError();
    sdl_audio_set_rest_after(300000);
    const long opens0 = sdl_audio_opens();
    delay(200);
    EXPECT_FALSE(sdl_audio_resting());
    delay(400);   // silent for longer than the rest time
    EXPECT_TRUE(sdl_audio_resting());
    // A tone wakes the device (the file starts again with it).
    sound(880);
    const long long t_on = be_now_us();
    EXPECT_FALSE(sdl_audio_resting());
    EXPECT_EQ(sdl_audio_opens(), opens0 + 1);
    const long long opened = sdl_audio_opened_at_us();
    delay(100);
    nosound();
    const long long t_off = be_now_us();   // a busy machine may end the delay late
    delay(150);
    EXPECT_FALSE(sdl_audio_resting()) << "rested before its time";
    sdl_audio_set_rest_after(1000000);
    close_test_window();
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    std::vector<int16_t> x = read_raw(path);
    ASSERT_GT(x.size(), (size_t)rate / 10);
    int p = 0;
    for (int16_t v : x) p = std::max(p, std::abs((int)v));
    ASSERT_GT(p, 1000) << "nothing was heard";
    size_t on = 0, off = 0;
    for (size_t n = 0; n < x.size(); n++)
        if (std::abs(x[n]) > p / 10) {
            if (!on) on = n;
            off = n;
        }
    const double ms = 1000.0 / rate;
    // The stream starts at the wake-up and renders the clock the usual
    // latency behind; an audio thread that runs late starts it later still,
    // never earlier, so the tone is heard at most the latency (and a buffer)
    // after its time, and never before the stream began.
    const double onset = on * ms + (opened - t_on) / 1000.0;
    EXPECT_LT(onset, (double)SPEAKER_LATENCY_US * 0.001 + 25);
    // Nothing of the tone is cut (the wake-up starts the stream no later
    // than the tone), and it lasts about as long as the game played it. The
    // sound card's clock is followed with small corrections that a busy
    // machine makes larger, so the length is held to a half and a half
    // again, which a lost or doubled tone is not.
    const double played = (t_off - t_on) / 1000.0;
    EXPECT_GT((off - on) * ms, played * 0.5);
    EXPECT_LT((off - on) * ms, played * 1.5 + 6.0);
    // Silence before it, exactly; no click at the start of the stream.
    for (size_t n = 0; n + 48 < on; n++) ASSERT_LT(std::abs(x[n]), p / 50) << n;
}

}  // namespace
