// KeyboardEvent.code and .key -> the keystrokes the desktop backend gives
// for the same physical keys.
#include <gtest/gtest.h>

#include "platform/web/web_internal.h"

namespace {

const int SHIFT = HID_MOD_SHIFT, CTRL = HID_MOD_CTRL, ALT = HID_MOD_LALT, NUM = HID_MOD_NUM;

TEST(WebKeys, CodesNameTheirUsbUsages)
{
    struct Row { const char* code; int usage; };
    const Row rows[] = {
        {"KeyA", HID_A}, {"KeyZ", HID_Z}, {"Digit1", HID_1}, {"Digit0", HID_0},
        {"Numpad1", HID_KP_1}, {"Numpad0", HID_KP_0}, {"F1", HID_F1}, {"F10", HID_F10},
        {"F12", HID_F12}, {"ArrowUp", HID_UP}, {"Enter", HID_RETURN}, {"NumpadEnter", HID_KP_ENTER},
        {"IntlBackslash", HID_NONUSBACKSLASH}, {"Backquote", HID_GRAVE},
        // Keys a PC keyboard of the time did not have, and malformed names.
        {"F13", 0}, {"F0", 0}, {"F1x", 0}, {"Key", 0}, {"KeyAB", 0}, {"Keya", 0}, {"Digit10", 0},
        {"ShiftLeft", 0}, {"MetaLeft", 0}, {"AudioVolumeUp", 0}, {"", 0},
    };
    for (const Row& r : rows) EXPECT_EQ(web_code_usage(r.code), r.usage) << r.code;
    EXPECT_EQ(web_code_usage(nullptr), 0);
}

TEST(WebKeys, PressesGiveTheBiosKeystrokes)
{
    struct Row { const char* code; const char* key; int mods; int kind, ascii, scan; };
    const Row rows[] = {
        // The game's keys.
        {"ArrowUp", "ArrowUp", 0, HK_KEY, 0, 72}, {"ArrowDown", "ArrowDown", 0, HK_KEY, 0, 80},
        {"ArrowLeft", "ArrowLeft", 0, HK_KEY, 0, 75}, {"ArrowRight", "ArrowRight", 0, HK_KEY, 0, 77},
        {"Enter", "Enter", 0, HK_KEY, 13, 0x1C}, {"Escape", "Escape", 0, HK_KEY, 27, 0x01},
        {"Space", " ", 0, HK_KEY, 32, 0x39}, {"Backspace", "Backspace", 0, HK_KEY, 8, 0x0E},
        {"KeyS", "s", 0, HK_KEY, 's', 0x1F}, {"KeyW", "W", SHIFT, HK_KEY, 'W', 0x11},
        {"F1", "F1", 0, HK_KEY, 0, 0x3B}, {"F12", "F12", 0, HK_KEY, 0, 0x86},
        // The layout's text wins: AZERTY's A key is KeyQ, Shift+1 gives '!'.
        {"KeyQ", "a", 0, HK_KEY, 'a', 0x10}, {"Digit1", "!", SHIFT, HK_KEY, '!', 0x02},
        // Ctrl and Alt forms, by the layout's letter.
        {"KeyC", "c", CTRL, HK_KEY, 3, 0x2E}, {"KeyX", "x", ALT, HK_KEY, 0, 0x2D},
        {"ArrowLeft", "ArrowLeft", CTRL, HK_KEY, 0, 0x73},
        // The keypad: digits with NumLock, the cursor pad without.
        {"Numpad8", "8", NUM, HK_KEY, '8', 0x48}, {"Numpad8", "ArrowUp", 0, HK_KEY, 0, 72},
        // Text outside ASCII and dead keys give nothing; so do Ctrl+Alt keys.
        {"Semicolon", "ñ", 0, HK_NONE, 0, 0}, {"BracketLeft", "Dead", 0, HK_NONE, 0, 0},
        {"KeyA", "a", CTRL | ALT, HK_NONE, 0, 0}, {"ShiftLeft", "Shift", SHIFT, HK_NONE, 0, 0},
        // AltGr selects the character in the key's text.
        {"KeyQ", "@", web_mods(false, true, true, true, false, false), HK_KEY, '@', 0x10},
        // A printable key whose text the browser cannot tell gives nothing
        // rather than a guess.
        {"Digit5", "Unidentified", 0, HK_NONE, 0, 0},
    };
    for (const Row& r : rows) {
        HidKey k = web_map_key(r.code, r.key, r.mods);
        EXPECT_EQ(k.kind, r.kind) << r.code << " " << r.key;
        if (r.kind == HK_NONE) continue;
        EXPECT_EQ(k.ascii, r.ascii) << r.code << " " << r.key;
        EXPECT_EQ(k.scan, r.scan) << r.code << " " << r.key;
    }
}

TEST(WebKeys, AltGraphIsNotCtrlAlt)
{
    EXPECT_EQ(web_mods(false, true, true, true, false, false), HID_MOD_RALT | HID_MOD_MODE);
    EXPECT_EQ(web_mods(true, true, true, false, true, true),
              HID_MOD_SHIFT | HID_MOD_CTRL | HID_MOD_LALT | HID_MOD_CAPS | HID_MOD_NUM);
}

}  // namespace
