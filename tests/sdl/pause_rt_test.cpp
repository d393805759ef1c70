// On the real clock: the game's time standing still while its window is
// out of sight, waits that sleep until something can change, and the sound
// device resting in silence. Window events are pushed into the real backend.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/conio.h"
#include "platform/dos.h"
#include "platform/options.h"
#include "platform/pc_core.h"
#include "platform/sdl/sdl_internal.h"
#include "sdl_test_env.h"

namespace {

using Clock = std::chrono::steady_clock;

double real_ms_since(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

class Pause : public testing::Test {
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

struct PauseCase {
    const char* name;
    int focus_pause;                 // pc_options.pause_on_focus_loss
    std::vector<Uint8> before;       // events that may stop time
    Uint8 back;                      // the event that brings the window back
    bool stops;
};
std::ostream& operator<<(std::ostream& os, const PauseCase& c) { return os << c.name; }

class PauseEvents : public Pause, public testing::WithParamInterface<PauseCase> {};

TEST_P(PauseEvents, TimeStandsStillOnlyWhileTheWindowIsAway)
{
    const PauseCase& c = GetParam();
    if (c.before.size() == 1 && c.before[0] == SDL_WINDOWEVENT_FOCUS_LOST &&
        (SDL_GetWindowFlags(sdl_window()) & SDL_WINDOW_INPUT_FOCUS))
        GTEST_SKIP() << "the window system gave this window the focus";
    const bool focus_case = c.back == SDL_WINDOWEVENT_FOCUS_GAINED;
    if (focus_case && !sdl_focus_managed()) {
        // No window manager: the focus follows the pointer, and losing it
        // stops nothing, whatever the option says.
        pc_options.pause_on_focus_loss = 1;
        for (Uint8 e : c.before) push_window_event(e);
        be_pump();
        EXPECT_EQ(sdl_pause_reasons(), 0);
        return;
    }
    pc_options.pause_on_focus_loss = c.focus_pause;
    one_frame();
    for (Uint8 e : c.before) push_window_event(e);
    be_pump();
    EXPECT_EQ(sdl_pause_reasons() != 0, c.stops);

    // Out of sight for 300 ms of real time while the game is in its frame
    // loop: no tick passes, so no frame runs until the window is back.
    const long long t0 = be_now_us();
    const int32_t tick0 = bios_clock();
    std::thread back([&c] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        push_window_event(c.back);
    });
    const Clock::time_point r0 = Clock::now();
    if (c.stops) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        be_pump();
        EXPECT_EQ(be_now_us(), t0) << "the clock moved while the window was away";
        EXPECT_EQ(pc_ticks_at(be_now_us()), tick0);
    }
    one_frame();
    const double real = real_ms_since(r0);
    const int32_t ticks = pc_ticks_at(be_now_us()) - tick0;
    back.join();
    const double emulated = (be_now_us() - t0) / 1000.0;
    if (c.stops) {
        EXPECT_GE(real, 290.0) << "the frame ended while the window was away";
        // The frame ends at the first tick after the window is back.
        EXPECT_LT(emulated, 200.0);
        EXPECT_LE(ticks, 2);
    } else {
        EXPECT_LT(real, 250.0) << "the game stood still";
    }
    be_pump();
    EXPECT_EQ(sdl_pause_reasons(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Window, PauseEvents,
    testing::Values(
        PauseCase{"minimised", 1, {SDL_WINDOWEVENT_MINIMIZED}, SDL_WINDOWEVENT_RESTORED, true},
        PauseCase{"hidden", 1, {SDL_WINDOWEVENT_HIDDEN}, SDL_WINDOWEVENT_SHOWN, true},
        PauseCase{"minimised_then_maximised", 1, {SDL_WINDOWEVENT_MINIMIZED}, SDL_WINDOWEVENT_MAXIMIZED, true},
        PauseCase{"focus_lost", 1, {SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_FOCUS_LOST},
                  SDL_WINDOWEVENT_FOCUS_GAINED, true},
        PauseCase{"focus_lost_when_the_player_said_no", 0,
                  {SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_FOCUS_LOST}, SDL_WINDOWEVENT_FOCUS_GAINED, false},
        PauseCase{"never_focused", 1, {SDL_WINDOWEVENT_FOCUS_LOST}, SDL_WINDOWEVENT_FOCUS_GAINED, false}),
    [](const testing::TestParamInfo<PauseCase>& i) { return std::string(i.param.name); });

TEST_F(Pause, MinimisedAndUnfocusedComeBackOnlyWhenBothAreOver)
{
    if (!sdl_focus_managed()) GTEST_SKIP() << "no window manager: the focus pauses nothing";
    push_window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
    push_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
    push_window_event(SDL_WINDOWEVENT_MINIMIZED);
    be_pump();
    EXPECT_EQ(sdl_pause_reasons(), SDL_PAUSE_FOCUS | SDL_PAUSE_MINIMISED);
    push_window_event(SDL_WINDOWEVENT_RESTORED);
    be_pump();
    EXPECT_EQ(sdl_pause_reasons(), SDL_PAUSE_FOCUS) << "still without focus";
    const long long t = be_now_us();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    be_pump();
    EXPECT_EQ(be_now_us(), t);
    push_window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
    be_pump();
    EXPECT_EQ(sdl_pause_reasons(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_GE(be_now_us() - t, 25000);
}

TEST_F(Pause, ClosingTheWindowWhileAwayStillEnds)
{
    push_window_event(SDL_WINDOWEVENT_MINIMIZED);
    be_pump();
    ASSERT_NE(sdl_pause_reasons(), 0);
    pc_set_quit_handler([] {
        delay(50);   // the exit screen waits like this: it must not hang
        throw ExitCalled(0);
    });
    push_window_event(SDL_WINDOWEVENT_CLOSE);
    const Clock::time_point r0 = Clock::now();
    EXPECT_THROW(delay(1000), ExitCalled);
    EXPECT_LT(real_ms_since(r0), 900.0);
    pc_set_quit_handler(nullptr);
}

// ---- Waits that sleep ----

TEST_F(Pause, AWaitForAKeyAloneSleepsUntilTheKeyComes)
{
    struct Case { const char* name; bool watches_clock; } cases[] = {{"getch", false}, {"kbhit_and_clock", true}};
    for (const Case& c : cases) {
        kb_clear();
        std::thread presser([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            SDL_Event e;
            SDL_zero(e);
            e.type = SDL_KEYDOWN;
            e.key.windowID = SDL_GetWindowID(sdl_window());
            e.key.state = SDL_PRESSED;
            e.key.keysym.sym = SDLK_RETURN;
            e.key.keysym.scancode = SDL_SCANCODE_RETURN;
            SDL_PushEvent(&e);
            e.type = SDL_KEYUP;
            e.key.state = SDL_RELEASED;
            SDL_PushEvent(&e);
        });
        const long sleeps0 = sdl_stats().sleeps;
        const int32_t tick0 = bios_clock();
        int key = 0;
        if (c.watches_clock) {
            while (!kbhit()) bios_clock();
            key = getch();
        } else {
            key = getch();
        }
        presser.join();
        const long sleeps = sdl_stats().sleeps - sleeps0;
        const int32_t ticks = bios_clock() - tick0;
        EXPECT_EQ(key, 13) << c.name;
        ASSERT_GE(ticks, 9) << c.name;   // 600 ms went by
        if (c.watches_clock) {
            // Watching the clock, the loop sees every tick.
            EXPECT_GE(sleeps, ticks - 2) << c.name;
        } else {
            EXPECT_LE(sleeps, 3) << c.name << ": woke " << sleeps << " times in " << ticks << " ticks";
        }
    }
}

TEST_F(Pause, AFrameSleepsOnceForItsTick)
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
    const std::string path = "/tmp/zp_sdl_rest_" + std::to_string(getpid()) + ".raw";
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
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
    std::remove(path.c_str());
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
    // The stream starts at the wake-up; the tone comes the usual latency
    // after its time, and is as long as it was played by the game's clock.
    const double onset = on * ms + (opened - t_on) / 1000.0;
    EXPECT_GT(onset, (double)SPEAKER_LATENCY_US * 0.001 - 5);
    EXPECT_LT(onset, (double)SPEAKER_LATENCY_US * 0.001 + 25);
    const double played = (t_off - t_on) / 1000.0;
    EXPECT_GT((off - on) * ms, played - 3.0);
    EXPECT_LT((off - on) * ms, played + 6.0);
    // Silence before it, exactly; no click at the start of the stream.
    for (size_t n = 0; n + 48 < on; n++) ASSERT_LT(std::abs(x[n]), p / 50) << n;
}

}  // namespace
