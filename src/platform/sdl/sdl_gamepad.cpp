// Game controllers as keys. A pad's buttons and stick directions are held
// keys of their own: pressing one puts its keystroke into the BIOS buffer at
// once and, while it is held, repeats it in emulated time exactly as a held
// arrow key does.
#include <map>

#include "platform/backend.h"
#include "platform/conio.h"
#include "platform/sdl/sdl_internal.h"

namespace {

// Key ids of pads: above every keyboard scancode, 64 per controller.
enum { PAD_ID_BASE = 0x10000, PAD_ID_STRIDE = 64, PAD_ID_STICK = 40 };

struct Pad {
    SDL_GameController* gc = nullptr;   // null for a pad we only hear of (tests)
    int stick[2] = {0, 0};              // left stick, x and y: direction held
};
std::map<SDL_JoystickID, Pad> pads;
bool pads_up = false;

int button_id(SDL_JoystickID pad, int button)
{
    return PAD_ID_BASE + (int)(pad & 0xFFF) * PAD_ID_STRIDE + button;
}

int stick_id(SDL_JoystickID pad, int axis, int dir)
{
    return PAD_ID_BASE + (int)(pad & 0xFFF) * PAD_ID_STRIDE + PAD_ID_STICK + axis * 2 + (dir > 0);
}

// The arrow a stick direction gives: x left/right, y up/down (y grows downwards).
SdlKey stick_key(int axis, int dir)
{
    if (axis == 0) return sdl_pad_button_key(dir < 0 ? SDL_CONTROLLER_BUTTON_DPAD_LEFT : SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    return sdl_pad_button_key(dir < 0 ? SDL_CONTROLLER_BUTTON_DPAD_UP : SDL_CONTROLLER_BUTTON_DPAD_DOWN);
}

void press(int id, SdlKey k)
{
    if (k.kind != SK_NONE) kb_key_down(id, k.ascii, k.scan, be_now_us());
}

void stick_moved(SDL_JoystickID which, int axis, int value)
{
    Pad& p = pads[which];
    int held = p.stick[axis];
    int now = sdl_stick_direction(held, value);
    if (now == held) return;
    if (held != 0) kb_key_up(stick_id(which, axis, held));
    p.stick[axis] = now;
    if (now != 0) press(stick_id(which, axis, now), stick_key(axis, now));
}

void release_pad(SDL_JoystickID which, Pad& p)
{
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; b++) kb_key_up(button_id(which, b));
    for (int axis = 0; axis < 2; axis++) {
        if (p.stick[axis] != 0) kb_key_up(stick_id(which, axis, p.stick[axis]));
        p.stick[axis] = 0;
    }
}

void open_pad(int device_index)
{
    if (!SDL_IsGameController(device_index)) return;
    SDL_GameController* gc = SDL_GameControllerOpen(device_index);
    if (!gc) return;
    SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc));
    Pad& p = pads[id];
    if (p.gc) {
        SDL_GameControllerClose(gc);   // already open: the added event came twice
        return;
    }
    p.gc = gc;
}

void close_pad(SDL_JoystickID which)
{
    auto it = pads.find(which);
    if (it == pads.end()) return;
    release_pad(which, it->second);
    if (it->second.gc) SDL_GameControllerClose(it->second.gc);
    pads.erase(it);
}

}  // namespace

SdlKey sdl_pad_button_key(int button)
{
    switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return SdlKey{SK_KEY, 0, 0x48};
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return SdlKey{SK_KEY, 0, 0x50};
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return SdlKey{SK_KEY, 0, 0x4B};
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return SdlKey{SK_KEY, 0, 0x4D};
    case SDL_CONTROLLER_BUTTON_A: return SdlKey{SK_KEY, 13, 0x1C};     // Enter
    case SDL_CONTROLLER_BUTTON_B: return SdlKey{SK_KEY, 27, 0x01};     // Esc
    case SDL_CONTROLLER_BUTTON_X: return SdlKey{SK_KEY, ' ', 0x39};    // Space
    case SDL_CONTROLLER_BUTTON_START: return SdlKey{SK_KEY, 'w', 0x11};  // W, the pause
    default: return SdlKey{SK_NONE, 0, 0};
    }
}

int sdl_stick_direction(int held, int value)
{
    if (held > 0 && value > STICK_RELEASE) return 1;
    if (held < 0 && value < -STICK_RELEASE) return -1;
    if (value >= STICK_PRESS) return 1;
    if (value <= -STICK_PRESS) return -1;
    return 0;
}

void sdl_pads_init()
{
    if (pads_up) return;
    // Without the subsystem the game simply has no pads.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return;
    pads_up = true;
    // Pads present now arrive as "added" events, like those plugged in later.
}

void sdl_pads_quit()
{
    if (!pads_up) return;
    while (!pads.empty()) close_pad(pads.begin()->first);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    pads_up = false;
}

int sdl_pad_count()
{
    int n = 0;
    for (const auto& p : pads)
        if (p.second.gc) n++;
    return n;
}

void sdl_pads_release()
{
    for (auto& p : pads) {
        p.second.stick[0] = 0;
        p.second.stick[1] = 0;
    }
}

int sdl_pad_event(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED:
        if (pads_up) open_pad(e.cdevice.which);
        return 1;
    case SDL_CONTROLLERDEVICEREMOVED:
        close_pad(e.cdevice.which);
        return 1;
    case SDL_CONTROLLERBUTTONDOWN:
        if (e.cbutton.button < SDL_CONTROLLER_BUTTON_MAX)
            press(button_id(e.cbutton.which, e.cbutton.button), sdl_pad_button_key(e.cbutton.button));
        return 1;
    case SDL_CONTROLLERBUTTONUP:
        if (e.cbutton.button < SDL_CONTROLLER_BUTTON_MAX) kb_key_up(button_id(e.cbutton.which, e.cbutton.button));
        return 1;
    case SDL_CONTROLLERAXISMOTION:
        if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) stick_moved(e.caxis.which, 0, e.caxis.value);
        else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) stick_moved(e.caxis.which, 1, e.caxis.value);
        return 1;
    default:
        return 0;
    }
}
