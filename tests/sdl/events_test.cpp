// Window events through the backend: key events into the BIOS buffer, held
// keys and focus, the platform's own hotkeys, waiting, and closing the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/conio.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "platform/sdl/sdl_internal.h"
#include "sdl_test_env.h"

namespace {

// On the test's own clock: a key held or a wait lasts exactly as long as
// the test says, however busy the machine is.
class Events : public testing::Test {
protected:
    // Built with the fixture, so it is in place before SetUp opens the window and stays until
    // TearDown has shut the backend down.
    TestClock clock_;
    void SetUp() override
    {
        use_test_drivers();
        // Turns an exit by the platform into an ExitCalled exception, so that a test can check the
        // status and the test program goes on.
        pc_set_exit_hook(throw_on_exit);
        ASSERT_EQ(gfx_open_vga(), grOk);
        ASSERT_NE(sdl_window(), nullptr);
        // Opening a window can queue events of its own. They are dropped, and held keys and the
        // key buffer cleared, because the tests compare absolute counts and whole byte sequences.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        kb_release_all();
        kb_clear();
    }
    void TearDown() override
    {
        // The handler and the exit hook outlive a test unless they are taken back here. The hook
        // goes last, after the window and backend are closed.
        pc_set_quit_handler(nullptr);
        closegraph();
        be_shutdown();
        pc_set_exit_hook(nullptr);
    }
};

// Asked anew for each event, since every test opens its own window.
Uint32 window_id() { return SDL_GetWindowID(sdl_window()); }

// Only queues the event: nothing reaches the key buffer until be_pump or a wait takes it in. A
// nonzero repeat marks the desktop's own autorepeat, not a fresh press.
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
    // The event was zeroed and the copy stops one byte short of the array, so the text stays
    // terminated even if it is cut.
    std::strncpy(e.text.text, text, sizeof e.text.text - 1);
    SDL_PushEvent(&e);
}

// Everything getch gives without waiting.
std::vector<int> read_keys()
{
    // kbhit guards each getch, which would otherwise wait on an empty buffer. An extended key
    // takes two rounds, 0 and then its scan code: Up gives 0, 72.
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

// One row of the table. The name becomes part of the test's name, so it must be unique and hold
// only letters, digits and underscores.
struct SeqCase {
    const char* name;
    std::vector<Ev> events;
    std::vector<int> bytes;
};
// Lets gtest name the case in a failure instead of dumping the struct's bytes.
std::ostream& operator<<(std::ostream& os, const SeqCase& c) { return os << c.name; }

class KeySequence : public Events, public testing::WithParamInterface<SeqCase> {};

// The whole sequence is queued before a single be_pump, so a key press and the text belonging to
// it are met in the same batch, and a press without text is seen to have none.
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

// The expected bytes are those getch returns: Ctrl+C is 3 (99 - 96), F1 is 0, 59. A press with no
// text in its batch falls back on the key, while the dead key, in a batch where other keys bring
// text, gives nothing. Keypad 8 gives '8' with Num Lock and the cursor key 0, 72 without.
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

TEST_F(Events, HeldKeyRepeatsInEmulatedTimeUntilReleased)
{
    push_key(SDL_KEYDOWN, SDLK_RIGHT, SDL_SCANCODE_RIGHT, 0);
    be_pump();
    const long long t0 = be_now_us();   // the press's time: the clock moves only in waits
    EXPECT_EQ(kb_count(), 1);
    // The desktop's own repeats are not counted.
    push_key(SDL_KEYDOWN, SDLK_RIGHT, SDL_SCANCODE_RIGHT, 0, 1);
    // One microsecond short of the delay. This wait also takes in the desktop repeat queued above,
    // which must leave the count at 1.
    be_wait_until(t0 + 499999, 0);
    EXPECT_EQ(kb_count(), 1) << "repeated before the 500 ms delay";
    be_wait_until(t0 + 500000, 0);
    EXPECT_EQ(kb_count(), 2);
    // Then about 10.9 a second: repeats at 500, 591.7 and 683.5 ms.
    be_wait_until(t0 + 683485, 0);
    // The press and the repeats at 500 and 591.7 ms; the third repeat is only just about to fall
    // due.
    EXPECT_EQ(kb_count(), 3);
    // Between the third repeat at 683.5 ms and a fourth at about 775 ms, so exactly one more key
    // is expected.
    be_wait_until(t0 + 760000, 0);
    EXPECT_EQ(kb_count(), 4);
    push_key(SDL_KEYUP, SDLK_RIGHT, SDL_SCANCODE_RIGHT, 0);
    be_pump();
    // Longer than three repeat intervals, so a key still taken as held would show.
    be_wait_until(be_now_us() + 300000, 0);
    EXPECT_EQ(kb_count(), 4) << "repeated after the release";
    std::vector<int> v = read_keys();
    // kb_count counts keys, not bytes: the four Right keys read back as eight values, 0 and 77 in
    // turn.
    for (size_t i = 0; i < v.size(); i++) EXPECT_EQ(v[i], i % 2 ? 77 : 0);
}

TEST_F(Events, LosingFocusReleasesHeldKeys)
{
    push_key(SDL_KEYDOWN, SDLK_DOWN, SDL_SCANCODE_DOWN, 0);
    push_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
    // 700 ms would cover repeats at 500, 591.7 and 683.5 ms if the key were still held; only the
    // press itself may remain.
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
    // The way back uses the keypad's Enter and the right Alt, so both Enters and both Alts are
    // covered. Its release carries no modifier, as when Alt is let go first.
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

TEST_F(Events, WaitEndsEarlyOnlyForAKeyWhenAsked)
{
    // A key that comes 50 ms into a wait that may end for a key ends it then.
    TestClock::in(50000, [] { push_key(SDL_KEYDOWN, SDLK_UP, SDL_SCANCODE_UP, 0); });
    long long t0 = be_now_us();
    be_wait_until(t0 + 2000000, 1);
    // Exact, because the clock moves only in waits: none passes between planning the key and
    // taking t0.
    EXPECT_EQ(be_now_us() - t0, 50000);
    EXPECT_EQ(kb_count(), 1);
    push_key(SDL_KEYUP, SDLK_UP, SDL_SCANCODE_UP, 0);

    // In a wait that may not, it is taken in and the wait runs its time.
    TestClock::in(30000, [] { push_key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A, CTRL); });
    t0 = be_now_us();
    be_wait_until(t0 + 200000, 0);
    EXPECT_EQ(be_now_us() - t0, 200000);
    // Up was never read, so it still counts beside Ctrl+A. A key already in the buffer did not cut
    // this wait short either.
    EXPECT_EQ(kb_count(), 2);
}

TEST_F(Events, AWaitSleepsUntilTheNextThingDueAndNoMore)
{
    // A plain wait sleeps once for its length; a wait with a key held
    // wakes for the key's repeats and for nothing else.
    long sleeps0 = sdl_stats().sleeps;
    const long long t0 = be_now_us();
    be_wait_until(t0 + 300000, 0);
    EXPECT_EQ(be_now_us(), t0 + 300000);
    // The counter runs on across waits, so only differences mean anything. One sleep is enough
    // here; the bound leaves room for one more.
    EXPECT_LE(sdl_stats().sleeps - sleeps0, 2);
    push_key(SDL_KEYDOWN, SDLK_LEFT, SDL_SCANCODE_LEFT, 0);
    be_pump();
    sleeps0 = sdl_stats().sleeps;
    be_wait_until(be_now_us() + 1000000, 0);   // repeats at 500 ms, then every 91.7 ms: 6 of them
    // The press and six repeats, the last at about 959 ms; the next would come at about 1050 ms,
    // after the wait's end.
    EXPECT_EQ(kb_count(), 7);
    EXPECT_GE(sdl_stats().sleeps - sleeps0, 6);
    // Six repeats split the wait into seven stretches, each allowed two sleeps. Waking at short
    // fixed intervals would go far beyond 14.
    EXPECT_LE(sdl_stats().sleeps - sleeps0, 2 * 7);
    push_key(SDL_KEYUP, SDLK_LEFT, SDL_SCANCODE_LEFT, 0);
}

// ---- Closing the window ----

int quit_calls = 0;
struct QuitCalled {};
// Leaves by an exception, so control does not return to the pump that called it.
void quit_handler()
{
    quit_calls++;
    throw QuitCalled{};
}

TEST_F(Events, ClosingTheWindowRunsTheGamesQuitHandlerOnce)
{
    quit_calls = 0;
    pc_set_quit_handler(quit_handler);
    // SDL reports the closing of the last window twice, as a window event and as SDL_QUIT. Both
    // are queued before the first pump to make that pair.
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
        // The wait itself must notice the request, as no be_pump comes first. ExitCalled has to
        // come out of it, and the line after is reached only if the wait returns.
        be_wait_until(be_now_us() + 1000000, 0);
        ADD_FAILURE() << "the wait went on after the window was closed";
    } catch (const ExitCalled& e) {
        EXPECT_EQ(e.status, 0);
    }
    // The window is already gone when the exit is reported, so TearDown's closegraph then runs
    // without one.
    EXPECT_EQ(sdl_window(), nullptr);
}

}  // namespace
