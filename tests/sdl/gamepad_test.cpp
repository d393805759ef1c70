// Game controllers: the button table and the stick's dead zone on their own,
// controller events through the backend into the key buffer, and a pad
// plugged in and out (SDL's virtual joystick stands in for a real one).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/conio.h"
#include "platform/sdl/sdl_internal.h"
#include "sdl_test_env.h"

namespace {

std::vector<int> read_keys()
{
    std::vector<int> v;
    while (kbhit()) v.push_back(getch());
    return v;
}

// ---- Tables ----

TEST(PadButtons, GiveTheKeysOfTheGame)
{
    struct Row { int button; int kind, ascii, scan; } rows[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, SK_KEY, 0, 72},    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, SK_KEY, 0, 80},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, SK_KEY, 0, 75},  {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SK_KEY, 0, 77},
        {SDL_CONTROLLER_BUTTON_A, SK_KEY, 13, 0x1C},       {SDL_CONTROLLER_BUTTON_B, SK_KEY, 27, 0x01},
        {SDL_CONTROLLER_BUTTON_X, SK_KEY, ' ', 0x39},      {SDL_CONTROLLER_BUTTON_START, SK_KEY, 'w', 0x11},
        {SDL_CONTROLLER_BUTTON_Y, SK_NONE, 0, 0},          {SDL_CONTROLLER_BUTTON_BACK, SK_NONE, 0, 0},
        {SDL_CONTROLLER_BUTTON_GUIDE, SK_NONE, 0, 0},      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SK_NONE, 0, 0},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, SK_NONE, 0, 0},  {SDL_CONTROLLER_BUTTON_INVALID, SK_NONE, 0, 0},
        {SDL_CONTROLLER_BUTTON_MAX, SK_NONE, 0, 0},
    };
    for (const Row& r : rows) {
        SdlKey k = sdl_pad_button_key(r.button);
        EXPECT_EQ(k.kind, r.kind) << r.button;
        if (r.kind == SK_NONE) continue;
        EXPECT_EQ(k.ascii, r.ascii) << r.button;
        EXPECT_EQ(k.scan, r.scan) << r.button;
    }
}

// Readings of one axis in order, and the direction held after each.
TEST(PadStick, DeadZoneWithHysteresis)
{
    struct Step { int value, held; };
    const std::vector<std::vector<Step>> runs = {
        // Small movements and a resting stick's noise give nothing.
        {{0, 0}, {8000, 0}, {-8000, 0}, {STICK_PRESS - 1, 0}, {-(STICK_PRESS - 1), 0}},
        // Taken at the press level, kept down to just above the release level.
        {{STICK_PRESS, 1}, {STICK_RELEASE + 1, 1}, {STICK_PRESS - 1, 1}, {STICK_RELEASE, 0},
         {STICK_PRESS - 1, 0}, {32767, 1}},
        {{-STICK_PRESS, -1}, {-(STICK_RELEASE + 1), -1}, {-STICK_RELEASE, 0}, {-32768, -1}},
        // A flick across: straight from one side to the other.
        {{-32768, -1}, {32767, 1}, {-20000, -1}},
        // Back from one side into the other's dead zone: let go.
        {{30000, 1}, {-12000, 0}},
    };
    for (size_t r = 0; r < runs.size(); r++) {
        int held = 0;
        for (size_t i = 0; i < runs[r].size(); i++) {
            held = sdl_stick_direction(held, runs[r][i].value);
            EXPECT_EQ(held, runs[r][i].held) << "run " << r << " step " << i << " value " << runs[r][i].value;
        }
    }
}

// ---- Controller events through the backend ----

// On the test's own clock: a button held lasts exactly as long as the test
// says.
class PadEvents : public testing::Test {
protected:
    TestClock clock_;
    void SetUp() override
    {
        ASSERT_TRUE(open_test_window());
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override { close_test_window(); }
};

void push_button(SDL_JoystickID pad, int button, bool down)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.which = pad;
    e.cbutton.button = (Uint8)button;
    e.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

void push_axis(SDL_JoystickID pad, int axis, int value)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = pad;
    e.caxis.axis = (Uint8)axis;
    e.caxis.value = (Sint16)value;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

struct PadEv { char kind; int pad, what, value; };   // b button (value 1 down, 0 up), a axis
PadEv btn(int b, int down, int pad = 3) { return PadEv{'b', pad, b, down}; }
PadEv axis(int a, int v, int pad = 3) { return PadEv{'a', pad, a, v}; }

struct PadCase {
    const char* name;
    std::vector<PadEv> events;
    std::vector<int> bytes;
};
std::ostream& operator<<(std::ostream& os, const PadCase& c) { return os << c.name; }

class PadSequence : public PadEvents, public testing::WithParamInterface<PadCase> {};

TEST_P(PadSequence, GivesTheBiosBytes)
{
    for (const PadEv& e : GetParam().events) {
        if (e.kind == 'b') push_button(e.pad, e.what, e.value != 0);
        else push_axis(e.pad, e.what, e.value);
    }
    be_pump();
    EXPECT_EQ(read_keys(), GetParam().bytes);
}

const int LX = SDL_CONTROLLER_AXIS_LEFTX, LY = SDL_CONTROLLER_AXIS_LEFTY;

INSTANTIATE_TEST_SUITE_P(
    Pads, PadSequence,
    testing::Values(
        PadCase{"face_buttons_and_start",
                {btn(SDL_CONTROLLER_BUTTON_A, 1), btn(SDL_CONTROLLER_BUTTON_A, 0), btn(SDL_CONTROLLER_BUTTON_B, 1),
                 btn(SDL_CONTROLLER_BUTTON_B, 0), btn(SDL_CONTROLLER_BUTTON_X, 1), btn(SDL_CONTROLLER_BUTTON_START, 1)},
                {13, 27, ' ', 'w'}},
        PadCase{"dpad_is_the_arrows",
                {btn(SDL_CONTROLLER_BUTTON_DPAD_UP, 1), btn(SDL_CONTROLLER_BUTTON_DPAD_UP, 0),
                 btn(SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1), btn(SDL_CONTROLLER_BUTTON_DPAD_DOWN, 1),
                 btn(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1)},
                {0, 72, 0, 75, 0, 80, 0, 77}},
        PadCase{"unused_buttons_and_releases_give_nothing",
                {btn(SDL_CONTROLLER_BUTTON_Y, 1), btn(SDL_CONTROLLER_BUTTON_BACK, 1),
                 btn(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 1), btn(SDL_CONTROLLER_BUTTON_A, 0)},
                {}},
        PadCase{"left_stick_each_way",
                {axis(LX, 30000), axis(LX, 0), axis(LX, -30000), axis(LX, 0), axis(LY, -30000), axis(LY, 0),
                 axis(LY, 30000)},
                {0, 77, 0, 75, 0, 72, 0, 80}},
        PadCase{"stick_wobbling_at_the_edge_presses_once",
                {axis(LX, 17000), axis(LX, 14000), axis(LX, 16500), axis(LX, 12000), axis(LX, 17000)},
                {0, 77}},
        PadCase{"stick_flicked_across",
                {axis(LX, -32768), axis(LX, 32767)}, {0, 75, 0, 77}},
        PadCase{"diagonal_gives_both_arrows", {axis(LX, 25000), axis(LY, 25000)}, {0, 77, 0, 80}},
        PadCase{"other_axes_give_nothing",
                {axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767), axis(SDL_CONTROLLER_AXIS_RIGHTY, -32768),
                 axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767)},
                {}},
        PadCase{"two_pads_keep_their_sticks_apart",
                {axis(LX, 30000, 1), axis(LX, 30000, 2), axis(LX, 0, 1), axis(LX, 30000, 1)},
                {0, 77, 0, 77, 0, 77}}),
    [](const testing::TestParamInfo<PadCase>& i) { return std::string(i.param.name); });

// Held keys of the keyboard and of the pad count the same way: once at the
// press, then 500 ms later about 10.9 a second, until released.
TEST_F(PadEvents, HeldButtonAndStickRepeatLikeAKeyUntilLetGo)
{
    struct Hold { const char* what; void (*press)(); void (*release)(); int scan; } holds[] = {
        {"dpad", [] { push_button(4, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true); },
         [] { push_button(4, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false); }, 77},
        {"stick", [] { push_axis(4, LY, -30000); }, [] { push_axis(4, LY, 3000); }, 72},
    };
    for (const Hold& h : holds) {
        kb_clear();
        h.press();
        be_pump();
        const long long t0 = be_now_us();   // the press's time: the clock moves only in waits
        EXPECT_EQ(kb_count(), 1) << h.what;
        be_wait_until(t0 + 499999, 0);
        EXPECT_EQ(kb_count(), 1) << h.what << ": repeated before the 500 ms delay";
        be_wait_until(t0 + 500000, 0);
        EXPECT_EQ(kb_count(), 2) << h.what;
        be_wait_until(t0 + 760000, 0);   // repeats at 500, 591.7 and 683.5 ms
        EXPECT_EQ(kb_count(), 4) << h.what;
        h.release();
        be_pump();
        be_wait_until(be_now_us() + 300000, 0);
        EXPECT_EQ(kb_count(), 4) << h.what << ": repeats after the release";
        std::vector<int> v = read_keys();
        for (size_t i = 0; i < v.size(); i++) EXPECT_EQ(v[i], i % 2 ? h.scan : 0) << h.what;
    }
}

TEST_F(PadEvents, LosingFocusLetsGoOfTheStick)
{
    push_axis(5, LX, -30000);
    push_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
    be_wait_until(be_now_us() + 700000, 0);
    EXPECT_EQ(read_keys(), (std::vector<int>{0, 75})) << "repeated after the focus went";
    // Back in focus, the stick still pushed: its next reading presses again.
    push_axis(5, LX, -31000);
    be_pump();
    EXPECT_EQ(read_keys(), (std::vector<int>{0, 75}));
}

// ---- Plugging a pad in and out ----

TEST_F(PadEvents, APadPluggedInIsOpenedAndOneUnpluggedLetsGoOfItsKeys)
{
    EXPECT_EQ(sdl_pad_count(), 0);
    // SDL passes pad input only to a program whose window has the focus,
    // which a test's window may not have.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_VirtualJoystickDesc d;
    SDL_zero(d);
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = SDL_CONTROLLER_AXIS_MAX;
    d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    d.name = "zumpek test pad";
    const int index = SDL_JoystickAttachVirtualEx(&d);
    ASSERT_GE(index, 0) << SDL_GetError();
    be_pump();
    ASSERT_EQ(sdl_pad_count(), 1);
    SDL_Joystick* j = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
    ASSERT_NE(j, nullptr);

    SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
    be_pump();
    SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_A, SDL_RELEASED);
    SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    be_pump();
    EXPECT_EQ(read_keys(), (std::vector<int>{13, 0, 77}));

    // Unplugged with the stick pushed: the arrow stops repeating.
    ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
    be_pump();
    EXPECT_EQ(sdl_pad_count(), 0);
    be_wait_until(be_now_us() + 700000, 0);
    EXPECT_EQ(kb_count(), 0);

    // Plugged in again: works as before.
    const int again = SDL_JoystickAttachVirtualEx(&d);
    ASSERT_GE(again, 0) << SDL_GetError();
    be_pump();
    EXPECT_EQ(sdl_pad_count(), 1);
    j = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(again));
    ASSERT_NE(j, nullptr);
    SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_START, SDL_PRESSED);
    be_pump();
    EXPECT_EQ(read_keys(), (std::vector<int>{'w'}));
    SDL_JoystickDetachVirtual(again);
    be_pump();
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, nullptr);
}

}  // namespace
