// The window's playback controls: Space stops the game's clock and starts it
// again, Right arrow runs it eight times as fast while held, Esc leaves; the
// player's other keys never reach the game while a replay plays.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/conio.h"
#include "platform/replay.h"
#include "platform/sdl/sdl_internal.h"
#include "sdl_test_env.h"

namespace {

// Feeds hand-made SDL events and made-up times straight to the replay's event and clock functions,
// so no window, event queue or real clock takes part. The fixture writes a replay holding little
// more than its end record, starts it playing and makes pc_exit throw. A result of 1 from
// sdl_replay_event means the replay took the event, 0 that it is left to others. Pause and speed
// carry over from call to call, so the steps of a test build on each other.
SDL_Event key(Uint32 type, SDL_Keycode sym, SDL_Scancode sc, Uint16 mod = 0)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = sc;
    e.key.keysym.mod = mod;
    return e;
}

class ReplayControls : public testing::Test {
protected:
    void SetUp() override
    {
        ReplayData d{};
        d.end = ReplayEnd{1000, 1, 0, REPLAY_HOW_EXIT, 0, 0};
        std::vector<uint8_t> b = replay_encode(d);
        path = testing::TempDir() + "controls.zrp";
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(b.data(), 1, b.size(), f);
        std::fclose(f);
        std::string error;
        ASSERT_TRUE(replay_play(path.c_str(), &error)) << error;
        pc_set_exit_hook(throw_on_exit);
    }
    void TearDown() override
    {
        // The replay and the exit hook outlive the fixture object, so both are undone here for the
        // next test. One test has already stopped its replay by then, so this call may come
        // second.
        replay_reset();
        pc_set_exit_hook(nullptr);
        std::remove(path.c_str());
    }
    std::string path;
};

}  // namespace

TEST_F(ReplayControls, SpacePausesAndRightRunsEightTimesAsFast)
{
    // Real time in, the game's time out (no clock is read: the figures are exact).
    const long long t0 = 5000000;
    const long long e0 = sdl_replay_clock(t0);
    EXPECT_EQ(sdl_replay_clock(t0 + 1000) - e0, 1000);

    SDL_Event space = key(SDL_KEYDOWN, SDLK_SPACE, SDL_SCANCODE_SPACE);
    EXPECT_EQ(sdl_replay_event(space, t0), 1);
    EXPECT_EQ(sdl_replay_clock(t0 + 700000), e0) << "paused, the game's clock stands";
    EXPECT_EQ(sdl_replay_sleep_us(16000), 20000) << "a paused wait only wakes to look at the keys";
    EXPECT_EQ(sdl_replay_event(space, t0 + 700000), 1);
    // The 700000 us of the pause are left out: stopped at t0 with e0 and resumed at t0 + 700000,
    // the clock has gained just the last 1000.
    EXPECT_EQ(sdl_replay_clock(t0 + 701000), e0 + 1000);

    const long long t1 = t0 + 800000, e1 = sdl_replay_clock(t1);
    EXPECT_EQ(sdl_replay_event(key(SDL_KEYDOWN, SDLK_RIGHT, SDL_SCANCODE_RIGHT), t1), 1);
    EXPECT_EQ(sdl_replay_clock(t1 + 1000), e1 + 8000);
    EXPECT_EQ(sdl_replay_sleep_us(16000), 2000);
    EXPECT_EQ(sdl_replay_event(key(SDL_KEYUP, SDLK_RIGHT, SDL_SCANCODE_RIGHT), t1 + 1000), 1);
    // The speed holds only between key down and key up: 1000 us at eight times give 8000, the next
    // 1000 at normal speed give 1000, together 9000.
    EXPECT_EQ(sdl_replay_clock(t1 + 2000), e1 + 9000);
    EXPECT_EQ(sdl_replay_sleep_us(16000), 16000);
}

TEST_F(ReplayControls, ThePlayersKeysDoNotReachTheGameButHotkeysWork)
{
    kb_clear();
    // SDL reports a typed letter twice, as a key and as text, so both kinds must be taken.
    SDL_Event text;
    SDL_zero(text);
    text.type = SDL_TEXTINPUT;
    std::snprintf(text.text.text, sizeof text.text.text, "a");
    const SDL_Event taken[] = {key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A), key(SDL_KEYUP, SDLK_a, SDL_SCANCODE_A),
                               key(SDL_KEYDOWN, SDLK_UP, SDL_SCANCODE_UP), text};
    for (const SDL_Event& e : taken) EXPECT_EQ(sdl_replay_event(e, 0), 1) << e.type;
    EXPECT_EQ(kb_count(), 0);
    EXPECT_EQ(sdl_replay_event(key(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT), 0), 0)
        << "full screen stays the platform's";
    replay_reset();
    EXPECT_EQ(sdl_replay_event(key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A), 0), 0) << "no replay: the game's key";
}

TEST_F(ReplayControls, EscLeaves)
{
    // The hook's exception unwinds out of sdl_replay_event, so FAIL is reached only if the call
    // returns.
    try {
        sdl_replay_event(key(SDL_KEYDOWN, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE), 0);
        FAIL() << "Esc did not leave";
    } catch (const ExitCalled& e) {
        EXPECT_EQ(e.status, 0);
    }
}
