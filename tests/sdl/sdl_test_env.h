// Drivers and exit handling for the tests of the SDL backend.
#pragma once
#include <cstdlib>
#include <stdexcept>

#include "platform/dos.h"

// A real X display (Xvfb) when one is set, else SDL's dummy window; sound
// goes to SDL's dummy device unless a test records it.
inline void use_test_drivers()
{
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // A fatal error's message box would wait for a click nobody makes.
    setenv("ZUMPEK_NO_ERROR_BOX", "1", 1);
}

// pc_exit in a test ends the test, not the process.
struct ExitCalled : std::runtime_error {
    int status;
    explicit ExitCalled(int s) : std::runtime_error("pc_exit"), status(s) {}
};
inline void throw_on_exit(int status) { throw ExitCalled(status); }

// A game window as initgraph opens it, on the test drivers; closed again
// with every subsystem the backend started.
#include "platform/backend.h"
#include "platform/conio.h"
#include "platform/graphics.h"
#include "platform/sdl/sdl_internal.h"

inline bool open_test_window(const char* audio_driver = "dummy")
{
    use_test_drivers();
    setenv("SDL_AUDIODRIVER", audio_driver, 1);
    pc_set_exit_hook(throw_on_exit);
    if (gfx_open_vga() != grOk) return false;
    be_pump();   // the first picture shows; sound and pads start after it
    kb_release_all();
    kb_clear();
    return true;
}

// A window event, as the window system would send it, into SDL's queue.
inline void push_window_event(Uint8 what)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(sdl_window());
    e.window.event = what;
    SDL_PushEvent(&e);
}

inline void close_test_window()
{
    closegraph();
    be_shutdown();
    pc_set_exit_hook(nullptr);
}
