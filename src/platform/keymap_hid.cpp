// The key table shared by the backends: USB HID usages -> PC keystrokes.
#include "platform/keymap_hid.h"

namespace {

struct MakeCode { int sc; int code; };

// Set-1 make codes of the keys of the main block and the keypad.
const MakeCode make_codes[] = {
    {HID_ESCAPE, 0x01},
    {HID_1, 0x02}, {HID_2, 0x03}, {HID_3, 0x04},
    {HID_4, 0x05}, {HID_5, 0x06}, {HID_6, 0x07},
    {HID_7, 0x08}, {HID_8, 0x09}, {HID_9, 0x0A},
    {HID_0, 0x0B}, {HID_MINUS, 0x0C}, {HID_EQUALS, 0x0D},
    {HID_BACKSPACE, 0x0E}, {HID_TAB, 0x0F},
    {HID_Q, 0x10}, {HID_W, 0x11}, {HID_E, 0x12},
    {HID_R, 0x13}, {HID_T, 0x14}, {HID_Y, 0x15},
    {HID_U, 0x16}, {HID_I, 0x17}, {HID_O, 0x18},
    {HID_P, 0x19}, {HID_LEFTBRACKET, 0x1A},
    {HID_RIGHTBRACKET, 0x1B}, {HID_RETURN, 0x1C},
    {HID_A, 0x1E}, {HID_S, 0x1F}, {HID_D, 0x20},
    {HID_F, 0x21}, {HID_G, 0x22}, {HID_H, 0x23},
    {HID_J, 0x24}, {HID_K, 0x25}, {HID_L, 0x26},
    {HID_SEMICOLON, 0x27}, {HID_APOSTROPHE, 0x28},
    {HID_GRAVE, 0x29}, {HID_BACKSLASH, 0x2B},
    {HID_NONUSHASH, 0x2B},
    {HID_Z, 0x2C}, {HID_X, 0x2D}, {HID_C, 0x2E},
    {HID_V, 0x2F}, {HID_B, 0x30}, {HID_N, 0x31},
    {HID_M, 0x32}, {HID_COMMA, 0x33}, {HID_PERIOD, 0x34},
    {HID_SLASH, 0x35}, {HID_KP_MULTIPLY, 0x37},
    {HID_SPACE, 0x39},
    {HID_F1, 0x3B}, {HID_F2, 0x3C}, {HID_F3, 0x3D},
    {HID_F4, 0x3E}, {HID_F5, 0x3F}, {HID_F6, 0x40},
    {HID_F7, 0x41}, {HID_F8, 0x42}, {HID_F9, 0x43},
    {HID_F10, 0x44},
    {HID_KP_7, 0x47}, {HID_KP_8, 0x48}, {HID_KP_9, 0x49},
    {HID_KP_MINUS, 0x4A}, {HID_KP_4, 0x4B}, {HID_KP_5, 0x4C},
    {HID_KP_6, 0x4D}, {HID_KP_PLUS, 0x4E}, {HID_KP_1, 0x4F},
    {HID_KP_2, 0x50}, {HID_KP_3, 0x51}, {HID_KP_0, 0x52},
    {HID_KP_PERIOD, 0x53}, {HID_NONUSBACKSLASH, 0x56},
    {HID_F11, 0x57}, {HID_F12, 0x58},
    // Grey keys of the 101-key keyboard: the BIOS reports them with the
    // codes of their keypad twins (the E0 prefix is dropped).
    {HID_KP_ENTER, 0x1C}, {HID_KP_DIVIDE, 0x35},
    {HID_HOME, 0x47}, {HID_UP, 0x48}, {HID_PAGEUP, 0x49},
    {HID_LEFT, 0x4B}, {HID_RIGHT, 0x4D}, {HID_END, 0x4F},
    {HID_DOWN, 0x50}, {HID_PAGEDOWN, 0x51},
    {HID_INSERT, 0x52}, {HID_DELETE, 0x53},
};

// The cursor pad: plain, Ctrl and Alt codes (the last two from the enhanced
// keyboard functions).
enum Pad { PAD_HOME, PAD_UP, PAD_PGUP, PAD_LEFT, PAD_RIGHT, PAD_END, PAD_DOWN, PAD_PGDN,
           PAD_INS, PAD_DEL, PAD_NONE };
const int pad_plain[] = {0x47, 0x48, 0x49, 0x4B, 0x4D, 0x4F, 0x50, 0x51, 0x52, 0x53};
const int pad_ctrl[] = {0x77, 0x8D, 0x84, 0x73, 0x74, 0x75, 0x91, 0x76, 0x92, 0x93};
const int pad_alt[] = {0x97, 0x98, 0x99, 0x9B, 0x9D, 0x9F, 0xA0, 0xA1, 0xA2, 0xA3};

int grey_pad(int sc)
{
    switch (sc) {
    case HID_HOME: return PAD_HOME;
    case HID_UP: return PAD_UP;
    case HID_PAGEUP: return PAD_PGUP;
    case HID_LEFT: return PAD_LEFT;
    case HID_RIGHT: return PAD_RIGHT;
    case HID_END: return PAD_END;
    case HID_DOWN: return PAD_DOWN;
    case HID_PAGEDOWN: return PAD_PGDN;
    case HID_INSERT: return PAD_INS;
    case HID_DELETE: return PAD_DEL;
    default: return PAD_NONE;
    }
}

// Keypad keys that are digits with NumLock and cursor keys without it;
// KP_5 has no cursor function (PAD_NONE).
struct KeypadKey { int sc; char digit; int pad; };
const KeypadKey keypad[] = {
    {HID_KP_7, '7', PAD_HOME}, {HID_KP_8, '8', PAD_UP},
    {HID_KP_9, '9', PAD_PGUP}, {HID_KP_4, '4', PAD_LEFT},
    {HID_KP_5, '5', PAD_NONE}, {HID_KP_6, '6', PAD_RIGHT},
    {HID_KP_1, '1', PAD_END}, {HID_KP_2, '2', PAD_DOWN},
    {HID_KP_3, '3', PAD_PGDN}, {HID_KP_0, '0', PAD_INS},
    {HID_KP_PERIOD, '.', PAD_DEL},
};

int function_key(int sc)   // 1..12, 0 for other keys
{
    if (sc >= HID_F1 && sc <= HID_F12) return sc - HID_F1 + 1;
    return 0;
}

// Shifted characters of the US layout, the fallback when the window system
// gives no text for a key.
char us_shifted(char c)
{
    static const char plain[] = "1234567890-=[]\\;',./`";
    static const char shifted[] = "!@#$%^&*()_+{}|:\"<>?~";
    for (int i = 0; plain[i]; i++)
        if (plain[i] == c) return shifted[i];
    return c;
}

HidKey key(int ascii, int scan) { return HidKey{HK_KEY, ascii, scan}; }
HidKey text(int ascii, int scan) { return HidKey{HK_TEXT, ascii, scan}; }
const HidKey none = {HK_NONE, 0, 0};

// The letter a key stands for: the layout's, else the physical key's.
int letter_of(int sym, int sc)
{
    if (sym >= 'a' && sym <= 'z') return sym;
    if (sc >= HID_A && sc <= HID_Z) return 'a' + (sc - HID_A);
    return 0;
}

HidKey function_keystroke(int n, bool shift, bool ctrl, bool alt)
{
    if (n <= 10) {
        int base = alt ? 0x68 : ctrl ? 0x5E : shift ? 0x54 : 0x3B;
        return key(0, base + n - 1);
    }
    int base = alt ? 0x8B : ctrl ? 0x89 : shift ? 0x87 : 0x85;
    return key(0, base + n - 11);
}

HidKey pad_keystroke(int pad, bool ctrl, bool alt)
{
    if (pad == PAD_NONE) return none;
    return key(0, alt ? pad_alt[pad] : ctrl ? pad_ctrl[pad] : pad_plain[pad]);
}

}  // namespace

int hid_make_code(int usage)
{
    for (const MakeCode& m : make_codes)
        if (m.sc == usage) return m.code;
    return 0;
}

int hid_platform_hotkey(int sc, int mod)
{
    const bool alt = (mod & (HID_MOD_LALT | HID_MOD_RALT)) != 0, ctrl = (mod & HID_MOD_CTRL) != 0;
    if ((sc == HID_RETURN || sc == HID_KP_ENTER) && alt && !ctrl) return HID_HOTKEY_FULLSCREEN;
    if (sc == HID_F5 && ctrl && !alt) return HID_HOTKEY_SCREENSHOT;
    return HID_HOTKEY_NONE;
}

HidKey hid_map_key(int sym, int sc, int mod)
{
    const bool shift = (mod & HID_MOD_SHIFT) != 0;
    const bool ctrl = (mod & HID_MOD_CTRL) != 0;
    // The right Alt key is AltGr on most layouts (reported as RALT, or as
    // MODE): with a character key it selects a character (# { } on many
    // European layouts), which only the system's text can tell. With the
    // other keys it is an Alt like the left one.
    const bool altgr = (mod & (HID_MOD_RALT | HID_MOD_MODE)) != 0 && !(mod & HID_MOD_LALT);
    const bool alt = (mod & (HID_MOD_LALT | HID_MOD_RALT)) != 0;
    const bool caps = (mod & HID_MOD_CAPS) != 0;
    const int make = hid_make_code(sc);

    // Ctrl+Alt combinations belong to the desktop.
    if (ctrl && alt) return none;

    if (int f = function_key(sc)) return function_keystroke(f, shift, ctrl, alt);

    int pad = grey_pad(sc);
    if (pad != PAD_NONE) return pad_keystroke(pad, ctrl, alt);

    for (const KeypadKey& k : keypad) {
        if (k.sc != sc) continue;
        // Shift inverts NumLock on the keypad, as on a PC.
        bool numlock = ((mod & HID_MOD_NUM) != 0) != shift;
        if (alt) return none;   // Alt+digits compose character codes on a PC; not offered
        if (numlock && !ctrl) return text(k.digit, make);
        return pad_keystroke(k.pad, ctrl, false);
    }

    switch (sc) {
    case HID_RETURN:
    case HID_KP_ENTER:
        return alt ? key(0, 0x1C) : key(ctrl ? 10 : 13, 0x1C);
    case HID_ESCAPE:
        return alt ? key(0, 0x01) : key(27, 0x01);
    case HID_BACKSPACE:
        return alt ? key(0, 0x0E) : key(ctrl ? 127 : 8, 0x0E);
    case HID_TAB:
        if (alt) return key(0, 0xA5);
        if (ctrl) return key(0, 0x94);
        return shift ? key(0, 0x0F) : key(9, 0x0F);
    case HID_SPACE:
        if (altgr) return text(32, 0x39);
        return alt ? none : ctrl ? key(32, 0x39) : text(32, 0x39);
    case HID_KP_DIVIDE:
    case HID_KP_MULTIPLY:
    case HID_KP_MINUS:
    case HID_KP_PLUS: {
        if (ctrl || alt) return none;
        char c = sc == HID_KP_DIVIDE ? '/' : sc == HID_KP_MULTIPLY ? '*'
                 : sc == HID_KP_MINUS ? '-' : '+';
        return text(c, make);
    }
    default:
        break;
    }

    if (altgr) return make ? text(0, make) : none;

    int letter = letter_of(sym, sc);
    if (letter) {
        if (alt) return key(0, make);
        if (ctrl) return key(letter - 'a' + 1, make);
        bool upper = shift != caps;
        return text(upper ? letter - 'a' + 'A' : letter, make);
    }

    if (alt) {
        // Alt with the digit row gives the codes 78h..83h; with the other
        // keys of the main block, their make code.
        if (sc >= HID_1 && sc <= HID_0) return key(0, 0x78 + (sc - HID_1));
        if (sc == HID_MINUS) return key(0, 0x82);
        if (sc == HID_EQUALS) return key(0, 0x83);
        return make ? key(0, make) : none;
    }
    if (ctrl) {
        switch (sym) {
        case '[': return key(27, make);
        case '\\': return key(28, make);
        case ']': return key(29, make);
        case '6': return key(30, make);
        case '-': return key(31, make);
        case '2': return key(0, make);
        default: return none;
        }
    }

    // A printable key: the layout's character, Shift applied as on a US
    // keyboard; the window system's text, when it comes, replaces it.
    if (sym >= 32 && sym < 127) {
        char c = (char)sym;
        return text(shift ? us_shifted(c) : c, make);
    }
    // A key whose character lies outside ASCII (a national letter): only its
    // text can say what it gives; there is no fallback.
    return make ? text(0, make) : none;
}
