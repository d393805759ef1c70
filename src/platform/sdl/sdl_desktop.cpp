// The game as a desktop citizen: its window class and icon, a quiet start
// without a sound card, and fatal errors shown in a message box.
#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/cp437.h"
#include "platform/sdl/sdl_internal.h"

namespace {

// The player's figure (frame 0 of sprites.c8, cut to its box) in colour
// numbers; '.' is transparent.
const char* const icon_rows[] = {
    "..........666666666..........",
    "........6EEEEEEEEEE66........",
    "......6EEEEEEEEEEEEEE66......",
    ".....EEEEEEEEEEEEEEEEE66.....",
    "....EEEEEEEEEEEEEEEEEEE66....",
    "...EEEEFFFFEEEEEEEEEEEEE66...",
    "..6EEEEFFFFEEEEEEF00EEEEE66..",
    "..EEEEEFFFFEEEEE0000EEEEE66..",
    ".6EEEEEFFFFEEEEE0000EEEEEE66.",
    ".EEEEEEEEEEEEEEEE00EEEEEEE66.",
    "6EEEEEEEEEEEEEEEEEEEEEEEEEE6.",
    "6EEEEEEEEEEEEEEEEEEEEEEEE....",
    "6EEEEEEEEEEEEEEEEEEEE........",
    "6EEEEEEEEEEEEEEEEE...........",
    "6EEEEEEEEEEEEEEE.............",
    "6EEEEEEEEEEEEEEEEE...........",
    "6EEEEEEEEEEEEEEEEEEEE........",
    "6EEEEEEEEEEEEEEEEEEEEEEEE....",
    "6EEEEEEEEEEEEEEEEEEEEEEEEE66.",
    ".6EEEEEEEEEEEEEEEEEEEEEEEE66.",
    ".6EEEEEEEEEEEEEEEEEEEEEEE666.",
    "..6EEEEEEEEEEEEEEEEEEEEE666..",
    "..66EEEEEEEEEEEEEEEEEEEE666..",
    "...66EEEEEEEEEEEEEEEEEE666...",
    "....66EEEEEEEEEEEEEEE6666....",
    ".....666EEEEEEEEEEEE6666.....",
    "......6666EEEEEEE666666......",
    "........6666666666666........",
    "..........666666666..........",
};
const int ICON_SIDE = (int)(sizeof icon_rows / sizeof icon_rows[0]);

SdlMessageBoxFn message_box_fn = SDL_ShowSimpleMessageBox;

}  // namespace

const char* const SDL_WINDOW_CLASS = "org.zumpek.Zumpek";

void sdl_name_the_app()
{
    // Read when the video subsystem starts: the class (X11) and the app id
    // (Wayland) the desktop file is found by. A player's own setting wins.
    setenv("SDL_VIDEO_X11_WMCLASS", SDL_WINDOW_CLASS, 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", SDL_WINDOW_CLASS, 0);
    SDL_SetHint(SDL_HINT_APP_NAME, "Zum - Pek");
}

SDL_Surface* sdl_make_icon(int size)
{
    if (size < ICON_SIDE) return nullptr;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 0, 0, 0, 0));
    const int k = size / ICON_SIDE, o = (size - k * ICON_SIDE) / 2;
    for (int y = 0; y < ICON_SIDE; y++)
        for (int x = 0; x < ICON_SIDE; x++) {
            const char c = icon_rows[y][x];
            if (c == '.') continue;
            const int n = c <= '9' ? c - '0' : c - 'A' + 10;
            const uint32_t rgb = gfx_default_rgb[n & 15];
            SDL_Rect r = {o + x * k, o + y * k, k, k};
            SDL_FillRect(s, &r, SDL_MapRGBA(s->format, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, 255));
        }
    return s;
}

void sdl_set_icon(SDL_Window* w)
{
    if (SDL_Surface* icon = sdl_make_icon(64)) {
        SDL_SetWindowIcon(w, icon);
        SDL_FreeSurface(icon);
    }
}

// ALSA reports every card it cannot find on standard error, several lines
// on a machine without sound. SDL loads the library itself; loaded here
// first, the same copy gets a handler that says nothing, and our own one
// line says that the game runs without sound.
namespace {
void alsa_says_nothing(const char*, int, const char*, int, const char*, ...) {}
}  // namespace

void sdl_quiet_alsa()
{
    static bool done = false;
    if (done) return;
    done = true;
    void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!lib) return;   // no ALSA: nothing to quieten (kept loaded otherwise)
    typedef void (*Handler)(const char*, int, const char*, int, const char*, ...);
    typedef int (*SetHandler)(Handler);
    if (SetHandler set = (SetHandler)dlsym(lib, "snd_lib_error_set_handler")) set(alsa_says_nothing);
}

void sdl_set_message_box(SdlMessageBoxFn fn)
{
    message_box_fn = fn ? fn : SDL_ShowSimpleMessageBox;
}

std::string sdl_error_box_text(const char* line)
{
    // The console's text in UTF-8 (the PC's characters above 127 through
    // code page 437), without the line's end.
    std::string out;
    for (const unsigned char* p = (const unsigned char*)line; *p; p++) {
        if (*p == '\r') continue;
        char u[4];
        out.append(u, (size_t)utf8_encode(cp437_unicode(*p), u));
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

namespace {
// SDL shows its message box in a child process of its own (on X11, and
// through zenity elsewhere), and waits for it. Should the game be killed
// meanwhile, the box must go with it: a child forked while a box is being
// shown asks to be killed when its parent dies.
volatile pid_t box_parent = 0;   // the game's pid while a box shows

void box_child_dies_with_the_game()
{
    if (box_parent == 0) return;
#ifdef __linux__
    prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    if (getppid() != box_parent) _exit(1);   // the game died before the line above
}
}  // namespace

void sdl_show_error(const char* line)
{
    const std::string text = sdl_error_box_text(line);
    if (text.empty()) return;
    // Scripts that run the game where nobody could press the button ask
    // for no box.
    const char* off = std::getenv("ZUMPEK_NO_ERROR_BOX");
    if (off && *off && std::strcmp(off, "0") != 0) return;
    static bool hooked = pthread_atfork(nullptr, nullptr, box_child_dies_with_the_game) == 0;
    (void)hooked;
    box_parent = getpid();
    message_box_fn(SDL_MESSAGEBOX_ERROR, "Zum - Pek", text.c_str(), sdl_window());
    box_parent = 0;
}
