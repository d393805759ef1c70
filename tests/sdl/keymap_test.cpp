// The key table: SDL key code, physical key and modifiers -> the keystroke
// a PC BIOS would deliver.
#include <gtest/gtest.h>

#include "platform/sdl/sdl_internal.h"

namespace {

// A table of key presses, each with the keystroke it should give, drives one parameterized test: a
// row's key code, physical key and modifiers go through sdl_map_key, and the result is compared
// with the row's last three values. The same row then goes to sdl_is_platform_hotkey, which must
// leave it to the game. Two plain tests add what the table leaves out: Enter with Alt, and the
// scan code of every letter under Ctrl. The tests share nothing but constants and open no window,
// so their order doesn't matter.
struct KeyCase {
    const char* name;
    SDL_Keycode sym;
    SDL_Scancode sc;
    Uint16 mod;
    int kind, ascii, scan;
};

// googletest finds this by argument lookup, so it has to stay in the namespace of KeyCase; without
// it a failing row would be printed as raw bytes.
std::ostream& operator<<(std::ostream& os, const KeyCase& c) { return os << c.name; }

// Shift, Ctrl and Alt mean the left-hand keys here; rows where the right-hand key matters spell
// out its KMOD_ value. These have to remain compile-time constants, since a combination such as
// CTRL | ALT is an int that narrows to Uint16 inside braces.
const Uint16 NUM = KMOD_NUM, SHIFT = KMOD_LSHIFT, CTRL = KMOD_LCTRL, ALT = KMOD_LALT;

// The scan code follows the physical key and ascii the key code: 'a' gives 0x1E on the A key but
// 0x10 on the Q key. SK_TEXT with ascii 0 means there is no fallback character. Function keys
// count up from F1 within each modifier: Alt+F1 is 0x68, so Alt+F4 is 0x68 + 3 = 0x6B.
const KeyCase cases[] = {
    // Printable keys: the text decides; the fallback follows Shift and Caps Lock.
    {"a", SDLK_a, SDL_SCANCODE_A, 0, SK_TEXT, 'a', 0x1E},
    {"shift_a", SDLK_a, SDL_SCANCODE_A, SHIFT, SK_TEXT, 'A', 0x1E},
    {"caps_a", SDLK_a, SDL_SCANCODE_A, KMOD_CAPS, SK_TEXT, 'A', 0x1E},
    {"caps_shift_a", SDLK_a, SDL_SCANCODE_A, KMOD_CAPS | SHIFT, SK_TEXT, 'a', 0x1E},
    {"h_folds_with_up", SDLK_h, SDL_SCANCODE_H, 0, SK_TEXT, 'h', 0x23},
    {"azerty_a_on_q_key", SDLK_a, SDL_SCANCODE_Q, 0, SK_TEXT, 'a', 0x10},
    {"digit", SDLK_7, SDL_SCANCODE_7, 0, SK_TEXT, '7', 0x08},
    {"shift_digit_us", SDLK_1, SDL_SCANCODE_1, SHIFT, SK_TEXT, '!', 0x02},
    {"shift_quote_us", SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, SHIFT, SK_TEXT, '"', 0x28},
    {"space", SDLK_SPACE, SDL_SCANCODE_SPACE, 0, SK_TEXT, ' ', 0x39},
    {"national_letter_text_only", 0xF1 /* n with tilde */, SDL_SCANCODE_SEMICOLON, 0, SK_TEXT, 0, 0x27},
    // Keys with a control character.
    {"enter", SDLK_RETURN, SDL_SCANCODE_RETURN, 0, SK_KEY, 13, 0x1C},
    {"ctrl_enter", SDLK_RETURN, SDL_SCANCODE_RETURN, CTRL, SK_KEY, 10, 0x1C},
    {"keypad_enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 0, SK_KEY, 13, 0x1C},
    {"esc", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0, SK_KEY, 27, 0x01},
    {"backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 0, SK_KEY, 8, 0x0E},
    {"tab", SDLK_TAB, SDL_SCANCODE_TAB, 0, SK_KEY, 9, 0x0F},
    {"shift_tab", SDLK_TAB, SDL_SCANCODE_TAB, SHIFT, SK_KEY, 0, 0x0F},
    {"ctrl_a", SDLK_a, SDL_SCANCODE_A, CTRL, SK_KEY, 1, 0x1E},
    {"ctrl_z", SDLK_z, SDL_SCANCODE_Z, KMOD_RCTRL, SK_KEY, 26, 0x2C},
    {"ctrl_bracket_is_esc", SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, CTRL, SK_KEY, 27, 0x1A},
    // Extended keys: ascii 0 and the BIOS code.
    {"up", SDLK_UP, SDL_SCANCODE_UP, 0, SK_KEY, 0, 72},
    {"down", SDLK_DOWN, SDL_SCANCODE_DOWN, 0, SK_KEY, 0, 80},
    {"left", SDLK_LEFT, SDL_SCANCODE_LEFT, 0, SK_KEY, 0, 75},
    {"right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, 0, SK_KEY, 0, 77},
    {"shift_right_same", SDLK_RIGHT, SDL_SCANCODE_RIGHT, SHIFT, SK_KEY, 0, 77},
    {"home", SDLK_HOME, SDL_SCANCODE_HOME, 0, SK_KEY, 0, 71},
    {"end", SDLK_END, SDL_SCANCODE_END, 0, SK_KEY, 0, 79},
    {"pgup", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, 0, SK_KEY, 0, 73},
    {"pgdn", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, 0, SK_KEY, 0, 81},
    {"insert", SDLK_INSERT, SDL_SCANCODE_INSERT, 0, SK_KEY, 0, 82},
    {"delete", SDLK_DELETE, SDL_SCANCODE_DELETE, 0, SK_KEY, 0, 83},
    {"f1", SDLK_F1, SDL_SCANCODE_F1, 0, SK_KEY, 0, 0x3B},
    {"f10", SDLK_F10, SDL_SCANCODE_F10, 0, SK_KEY, 0, 0x44},
    {"f11", SDLK_F11, SDL_SCANCODE_F11, 0, SK_KEY, 0, 0x85},
    {"f12", SDLK_F12, SDL_SCANCODE_F12, 0, SK_KEY, 0, 0x86},
    {"shift_f1", SDLK_F1, SDL_SCANCODE_F1, SHIFT, SK_KEY, 0, 0x54},
    {"ctrl_f10", SDLK_F10, SDL_SCANCODE_F10, CTRL, SK_KEY, 0, 0x67},
    {"alt_f1", SDLK_F1, SDL_SCANCODE_F1, ALT, SK_KEY, 0, 0x68},
    {"alt_f12", SDLK_F12, SDL_SCANCODE_F12, ALT, SK_KEY, 0, 0x8C},
    {"ctrl_left", SDLK_LEFT, SDL_SCANCODE_LEFT, CTRL, SK_KEY, 0, 115},
    {"ctrl_right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, CTRL, SK_KEY, 0, 116},
    {"ctrl_home", SDLK_HOME, SDL_SCANCODE_HOME, CTRL, SK_KEY, 0, 119},
    {"ctrl_end", SDLK_END, SDL_SCANCODE_END, CTRL, SK_KEY, 0, 117},
    {"ctrl_pgup", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, CTRL, SK_KEY, 0, 132},
    {"ctrl_pgdn", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, CTRL, SK_KEY, 0, 118},
    {"ctrl_up", SDLK_UP, SDL_SCANCODE_UP, CTRL, SK_KEY, 0, 141},
    {"ctrl_down", SDLK_DOWN, SDL_SCANCODE_DOWN, CTRL, SK_KEY, 0, 145},
    {"alt_x", SDLK_x, SDL_SCANCODE_X, ALT, SK_KEY, 0, 0x2D},
    {"alt_1", SDLK_1, SDL_SCANCODE_1, ALT, SK_KEY, 0, 0x78},
    {"alt_0", SDLK_0, SDL_SCANCODE_0, ALT, SK_KEY, 0, 0x81},
    // Right Alt is AltGr with character keys: only the text says what it gives.
    {"altgr_digit_text_only", SDLK_3, SDL_SCANCODE_3, KMOD_RALT, SK_TEXT, 0, 0x04},
    {"altgr_as_mode_text_only", SDLK_e, SDL_SCANCODE_E, KMOD_MODE, SK_TEXT, 0, 0x12},
    {"right_alt_f4_is_alt", SDLK_F4, SDL_SCANCODE_F4, KMOD_RALT, SK_KEY, 0, 0x6B},
    {"right_alt_left_is_alt", SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_RALT, SK_KEY, 0, 0x9B},
    // The keypad: digits with NumLock, cursor keys without; Shift inverts.
    {"kp8_numlock", SDLK_KP_8, SDL_SCANCODE_KP_8, NUM, SK_TEXT, '8', 0x48},
    {"kp8_no_numlock_is_up", SDLK_KP_8, SDL_SCANCODE_KP_8, 0, SK_KEY, 0, 72},
    {"kp8_shift_numlock_is_up", SDLK_KP_8, SDL_SCANCODE_KP_8, NUM | SHIFT, SK_KEY, 0, 72},
    {"kp8_shift_no_numlock_digit", SDLK_KP_8, SDL_SCANCODE_KP_8, SHIFT, SK_TEXT, '8', 0x48},
    {"kp7_home", SDLK_KP_7, SDL_SCANCODE_KP_7, 0, SK_KEY, 0, 71},
    {"kp3_pgdn", SDLK_KP_3, SDL_SCANCODE_KP_3, 0, SK_KEY, 0, 81},
    {"kp0_insert", SDLK_KP_0, SDL_SCANCODE_KP_0, 0, SK_KEY, 0, 82},
    {"kp_period_delete", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, 0, SK_KEY, 0, 83},
    {"ctrl_kp4_ctrl_left", SDLK_KP_4, SDL_SCANCODE_KP_4, CTRL, SK_KEY, 0, 115},
    {"kp5_no_numlock_nothing", SDLK_KP_5, SDL_SCANCODE_KP_5, 0, SK_NONE, 0, 0},
    {"kp_minus", SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, 0, SK_TEXT, '-', 0x4A},
    // Keys that give nothing.
    {"shift_alone", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, SHIFT, SK_NONE, 0, 0},
    {"ctrl_alt_letter", SDLK_d, SDL_SCANCODE_D, CTRL | ALT, SK_NONE, 0, 0},
    {"ctrl_digit", SDLK_5, SDL_SCANCODE_5, CTRL, SK_NONE, 0, 0},
};

class KeyTable : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyTable, MapsToBiosKeystroke)
{
    const KeyCase& c = GetParam();
    SdlKey k = sdl_map_key(c.sym, c.sc, c.mod);
    EXPECT_EQ(k.kind, c.kind);
    // For SK_NONE the zeros in the row only fill the fields and are not compared.
    if (c.kind != SK_NONE) {
        EXPECT_EQ(k.ascii, c.ascii);
        EXPECT_EQ(k.scan, c.scan);
    }
    // This holds for every row, so a combination the platform keeps for itself cannot be added to
    // the table; it belongs in the Alt+Enter test.
    EXPECT_FALSE(sdl_is_platform_hotkey(c.sym, c.sc, c.mod));
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// and underscores. The Keys prefix makes the suite Keys/KeyTable, apart from the plain KeyTable
// tests below.
INSTANTIATE_TEST_SUITE_P(Keys, KeyTable, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<KeyCase>& i) { return std::string(i.param.name); });

TEST(KeyTable, AltEnterIsKeptByThePlatform)
{
    EXPECT_TRUE(sdl_is_platform_hotkey(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT));
    // Right Alt counts as Alt here, though with character keys it is AltGr, and NumLock being on
    // must not hide the combination.
    EXPECT_TRUE(sdl_is_platform_hotkey(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_RALT | KMOD_NUM));
    EXPECT_TRUE(sdl_is_platform_hotkey(SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_LALT));
    // Neither half is enough: Enter without Alt and Alt with another key both go on to the game.
    EXPECT_FALSE(sdl_is_platform_hotkey(SDLK_RETURN, SDL_SCANCODE_RETURN, 0));
    EXPECT_FALSE(sdl_is_platform_hotkey(SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_LALT));
}

// Every letter of the physical keyboard carries its own make code; a table
// slip (two keys swapped, one missing) shows here.
TEST(KeyTable, LetterRowsGiveTheirMakeCodes)
{
    const char* rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    // Codes of the first key in each row; they rise by one per key to the right. For 's', r is 1
    // and i is 1, giving 0x1E + 1 = 0x1F.
    const int first[] = {0x10, 0x1E, 0x2C};
    for (int r = 0; r < 3; r++) {
        for (int i = 0; rows[r][i]; i++) {
            char c = rows[r][i];
            // SDL numbers the letter scancodes alphabetically without gaps, so the offset from 'a'
            // finds the key.
            SDL_Scancode sc = (SDL_Scancode)(SDL_SCANCODE_A + (c - 'a'));
            // SDL's key code for a letter is its lowercase ASCII value, hence the plain cast. Ctrl
            // turns the letter into its place in the alphabet, 's' into 19, so one call checks the
            // key code and the physical key separately.
            SdlKey k = sdl_map_key((SDL_Keycode)c, sc, KMOD_LCTRL);
            EXPECT_EQ(k.scan, first[r] + i) << c;
            EXPECT_EQ(k.ascii, c - 'a' + 1) << c;
        }
    }
}

}  // namespace
