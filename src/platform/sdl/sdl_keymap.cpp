// SDL key events -> the keystrokes a PC BIOS would have put into its buffer,
// through the platform's key table (SDL's scancodes are the USB HID usages
// that table is keyed by).
#include "platform/sdl/sdl_internal.h"

static_assert(int(SDL_SCANCODE_A) == HID_A && int(SDL_SCANCODE_0) == HID_0 && int(SDL_SCANCODE_RETURN) == HID_RETURN &&
                  int(SDL_SCANCODE_F1) == HID_F1 && int(SDL_SCANCODE_F12) == HID_F12 &&
                  int(SDL_SCANCODE_UP) == HID_UP && int(SDL_SCANCODE_KP_0) == HID_KP_0 &&
                  int(SDL_SCANCODE_NONUSBACKSLASH) == HID_NONUSBACKSLASH,
              "SDL scancodes are USB HID usages");
static_assert(int(SK_NONE) == HK_NONE && int(SK_KEY) == HK_KEY && int(SK_TEXT) == HK_TEXT, "one set of key kinds");

namespace {

int hid_mods(Uint16 mod)
{
    int m = 0;
    if (mod & KMOD_SHIFT) m |= HID_MOD_SHIFT;
    if (mod & KMOD_CTRL) m |= HID_MOD_CTRL;
    if (mod & KMOD_LALT) m |= HID_MOD_LALT;
    if (mod & KMOD_RALT) m |= HID_MOD_RALT;
    if (mod & KMOD_MODE) m |= HID_MOD_MODE;
    if (mod & KMOD_CAPS) m |= HID_MOD_CAPS;
    if (mod & KMOD_NUM) m |= HID_MOD_NUM;
    return m;
}

}  // namespace

int sdl_make_code(SDL_Scancode sc)
{
    return hid_make_code((int)sc);
}

int sdl_is_platform_hotkey(SDL_Keycode, SDL_Scancode sc, Uint16 mod)
{
    return hid_platform_hotkey((int)sc, hid_mods(mod));
}

SdlKey sdl_map_key(SDL_Keycode sym, SDL_Scancode sc, Uint16 mod)
{
    HidKey k = hid_map_key((int)sym, (int)sc, hid_mods(mod));
    return SdlKey{k.kind, k.ascii, k.scan};
}
