// Window events through the backend: key events into the BIOS buffer, held
// keys and focus, the platform's own hotkeys, waiting, and closing the window.
#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/conio.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "platform/sdl/sdl_internal.h"
#include "sdl_test_env.h"

namespace {

class Events : public testing::Test {
protected:
    void SetUp() override
    {
        use_test_drivers();
        pc_set_exit_hook(throw_on_exit);
        ASSERT_EQ(gfx_open_vga(), grOk);
        ASSERT_NE(sdl_window(), nullptr);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        kb_release_all();
        kb_clear();
    }
    void TearDown() override
    {
        pc_set_quit_handler(nullptr);
        closegraph();
        be_shutdown();
        pc_set_exit_hook(nullptr);
    }
};

Uint32 window_id() { return SDL_GetWindowID(sdl_window()); }

void push_key(Uint32 type, SDL_Keycode sym, SDL_Scancode sc, Uint16 mod, int repeat = 0)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = type;
    e.key.windowID = window_id();
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = (Uint8)repeat;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = sc;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
}

void push_text(const char* text)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_TEXTINPUT;
    e.text.windowID = window_id();
    std::strncpy(e.text.text, text, sizeof e.text.text - 1);
    SDL_PushEvent(&e);
}

// Everything getch gives without waiting.
std::vector<int> read_keys()
{
    std::vector<int> v;
    while (kbhit()) v.push_back(getch());
    return v;
}

// ---- Key events -> getch, one batch of events per case ----

struct Ev {
    char kind;   // d down, r desktop repeat, u up, t text, f focus lost
    SDL_Keycode sym;
    SDL_Scancode sc;
    Uint16 mod;
    const char* text;
};
Ev down(SDL_Keycode sym, SDL_Scancode sc, Uint16 mod = 0) { return Ev{'d', sym, sc, mod, nullptr}; }
Ev rep(SDL_Keycode sym, SDL_Scancode sc) { return Ev{'r', sym, sc, 0, nullptr}; }
Ev up(SDL_Keycode sym, SDL_Scancode sc, Uint16 mod = 0) { return Ev{'u', sym, sc, mod, nullptr}; }
Ev text(const char* t) { return Ev{'t', 0, SDL_SCANCODE_UNKNOWN, 0, t}; }
Ev focus_lost() { return Ev{'f', 0, SDL_SCANCODE_UNKNOWN, 0, nullptr}; }

struct SeqCase {
    const char* name;
    std::vector<Ev> events;
    std::vector<int> bytes;
};
std::ostream& operator<<(std::ostream& os, const SeqCase& c) { return os << c.name; }

class KeySequence : public Events, public testing::WithParamInterface<SeqCase> {};

TEST_P(KeySequence, GivesTheBiosBytes)
{
    for (const Ev& e : GetParam().events) {
        switch (e.kind) {
        case 'd': push_key(SDL_KEYDOWN, e.sym, e.sc, e.mod); break;
        case 'r': push_key(SDL_KEYDOWN, e.sym, e.sc, e.mod, 1); break;
        case 'u': push_key(SDL_KEYUP, e.sym, e.sc, e.mod); break;
        case 't': push_text(e.text); break;
        case 'f': push_window_event(SDL_WINDOWEVENT_FOCUS_LOST); break;
        }
    }
    be_pump();
    EXPECT_EQ(read_keys(), GetParam().bytes);
}

const Uint16 SHIFT = KMOD_LSHIFT, ALT = KMOD_LALT, CTRL = KMOD_LCTRL;

INSTANTIATE_TEST_SUITE_P(
    Keys, KeySequence,
    testing::Values(
        SeqCase{"letter_with_its_text",
                {down(SDLK_a, SDL_SCANCODE_A), text("a"), up(SDLK_a, SDL_SCANCODE_A)}, {'a'}},
        SeqCase{"shifted_letter", {down(SDLK_a, SDL_SCANCODE_A, SHIFT), text("A")}, {'A'}},
        SeqCase{"layout_text_wins_over_us_shift",
                {down(SDLK_2, SDL_SCANCODE_2, SHIFT), text("\"")}, {'"'}},
        SeqCase{"no_text_events_uses_the_key", {down(SDLK_a, SDL_SCANCODE_A, SHIFT)}, {'A'}},
        SeqCase{"press_just_before_focus_loss_counts", {down(SDLK_a, SDL_SCANCODE_A), focus_lost()}, {'a'}},
        SeqCase{"dead_key_gives_nothing_where_text_comes",
                {down(SDLK_a, SDL_SCANCODE_A), text("a"), down(SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE),
                 down(SDLK_e, SDL_SCANCODE_E), text("e")},
                {'a', 'e'}},
        SeqCase{"text_without_a_key_non_ascii_dropped", {text("\xC3\xA9?")}, {'?'}},
        SeqCase{"extended_keys_two_bytes",
                {down(SDLK_UP, SDL_SCANCODE_UP), up(SDLK_UP, SDL_SCANCODE_UP), down(SDLK_F1, SDL_SCANCODE_F1),
                 down(SDLK_DELETE, SDL_SCANCODE_DELETE)},
                {0, 72, 0, 59, 0, 83}},
        SeqCase{"control_keys",
                {down(SDLK_RETURN, SDL_SCANCODE_RETURN), down(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE),
                 down(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE), down(SDLK_TAB, SDL_SCANCODE_TAB),
                 down(SDLK_SPACE, SDL_SCANCODE_SPACE), text(" ")},
                {13, 27, 8, 9, 32}},
        SeqCase{"ctrl_letter", {down(SDLK_c, SDL_SCANCODE_C, CTRL)}, {3}},
        SeqCase{"altgr_gives_the_layouts_character",
                {down(SDLK_3, SDL_SCANCODE_3, KMOD_RALT), text("#"), down(SDLK_7, SDL_SCANCODE_7, KMOD_RALT),
                 text("{")},
                {'#', '{'}},
        SeqCase{"alt_letter_swallows_its_text", {down(SDLK_x, SDL_SCANCODE_X, ALT), text("x")}, {0, 0x2D}},
        SeqCase{"alt_enter_never_reaches_the_buffer",
                {down(SDLK_RETURN, SDL_SCANCODE_RETURN, ALT), up(SDLK_RETURN, SDL_SCANCODE_RETURN),
                 down(SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, ALT), up(SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER)},
                {}},
        SeqCase{"desktop_repeats_ignored",
                {down(SDLK_a, SDL_SCANCODE_A), text("a"), rep(SDLK_a, SDL_SCANCODE_A), text("a"),
                 rep(SDLK_a, SDL_SCANCODE_A), text("a"), up(SDLK_a, SDL_SCANCODE_A)},
                {'a'}},
        SeqCase{"keypad_digit_and_cursor",
                {down(SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_NUM), text("8"), down(SDLK_KP_8, SDL_SCANCODE_KP_8)},
                {'8', 0, 72}}),
    [](const testing::TestParamInfo<SeqCase>& i) { return std::string(i.param.name); });

// ---- Held keys, focus, hotkeys ----

// The keys a key held since t0 has given by now, at most: the press, then
// 500 ms later one about every 91.7 ms (10.9 a second). A wait that a busy
// machine ends late sees the repeats due by the time it ends, no more.
int most_keys_held_since(long long t0)
{
    const long long held = be_now_us() - t0 + 2000;   // (pressed just before t0)
    return held < 500000 ? 1 : 2 + int((held - 500000) / 91743);
}

TEST_F(Events, HeldKeyRepeatsInEmulatedTimeUntilReleased)
{
    push_key(SDL_KEYDOWN, SDLK_RIGHT, SDL_SCANCODE_RIGHT, 0);
    be_pump();
    const long long t0 = be_now_us();
    EXPECT_EQ(kb_count(), 1);
    // The desktop's own repeats are not counted.
    push_key(SDL_KEYDOWN, SDLK_RIGHT, SDL_SCANCODE_RIGHT, 0, 1);
    be_wait_until(t0 + 400000, 0);
    EXPECT_LE(kb_count(), most_keys_held_since(t0));
    if (be_now_us() - t0 < 490000) {
        EXPECT_EQ(kb_count(), 1) << "repeated before the 500 ms delay";
    }
    be_wait_until(t0 + 760000, 0);
    // 500 ms, then about 10.9 a second: repeats at 500, 592 and 683 ms.
    EXPECT_GE(kb_count(), 4);
    EXPECT_LE(kb_count(), most_keys_held_since(t0));
    push_key(SDL_KEYUP, SDLK_RIGHT, SDL_SCANCODE_RIGHT, 0);
    be_pump();
    const int held = kb_count();
    be_wait_until(be_now_us() + 300000, 0);
    EXPECT_EQ(kb_count(), held);
    std::vector<int> v = read_keys();
    for (size_t i = 0; i < v.size(); i++) EXPECT_EQ(v[i], i % 2 ? 77 : 0);
}

TEST_F(Events, LosingFocusReleasesHeldKeys)
{
    push_key(SDL_KEYDOWN, SDLK_DOWN, SDL_SCANCODE_DOWN, 0);
    push_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
    be_wait_until(be_now_us() + 700000, 0);
    EXPECT_EQ(read_keys(), (std::vector<int>{0, 80}));
}

TEST_F(Events, AltEnterTogglesFullScreenAndBack)
{
    int w0 = 0, h0 = 0;
    SDL_GetWindowSize(sdl_window(), &w0, &h0);
    push_key(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN, ALT);
    push_key(SDL_KEYUP, SDLK_RETURN, SDL_SCANCODE_RETURN, ALT);
    be_pump();
    EXPECT_TRUE(SDL_GetWindowFlags(sdl_window()) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    be_wait_until(be_now_us() + 100000, 0);
    push_key(SDL_KEYDOWN, SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_RALT);
    push_key(SDL_KEYUP, SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 0);
    be_pump();
    be_wait_until(be_now_us() + 100000, 0);
    EXPECT_FALSE(SDL_GetWindowFlags(sdl_window()) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    int w1 = 0, h1 = 0;
    SDL_GetWindowSize(sdl_window(), &w1, &h1);
    EXPECT_EQ(w1, w0);
    EXPECT_EQ(h1, h0);
    EXPECT_EQ(kb_count(), 0);
}

// ---- Waiting ----

double cpu_seconds()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

TEST_F(Events, WaitEndsEarlyOnlyForAKeyWhenAsked)
{
    std::thread presser([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        push_key(SDL_KEYDOWN, SDLK_UP, SDL_SCANCODE_UP, 0);
    });
    long long t0 = be_now_us();
    be_wait_until(t0 + 2000000, 1);
    long long waited = be_now_us() - t0;
    presser.join();
    EXPECT_LT(waited, 1000000);
    EXPECT_GE(waited, 40000);
    EXPECT_EQ(kb_count(), 1);
    push_key(SDL_KEYUP, SDLK_UP, SDL_SCANCODE_UP, 0);

    std::thread presser2([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        push_key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A, CTRL);
    });
    t0 = be_now_us();
    be_wait_until(t0 + 200000, 0);
    presser2.join();
    // The key did not end this wait: it ran its whole time (and a busy
    // machine may end it late, never early).
    EXPECT_GE(be_now_us() - t0, 200000);
    EXPECT_EQ(kb_count(), 2);
}

// The share of the CPU a spinning loop gets on this machine now: the
// reference a wait is compared with (on a busy machine it is well below 1).
double spinning_share(double seconds)
{
    const double c0 = cpu_seconds();
    const long long t0 = be_now_us(), end = t0 + (long long)(seconds * 1e6);
    while (be_now_us() < end) {
    }
    return (cpu_seconds() - c0) / ((be_now_us() - t0) * 1e-6);
}

TEST_F(Events, WaitingSleepsInsteadOfSpinning)
{
    be_wait_until(be_now_us() + 20000, 0);
    const double before = spinning_share(0.1);
    double c0 = cpu_seconds();
    long long t0 = be_now_us();
    be_wait_until(t0 + 300000, 0);
    for (int i = 0; i < 40; i++) be_idle_for_key();   // a kbhit loop with no key
    double wall = (be_now_us() - t0) * 1e-6;
    double cpu = cpu_seconds() - c0;
    const double spin = std::min(before, spinning_share(0.1));
    EXPECT_GE(wall, 0.3 + 40 * 0.004);
    // Waiting costs about 1.5 % of the time on an idle machine (2.5 % with
    // every core busy twice over, 5 % in a sanitizer build); a wait that
    // spins, even for the last millisecond of each wait, costs several times
    // that, and never less than a share of what a loop that spins gets on
    // this machine now.
    EXPECT_LT(cpu, std::min(0.1, 0.5 * spin) * wall) << "cpu " << cpu << " s in " << wall << " s; a spinning loop gets "
                                                     << spin * 100 << " % of the CPU";
}

// ---- Closing the window ----

int quit_calls = 0;
struct QuitCalled {};
void quit_handler()
{
    quit_calls++;
    throw QuitCalled{};
}

TEST_F(Events, ClosingTheWindowRunsTheGamesQuitHandlerOnce)
{
    quit_calls = 0;
    pc_set_quit_handler(quit_handler);
    push_window_event(SDL_WINDOWEVENT_CLOSE);
    SDL_Event q;
    SDL_zero(q);
    q.type = SDL_QUIT;
    SDL_PushEvent(&q);
    EXPECT_THROW(be_pump(), QuitCalled);
    be_pump();   // the second of the pair is not a second request
    EXPECT_EQ(quit_calls, 1);
}

TEST_F(Events, ClosingTheWindowWithoutAHandlerExitsCleanly)
{
    SDL_Event q;
    SDL_zero(q);
    q.type = SDL_QUIT;
    SDL_PushEvent(&q);
    try {
        be_wait_until(be_now_us() + 1000000, 0);
        ADD_FAILURE() << "the wait went on after the window was closed";
    } catch (const ExitCalled& e) {
        EXPECT_EQ(e.status, 0);
    }
    EXPECT_EQ(sdl_window(), nullptr);
}

}  // namespace
