// Physical keys -> the keystrokes a PC BIOS would have put into its buffer.
// Keys are named by their USB HID usage on the keyboard page (the numbers
// SDL's scancodes and the browser's KeyboardEvent.code both stand for), so
// every backend shares one table. The scan code is the key's set-1 make
// code, or the BIOS extended code for the cursor pad, function keys and
// their Ctrl/Alt/Shift forms.
#pragma once

// Usages of the keys the tables name.
enum HidUsage {
    HID_A = 4, HID_B = 5, HID_C = 6, HID_D = 7, HID_E = 8, HID_F = 9, HID_G = 10, HID_H = 11, HID_I = 12, HID_J = 13, HID_K = 14, HID_L = 15, HID_M = 16,
    HID_N = 17, HID_O = 18, HID_P = 19, HID_Q = 20, HID_R = 21, HID_S = 22, HID_T = 23, HID_U = 24, HID_V = 25, HID_W = 26, HID_X = 27, HID_Y = 28, HID_Z = 29,
    HID_1 = 30, HID_2 = 31, HID_3 = 32, HID_4 = 33, HID_5 = 34, HID_6 = 35, HID_7 = 36, HID_8 = 37, HID_9 = 38, HID_0 = 39,
    HID_RETURN = 40, HID_ESCAPE = 41, HID_BACKSPACE = 42, HID_TAB = 43, HID_SPACE = 44,
    HID_MINUS = 45, HID_EQUALS = 46, HID_LEFTBRACKET = 47, HID_RIGHTBRACKET = 48,
    HID_BACKSLASH = 49, HID_NONUSHASH = 50, HID_SEMICOLON = 51, HID_APOSTROPHE = 52,
    HID_GRAVE = 53, HID_COMMA = 54, HID_PERIOD = 55, HID_SLASH = 56, HID_CAPSLOCK = 57,
    HID_F1 = 58, HID_F2 = 59, HID_F3 = 60, HID_F4 = 61, HID_F5 = 62, HID_F6 = 63,
    HID_F7 = 64, HID_F8 = 65, HID_F9 = 66, HID_F10 = 67, HID_F11 = 68, HID_F12 = 69,
    HID_INSERT = 73, HID_HOME = 74, HID_PAGEUP = 75, HID_DELETE = 76, HID_END = 77,
    HID_PAGEDOWN = 78, HID_RIGHT = 79, HID_LEFT = 80, HID_DOWN = 81, HID_UP = 82,
    HID_NUMLOCK = 83, HID_KP_DIVIDE = 84, HID_KP_MULTIPLY = 85, HID_KP_MINUS = 86,
    HID_KP_PLUS = 87, HID_KP_ENTER = 88,
    HID_KP_1 = 89, HID_KP_2 = 90, HID_KP_3 = 91, HID_KP_4 = 92, HID_KP_5 = 93, HID_KP_6 = 94, HID_KP_7 = 95, HID_KP_8 = 96, HID_KP_9 = 97, HID_KP_0 = 98,
    HID_KP_PERIOD = 99, HID_NONUSBACKSLASH = 100,
};

// Modifier state at a key press.
enum HidMod {
    HID_MOD_SHIFT = 1, HID_MOD_CTRL = 2,
    HID_MOD_LALT = 4, HID_MOD_RALT = 8,   // RALT is AltGr on most layouts
    HID_MOD_MODE = 16,                    // an AltGr reported as a mode switch
    HID_MOD_CAPS = 32, HID_MOD_NUM = 64,
};

enum HidKeyKind {
    HK_NONE = 0,   // the key gives no keystroke (modifiers, unknown keys)
    HK_KEY = 1,    // deliver (ascii, scan) at once
    HK_TEXT = 2,   // a printable character: the system's text for the key
                   // wins (keyboard layouts); `ascii` is the fallback
};
struct HidKey { int kind; int ascii; int scan; };

// The keystroke a key press gives: `sym` the character the layout gives the
// key unshifted (a Unicode code point; any value outside 32..126 for keys
// without one), `usage` the physical key, `mods` HidMod bits.
HidKey hid_map_key(int sym, int usage, int mods);
// Keys the platform keeps for itself, never seen by the game: Alt+Enter and
// Alt+keypad Enter toggle full screen, Ctrl+F5 saves a screenshot.
enum HidHotkey { HID_HOTKEY_NONE = 0, HID_HOTKEY_FULLSCREEN = 1, HID_HOTKEY_SCREENSHOT = 2 };
int hid_platform_hotkey(int usage, int mods);
// The PC set-1 make code of a physical key, 0 when it has none.
int hid_make_code(int usage);
