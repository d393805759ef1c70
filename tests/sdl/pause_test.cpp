// The game's time standing still while its window is out of sight, and the
// waits that sleep until something can change, on the test's own clock:
// window events and keys come at the times the test plans.
#include <gtest/gtest.h>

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

class Pause : public testing::Test {
protected:
    TestClock clock_;
    void SetUp() override
    {
        pc_options_reset();
        ASSERT_TRUE(open_test_window());
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override
    {
        pc_set_quit_handler(nullptr);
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

    // Out of sight for 300 ms while the game is in its frame loop: no tick
    // passes, so no frame runs until the window is back.
    const long long t0 = be_now_us();
    const int32_t tick0 = bios_clock();
    const long long r0 = TestClock::now();
    TestClock::in(300000, [&c] { push_window_event(c.back); });
    if (c.stops) {
        TestClock::advance(100000);
        be_pump();
        EXPECT_EQ(be_now_us(), t0) << "the clock moved while the window was away";
    }
    one_frame();
    const long long real = TestClock::now() - r0;
    const int32_t ticks = pc_ticks_at(be_now_us()) - tick0;
    const long long emulated = be_now_us() - t0;
    // The frame ends at a tick's start, within the next two ticks of the
    // game's clock (the frame loop's first read repeats the last tick).
    EXPECT_GE(ticks, 1);
    EXPECT_LE(ticks, 2);
    EXPECT_EQ(emulated, pc_tick_start_us(tick0 + ticks) - t0);
    if (c.stops) {
        // ... and the 300 ms away did not count.
        EXPECT_EQ(real, 300000 + emulated) << "the clock moved while the window was away";
    } else {
        EXPECT_EQ(real, emulated) << "the game stood still";
    }
    TestClock::advance(300000);   // (the window came back meanwhile)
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
    TestClock::advance(30000);
    be_pump();
    EXPECT_EQ(be_now_us(), t);
    push_window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
    be_pump();
    EXPECT_EQ(sdl_pause_reasons(), 0);
    TestClock::advance(30000);
    EXPECT_EQ(be_now_us() - t, 30000);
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
    const long long r0 = TestClock::now();
    EXPECT_THROW(delay(1000), ExitCalled);
    // The close was taken at once, and the exit screen's wait ran on a
    // clock that no longer stood still.
    EXPECT_LT(TestClock::now() - r0, 100000);
    EXPECT_EQ(sdl_pause_reasons(), 0);
}

// ---- Waits that sleep ----

void plan_enter(long long after_us)
{
    TestClock::in(after_us, [] {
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
}

TEST_F(Pause, AWaitForAKeyAloneSleepsUntilTheKeyComes)
{
    struct Case { const char* name; bool watches_clock; } cases[] = {{"getch", false}, {"kbhit_and_clock", true}};
    for (const Case& c : cases) {
        kb_clear();
        plan_enter(600000);
        const long sleeps0 = sdl_stats().sleeps;
        const int32_t tick0 = bios_clock();
        const long long t0 = be_now_us();
        int key = 0;
        if (c.watches_clock) {
            while (!kbhit()) bios_clock();
            key = getch();
        } else {
            key = getch();
        }
        const long sleeps = sdl_stats().sleeps - sleeps0;
        const int32_t ticks = bios_clock() - tick0;
        EXPECT_EQ(key, 13) << c.name;
        ASSERT_GE(ticks, 10) << c.name;
        if (c.watches_clock) {
            // Watching the clock, the loop sees every tick, and the key at
            // the first wake-up after it came.
            EXPECT_GE(sleeps, ticks - 1) << c.name;
            EXPECT_GE(be_now_us() - t0, 600000) << c.name;
            EXPECT_LT(be_now_us() - t0, 600000 + pc_tick_start_us(1)) << c.name;
        } else {
            EXPECT_EQ(be_now_us() - t0, 600000) << c.name << ": the key ended the wait when it came";
            EXPECT_LE(sleeps, 2) << c.name << ": woke " << sleeps << " times in " << ticks << " ticks";
        }
    }
}

}  // namespace
