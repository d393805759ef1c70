// SDL key events -> the keystrokes a PC BIOS would have put into its buffer.
// The scan code is the physical key's set-1 make code, or the BIOS extended
// code for the cursor pad, function keys and their Ctrl/Alt/Shift forms.
#include "platform/sdl/sdl_internal.h"

namespace {

struct MakeCode { SDL_Scancode sc; int code; };

// Set-1 make codes of the keys of the main block and the keypad.
const MakeCode make_codes[] = {
    {SDL_SCANCODE_ESCAPE, 0x01},
    {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_2, 0x03}, {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05}, {SDL_SCANCODE_5, 0x06}, {SDL_SCANCODE_6, 0x07},
    {SDL_SCANCODE_7, 0x08}, {SDL_SCANCODE_8, 0x09}, {SDL_SCANCODE_9, 0x0A},
    {SDL_SCANCODE_0, 0x0B}, {SDL_SCANCODE_MINUS, 0x0C}, {SDL_SCANCODE_EQUALS, 0x0D},
    {SDL_SCANCODE_BACKSPACE, 0x0E}, {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10}, {SDL_SCANCODE_W, 0x11}, {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_R, 0x13}, {SDL_SCANCODE_T, 0x14}, {SDL_SCANCODE_Y, 0x15},
    {SDL_SCANCODE_U, 0x16}, {SDL_SCANCODE_I, 0x17}, {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19}, {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B}, {SDL_SCANCODE_RETURN, 0x1C},
    {SDL_SCANCODE_A, 0x1E}, {SDL_SCANCODE_S, 0x1F}, {SDL_SCANCODE_D, 0x20},
    {SDL_SCANCODE_F, 0x21}, {SDL_SCANCODE_G, 0x22}, {SDL_SCANCODE_H, 0x23},
    {SDL_SCANCODE_J, 0x24}, {SDL_SCANCODE_K, 0x25}, {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_SEMICOLON, 0x27}, {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29}, {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_NONUSHASH, 0x2B},
    {SDL_SCANCODE_Z, 0x2C}, {SDL_SCANCODE_X, 0x2D}, {SDL_SCANCODE_C, 0x2E},
    {SDL_SCANCODE_V, 0x2F}, {SDL_SCANCODE_B, 0x30}, {SDL_SCANCODE_N, 0x31},
    {SDL_SCANCODE_M, 0x32}, {SDL_SCANCODE_COMMA, 0x33}, {SDL_SCANCODE_PERIOD, 0x34},
    {SDL_SCANCODE_SLASH, 0x35}, {SDL_SCANCODE_KP_MULTIPLY, 0x37},
    {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_F1, 0x3B}, {SDL_SCANCODE_F2, 0x3C}, {SDL_SCANCODE_F3, 0x3D},
    {SDL_SCANCODE_F4, 0x3E}, {SDL_SCANCODE_F5, 0x3F}, {SDL_SCANCODE_F6, 0x40},
    {SDL_SCANCODE_F7, 0x41}, {SDL_SCANCODE_F8, 0x42}, {SDL_SCANCODE_F9, 0x43},
    {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_KP_7, 0x47}, {SDL_SCANCODE_KP_8, 0x48}, {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_MINUS, 0x4A}, {SDL_SCANCODE_KP_4, 0x4B}, {SDL_SCANCODE_KP_5, 0x4C},
    {SDL_SCANCODE_KP_6, 0x4D}, {SDL_SCANCODE_KP_PLUS, 0x4E}, {SDL_SCANCODE_KP_1, 0x4F},
    {SDL_SCANCODE_KP_2, 0x50}, {SDL_SCANCODE_KP_3, 0x51}, {SDL_SCANCODE_KP_0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, 0x53}, {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
    {SDL_SCANCODE_F11, 0x57}, {SDL_SCANCODE_F12, 0x58},
    // Grey keys of the 101-key keyboard: the BIOS reports them with the
    // codes of their keypad twins (the E0 prefix is dropped).
    {SDL_SCANCODE_KP_ENTER, 0x1C}, {SDL_SCANCODE_KP_DIVIDE, 0x35},
    {SDL_SCANCODE_HOME, 0x47}, {SDL_SCANCODE_UP, 0x48}, {SDL_SCANCODE_PAGEUP, 0x49},
    {SDL_SCANCODE_LEFT, 0x4B}, {SDL_SCANCODE_RIGHT, 0x4D}, {SDL_SCANCODE_END, 0x4F},
    {SDL_SCANCODE_DOWN, 0x50}, {SDL_SCANCODE_PAGEDOWN, 0x51},
    {SDL_SCANCODE_INSERT, 0x52}, {SDL_SCANCODE_DELETE, 0x53},
};

// The cursor pad: plain, Ctrl and Alt codes (the last two from the enhanced
// keyboard functions).
enum Pad { PAD_HOME, PAD_UP, PAD_PGUP, PAD_LEFT, PAD_RIGHT, PAD_END, PAD_DOWN, PAD_PGDN,
           PAD_INS, PAD_DEL, PAD_NONE };
const int pad_plain[] = {0x47, 0x48, 0x49, 0x4B, 0x4D, 0x4F, 0x50, 0x51, 0x52, 0x53};
const int pad_ctrl[] = {0x77, 0x8D, 0x84, 0x73, 0x74, 0x75, 0x91, 0x76, 0x92, 0x93};
const int pad_alt[] = {0x97, 0x98, 0x99, 0x9B, 0x9D, 0x9F, 0xA0, 0xA1, 0xA2, 0xA3};

int grey_pad(SDL_Scancode sc)
{
    switch (sc) {
    case SDL_SCANCODE_HOME: return PAD_HOME;
    case SDL_SCANCODE_UP: return PAD_UP;
    case SDL_SCANCODE_PAGEUP: return PAD_PGUP;
    case SDL_SCANCODE_LEFT: return PAD_LEFT;
    case SDL_SCANCODE_RIGHT: return PAD_RIGHT;
    case SDL_SCANCODE_END: return PAD_END;
    case SDL_SCANCODE_DOWN: return PAD_DOWN;
    case SDL_SCANCODE_PAGEDOWN: return PAD_PGDN;
    case SDL_SCANCODE_INSERT: return PAD_INS;
    case SDL_SCANCODE_DELETE: return PAD_DEL;
    default: return PAD_NONE;
    }
}

// Keypad keys that are digits with NumLock and cursor keys without it;
// KP_5 has no cursor function (PAD_NONE).
struct KeypadKey { SDL_Scancode sc; char digit; int pad; };
const KeypadKey keypad[] = {
    {SDL_SCANCODE_KP_7, '7', PAD_HOME}, {SDL_SCANCODE_KP_8, '8', PAD_UP},
    {SDL_SCANCODE_KP_9, '9', PAD_PGUP}, {SDL_SCANCODE_KP_4, '4', PAD_LEFT},
    {SDL_SCANCODE_KP_5, '5', PAD_NONE}, {SDL_SCANCODE_KP_6, '6', PAD_RIGHT},
    {SDL_SCANCODE_KP_1, '1', PAD_END}, {SDL_SCANCODE_KP_2, '2', PAD_DOWN},
    {SDL_SCANCODE_KP_3, '3', PAD_PGDN}, {SDL_SCANCODE_KP_0, '0', PAD_INS},
    {SDL_SCANCODE_KP_PERIOD, '.', PAD_DEL},
};

int function_key(SDL_Scancode sc)   // 1..12, 0 for other keys
{
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return sc - SDL_SCANCODE_F1 + 1;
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

SdlKey key(int ascii, int scan) { return SdlKey{SK_KEY, ascii, scan}; }
SdlKey text(int ascii, int scan) { return SdlKey{SK_TEXT, ascii, scan}; }
const SdlKey none = {SK_NONE, 0, 0};

// The letter a key stands for: the layout's, else the physical key's.
int letter_of(SDL_Keycode sym, SDL_Scancode sc)
{
    if (sym >= 'a' && sym <= 'z') return (int)sym;
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 'a' + (sc - SDL_SCANCODE_A);
    return 0;
}

SdlKey function_keystroke(int n, bool shift, bool ctrl, bool alt)
{
    if (n <= 10) {
        int base = alt ? 0x68 : ctrl ? 0x5E : shift ? 0x54 : 0x3B;
        return key(0, base + n - 1);
    }
    int base = alt ? 0x8B : ctrl ? 0x89 : shift ? 0x87 : 0x85;
    return key(0, base + n - 11);
}

SdlKey pad_keystroke(int pad, bool ctrl, bool alt)
{
    if (pad == PAD_NONE) return none;
    return key(0, alt ? pad_alt[pad] : ctrl ? pad_ctrl[pad] : pad_plain[pad]);
}

}  // namespace

int sdl_make_code(SDL_Scancode sc)
{
    for (const MakeCode& m : make_codes)
        if (m.sc == sc) return m.code;
    return 0;
}

int sdl_is_platform_hotkey(SDL_Keycode, SDL_Scancode sc, Uint16 mod)
{
    const bool alt = (mod & KMOD_ALT) != 0, ctrl = (mod & KMOD_CTRL) != 0;
    if ((sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) && alt && !ctrl)
        return HOTKEY_FULLSCREEN;
    if (sc == SDL_SCANCODE_F5 && ctrl && !alt) return HOTKEY_SCREENSHOT;
    return HOTKEY_NONE;
}

SdlKey sdl_map_key(SDL_Keycode sym, SDL_Scancode sc, Uint16 mod)
{
    const bool shift = (mod & KMOD_SHIFT) != 0;
    const bool ctrl = (mod & KMOD_CTRL) != 0;
    // The right Alt key is AltGr on most layouts (reported as RALT, or as
    // MODE): with a character key it selects a character (# { } on many
    // European layouts), which only the window system's text can tell. With
    // the other keys it is an Alt like the left one.
    const bool altgr = (mod & (KMOD_RALT | KMOD_MODE)) != 0 && !(mod & KMOD_LALT);
    const bool alt = (mod & KMOD_ALT) != 0;
    const bool caps = (mod & KMOD_CAPS) != 0;
    const int make = sdl_make_code(sc);

    // Ctrl+Alt combinations belong to the desktop.
    if (ctrl && alt) return none;

    if (int f = function_key(sc)) return function_keystroke(f, shift, ctrl, alt);

    int pad = grey_pad(sc);
    if (pad != PAD_NONE) return pad_keystroke(pad, ctrl, alt);

    for (const KeypadKey& k : keypad) {
        if (k.sc != sc) continue;
        // Shift inverts NumLock on the keypad, as on a PC.
        bool numlock = ((mod & KMOD_NUM) != 0) != shift;
        if (alt) return none;   // Alt+digits compose character codes on a PC; not offered
        if (numlock && !ctrl) return text(k.digit, make);
        return pad_keystroke(k.pad, ctrl, false);
    }

    switch (sc) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
        return alt ? key(0, 0x1C) : key(ctrl ? 10 : 13, 0x1C);
    case SDL_SCANCODE_ESCAPE:
        return alt ? key(0, 0x01) : key(27, 0x01);
    case SDL_SCANCODE_BACKSPACE:
        return alt ? key(0, 0x0E) : key(ctrl ? 127 : 8, 0x0E);
    case SDL_SCANCODE_TAB:
        if (alt) return key(0, 0xA5);
        if (ctrl) return key(0, 0x94);
        return shift ? key(0, 0x0F) : key(9, 0x0F);
    case SDL_SCANCODE_SPACE:
        if (altgr) return text(32, 0x39);
        return alt ? none : ctrl ? key(32, 0x39) : text(32, 0x39);
    case SDL_SCANCODE_KP_DIVIDE:
    case SDL_SCANCODE_KP_MULTIPLY:
    case SDL_SCANCODE_KP_MINUS:
    case SDL_SCANCODE_KP_PLUS: {
        if (ctrl || alt) return none;
        char c = sc == SDL_SCANCODE_KP_DIVIDE ? '/' : sc == SDL_SCANCODE_KP_MULTIPLY ? '*'
                 : sc == SDL_SCANCODE_KP_MINUS ? '-' : '+';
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
        if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0) return key(0, 0x78 + (sc - SDL_SCANCODE_1));
        if (sc == SDL_SCANCODE_MINUS) return key(0, 0x82);
        if (sc == SDL_SCANCODE_EQUALS) return key(0, 0x83);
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
