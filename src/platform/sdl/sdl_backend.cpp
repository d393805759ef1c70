// The SDL backend: real monotonic time, a resizable window drawn through
// its software surface, key events into the BIOS buffer, and the speaker.
//
// The game polls; the platform core turns its polls into be_wait_until and
// be_idle_for_key, and those sleep in the window system's event wait, so a
// waiting game costs next to nothing. The screen is presented from the waits,
// at most once per display refresh and only when something was drawn.
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <signal.h>
#include <sys/time.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include "platform/backend.h"
#include "platform/conio.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "platform/options.h"
#include "platform/pc_core.h"
#include "platform/sdl/sdl_internal.h"

namespace {

// ---- Window ----
SDL_Window* window = nullptr;
bool video_up = false;
bool fullscreen = false;
int saved_w = 0, saved_h = 0, saved_x = 0, saved_y = 0;   // window before full screen
long long refresh_us = 16667;                               // one display refresh

// What the last present drew with, to notice palette, format and size changes.
SDL_Surface* last_surface = nullptr;
int last_w = 0, last_h = 0;
// The part of the surface the window really shows, measured after every
// change of size asked for and every size, expose or show event. SDL takes
// a full-screen window for the size of the screen at once, and sizes its
// surface so, but the window system may give it another size (an X server
// with no window manager leaves it as it was): the picture is laid out for
// what shows. 0: as large as the surface.
int shown_w = 0, shown_h = 0;
bool shown_stale = true;       // measure again before the next present
Uint32 last_format = 0;
uint32_t last_rgb[16];
uint32_t lut[16];              // colour number -> pixel value of the surface
bool need_full = true;         // redraw everything at the next present
// The framebuffer as the surface shows it. The game redraws whole sprites
// and cells where only a few of their pixels change (often none); only the
// pixels that did change are scaled and sent to the window system.
uint8_t shown_fb[GFX_W * GFX_H];

// Changes drawn since the last present.
enum { MAX_PENDING = 64 };
GfxRect pending[MAX_PENDING];
int n_pending = 0;
long long last_slot = -1;      // display refresh of the last present

SdlStats stats = {0, 0, 0, 0, 0};

// The X server's connection, when the window lives there: waits sleep in
// ppoll on it, exact to the microsecond and woken by the server's events.
Display* x_display = nullptr;
int x_fd = -1;
Window x_window = 0;
typedef int (*XGetGeometryFn)(Display*, Drawable, Window*, int*, int*, unsigned*, unsigned*, unsigned*,
                              unsigned*);
XGetGeometryFn x_get_geometry = nullptr;
// Events another thread adds to SDL's queue (SDL_PushEvent) do not pass
// through the X connection: an event watch rings this while we sleep.
int wake_fd = -1;
std::atomic<bool> sleeping_on_x{false};

int SDLCALL ring_on_event(void*, SDL_Event*)
{
    if (wake_fd >= 0 && sleeping_on_x.load(std::memory_order_acquire)) {
        uint64_t one = 1;
        if (write(wake_fd, &one, sizeof one) < 0) {
        }
    }
    return 1;
}

// Sound and pads start once the first picture is up, so that the window
// shows the game's own first frame without waiting for them.
bool first_frame_shown = false;
void after_first_frame();

// ---- Opt-in traces on standard error, for measurements ----
// ZUMPEK_TRACE_STARTUP=1: when the window is up and when the first picture
// after it (the title's first frame) is shown, in ms since the program began.
// ZUMPEK_TRACE_FRAMES=1: the frame loop's pace. A frame ends in a wait for
// the next BIOS tick; such waits are counted, with the ticks skipped between
// two of them (a frame that overran), the ticks spent away from the frame
// loop (four or more between two waits: a delay, a box, a key wait) and the
// wake-ups that came late, on SIGUSR1 and at the end, with the presents and
// the drawable pixels the scaler wrote so far.
bool trace_startup = false;
bool trace_frames = false;
bool window_reported = false;
bool first_present_reported = false;

struct FrameTrace {
    long frames;               // waits for a tick
    long missed;               // ticks skipped between two frames close together
    long away;                 // ticks between two waits further apart
    long late;                 // wake-ups more than 2 ms after the tick began
    long long worst_us;        // latest wake-up
    int32_t last_tick;
};
FrameTrace ft = {0, 0, 0, 0, 0, -1};
volatile sig_atomic_t report_asked = 0;

void ask_report(int)
{
    report_asked = 1;
}

bool env_on(const char* name)
{
    const char* v = std::getenv(name);
    return v && *v && std::strcmp(v, "0") != 0;
}

void report_frames(long long now)
{
    std::fprintf(stderr,
                 "zumpek: frames %ld missed %ld away %ld late %ld worst %.1f ms presents %ld tick %ld at %.1f ms"
                 " pixels %lld\n",
                 ft.frames, ft.missed, ft.away, ft.late, (double)ft.worst_us / 1000.0, stats.presents,
                 (long)pc_ticks_at(now), (double)now / 1000.0, stats.pixels);
}

// ---- Keys ----
// A printable key waits, within one batch of events, for the text the window
// system makes of it (keyboard layouts, Shift); keys that deliver at once
// swallow the text some systems send with them (Alt+letter).
struct PendingKey {
    bool active;
    bool deliver;     // deliver the text as this key's keystroke; else swallow it
    int id, scan, fallback;
};
PendingKey pending_key = {false, false, 0, 0, 0};
bool text_seen = false;        // this system sends text events
bool swallowed[SDL_NUM_SCANCODES];   // platform hotkeys held down
bool quitting = false;

// ---- Time ----
Uint64 clock_start = 0;
Uint64 clock_freq = 1;

void start_clock()
{
    static bool started = false;
    if (!started) {
        clock_freq = SDL_GetPerformanceFrequency();
        clock_start = SDL_GetPerformanceCounter();
        started = true;
    }
}
// Starts the clock with the program, not at its first reading. The game's
// thread also asks for exact wake-ups: a delay(5) that ends 50 us late,
// 37 times in a sweep, would stretch the sweep audibly.
struct ClockStarter {
    ClockStarter()
    {
        start_clock();
#ifdef __linux__
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
    }
} clock_starter;

// Real time since the program began.
long long performance_us()
{
    start_clock();
    Uint64 d = SDL_GetPerformanceCounter() - clock_start;
    return (long long)(d / clock_freq) * 1000000LL + (long long)((d % clock_freq) * 1000000ULL / clock_freq);
}

// The clock the backend reads and sleeps on: the machine's, or one a test
// put in its place (sdl_set_clock). The audio thread reads it too.
std::atomic<long long (*)()> clock_now{nullptr};
void (*clock_sleep)(long long) = nullptr;

long long real_us()
{
    long long (*now)() = clock_now.load(std::memory_order_acquire);
    return now ? now() : performance_us();
}

// The game's clock is real time less the time it stood still. The audio
// thread reads it too: the pair is written under a sequence count, so a
// reader never mixes an old value with a new one.
std::atomic<unsigned> clock_seq{0};
std::atomic<long long> frozen_at{-1};    // real time the clock stopped at, -1 running
std::atomic<long long> stood_still{0};   // real time spent stopped before

void freeze_clock(bool stop)
{
    const long long r = real_us();
    clock_seq.fetch_add(1, std::memory_order_acq_rel);
    if (stop) {
        frozen_at.store(r, std::memory_order_relaxed);
    } else if (frozen_at.load(std::memory_order_relaxed) >= 0) {
        stood_still.store(stood_still.load(std::memory_order_relaxed) + r - frozen_at.load(std::memory_order_relaxed),
                          std::memory_order_relaxed);
        frozen_at.store(-1, std::memory_order_relaxed);
    }
    clock_seq.fetch_add(1, std::memory_order_release);
}

int pause_reasons = 0;
bool ever_focused = false;   // a window never given the focus is not paused for lacking it
// Under an X server with no window manager the focus follows the pointer
// about; losing it says nothing about the player, so it pauses nothing.
bool focus_managed = true;

// ---- Presentation ----

void collect_dirty()
{
    GfxRect r[32];
    for (;;) {
        int n = gfx_take_dirty(r, 32);
        if (n <= 0) return;
        for (int i = 0; i < n; i++) {
            if (n_pending == MAX_PENDING) {
                need_full = true;
                continue;
            }
            pending[n_pending++] = r[i];
        }
        if (n < 32) return;
    }
}

bool present_pending()
{
    return window != nullptr && (need_full || n_pending > 0);
}

long long slot_of(long long t) { return t / refresh_us; }

// The margins around the picture, in the dw x dh pixels that show (the
// whole surface, also what does not show, on a whole redraw).
void fill_black(SDL_Surface* s, int dw, int dh, int ox, int oy, int pw, int ph)
{
    Uint32 black = SDL_MapRGB(s->format, 0, 0, 0);
    SDL_Rect bands[6] = {
        {0, 0, dw, oy},
        {0, oy + ph, dw, dh - (oy + ph)},
        {0, oy, ox, ph},
        {ox + pw, oy, dw - (ox + pw), ph},
        {dw, 0, s->w - dw, s->h},
        {0, dh, dw, s->h - dh},
    };
    for (SDL_Rect& b : bands)
        if (b.w > 0 && b.h > 0) SDL_FillRect(s, &b, black);
}

SdlFillTables fill_tables;

// The window's size as the X server has it (one round trip); elsewhere the
// surface's.
void measure_shown()
{
    shown_stale = false;
    shown_w = shown_h = 0;
    if (!x_display || !x_window || !x_get_geometry) return;
    Window root;
    int x, y;
    unsigned w = 0, h = 0, border, depth;
    if (x_get_geometry(x_display, x_window, &root, &x, &y, &w, &h, &border, &depth) && w > 0 && h > 0) {
        shown_w = (int)w;
        shown_h = (int)h;
    }
}

void size_may_have_changed()
{
    shown_stale = true;
    need_full = true;
}

// One rectangle of the framebuffer into the surface, in the layout the
// options ask for: a smooth fill needs 8-bit channels in 4-byte pixels,
// and falls back on the integer scale elsewhere.
// dw x dh: the part of the surface that shows.
SDL_Rect draw_rect(SDL_Surface* s, int dw, int dh, GfxRect r, const SdlLayout& L, bool smooth)
{
    if (smooth) return sdl_fill_rect(gfx_pixels(), lut, r, s->pixels, s->pitch, dw, dh, fill_tables);
    return sdl_scale_rect(gfx_pixels(), lut, r, s->pixels, s->pitch, s->format->BytesPerPixel, dw, dh, L);
}

SDL_Rect unite(SDL_Rect a, SDL_Rect b)
{
    if (a.w <= 0 || a.h <= 0) return b;
    if (b.w <= 0 || b.h <= 0) return a;
    const int x1 = std::min(a.x, b.x), y1 = std::min(a.y, b.y);
    const int x2 = std::max(a.x + a.w, b.x + b.w), y2 = std::max(a.y + a.h, b.y + b.h);
    return SDL_Rect{x1, y1, x2 - x1, y2 - y1};
}

// The pixels of the framebuffer rectangle r that differ from what the
// surface shows, into the surface, in bands of rows that changed; returns
// the drawable area written.
SDL_Rect draw_changes(SDL_Surface* s, int dw, int dh, GfxRect r, const SdlLayout& L, bool smooth)
{
    SDL_Rect out = {0, 0, 0, 0};
    const int x1 = std::max(r.x1, 0), x2 = std::min(r.x2, GFX_W - 1);
    const int y1 = std::max(r.y1, 0), y2 = std::min(r.y2, GFX_H - 1);
    const uint8_t* fb = gfx_pixels();
    GfxRect band = {0, 0, -1, -1};   // rows band.y1 .. band.y2 changed, within columns band.x1 .. band.x2
    auto flush = [&]() {
        if (band.y2 < band.y1) return;
        const SDL_Rect d = draw_rect(s, dw, dh, band, L, smooth);
        stats.pixels += (long long)d.w * d.h;
        out = unite(out, d);
        for (int y = band.y1; y <= band.y2; y++)
            std::memcpy(shown_fb + (size_t)y * GFX_W + band.x1, fb + (size_t)y * GFX_W + band.x1,
                        (size_t)(band.x2 - band.x1 + 1));
        band = GfxRect{0, 0, -1, -1};
    };
    for (int y = y1; y <= y2; y++) {
        int c1, c2;
        if (!sdl_changed_span(fb + (size_t)y * GFX_W, shown_fb + (size_t)y * GFX_W, x1, x2, &c1, &c2)) {
            flush();
            continue;
        }
        if (band.y2 < band.y1) {
            band = GfxRect{c1, y, c2, y};
        } else {
            band.x1 = std::min(band.x1, c1);
            band.x2 = std::max(band.x2, c2);
            band.y2 = y;
        }
    }
    flush();
    return out;
}

bool smooth_fill_possible(const SDL_Surface* s)
{
    const SDL_PixelFormat* f = s->format;
    auto byte_mask = [](Uint32 m) { return m == 0xFFu || m == 0xFF00u || m == 0xFF0000u || m == 0xFF000000u; };
    return f->BytesPerPixel == 4 && byte_mask(f->Rmask) && byte_mask(f->Gmask) && byte_mask(f->Bmask);
}

void present(long long now)
{
    collect_dirty();
    if (!present_pending()) return;
    SDL_Surface* s = SDL_GetWindowSurface(window);
    if (!s || (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0)) {
        last_slot = slot_of(now);   // try again at the next refresh, not at once
        return;
    }
    if (shown_stale) measure_shown();
    // What shows of the surface: its top left corner, as large as the window.
    const int dw = shown_w > 0 && shown_w < s->w ? shown_w : s->w;
    const int dh = shown_h > 0 && shown_h < s->h ? shown_h : s->h;
    if (s != last_surface || dw != last_w || dh != last_h || s->format->format != last_format) {
        last_surface = s;
        last_w = dw;
        last_h = dh;
        last_format = s->format->format;
        need_full = true;
        std::memset(last_rgb, 0xFF, sizeof last_rgb);   // map the colours afresh
    }
    uint32_t rgb[16];
    gfx_palette(rgb);
    if (std::memcmp(rgb, last_rgb, sizeof rgb) != 0) {
        for (int i = 0; i < 16; i++)
            lut[i] = SDL_MapRGB(s->format, (rgb[i] >> 16) & 0xFF, (rgb[i] >> 8) & 0xFF, rgb[i] & 0xFF);
        std::memcpy(last_rgb, rgb, sizeof rgb);
        need_full = true;
    }

    SdlLayout L = sdl_layout(dw, dh);
    bool smooth = false;
    int ox = L.ox, oy = L.oy, pw = GFX_W * L.scale, ph = GFX_H * L.scale;
    if (pc_options.fill) {
        const SdlFill f = sdl_fill_layout(dw, dh);
        if (f.integer) {
            L = SdlLayout{f.k, f.ox, f.oy};
        } else if (smooth_fill_possible(s)) {
            smooth = true;
            const SdlFill& had = fill_tables.f;
            if (had.w != f.w || had.h != f.h || had.ox != f.ox || had.oy != f.oy || had.k != f.k ||
                had.integer != f.integer)
                sdl_fill_tables(&fill_tables, f);
        }
        if (f.integer || smooth) {
            ox = f.ox;
            oy = f.oy;
            pw = f.w;
            ph = f.h;
        }
    }
    if (need_full) {
        fill_black(s, dw, dh, ox, oy, pw, ph);
        SDL_Rect r = draw_rect(s, dw, dh, GfxRect{0, 0, GFX_W - 1, GFX_H - 1}, L, smooth);
        std::memcpy(shown_fb, gfx_pixels(), sizeof shown_fb);
        stats.pixels += (long long)r.w * r.h;
        if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
        SDL_UpdateWindowSurface(window);
        stats.full_redraws++;
    } else {
        SDL_Rect rects[MAX_PENDING];
        int n = 0;
        for (int i = 0; i < n_pending; i++) {
            SDL_Rect r = draw_changes(s, dw, dh, pending[i], L, smooth);
            if (r.w > 0 && r.h > 0) rects[n++] = r;
        }
        if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
        if (n > 0) SDL_UpdateWindowSurfaceRects(window, rects, n);
    }
    stats.presents++;
    need_full = false;
    n_pending = 0;
    last_slot = slot_of(now);
    if (trace_startup && window_reported && !first_present_reported) {
        first_present_reported = true;
        std::fprintf(stderr, "zumpek: first present at %.1f ms\n", (double)be_now_us() / 1000.0);
    }
    if (!first_frame_shown) {
        first_frame_shown = true;
        after_first_frame();
    }
}

// Presents when something changed and this display refresh has not had its
// present yet.
void present_if_due(long long now)
{
    collect_dirty();
    if (present_pending() && slot_of(now) != last_slot) present(now);
}

void toggle_fullscreen()
{
    if (!window) return;
    if (!fullscreen) {
        SDL_GetWindowSize(window, &saved_w, &saved_h);
        SDL_GetWindowPosition(window, &saved_x, &saved_y);
        if (SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) fullscreen = true;
    } else {
        SDL_SetWindowFullscreen(window, 0);
        SDL_SetWindowSize(window, saved_w, saved_h);
        SDL_SetWindowPosition(window, saved_x, saved_y);
        fullscreen = false;
    }
    size_may_have_changed();
}

void read_refresh_rate()
{
    SDL_DisplayMode mode;
    int index = window ? SDL_GetWindowDisplayIndex(window) : 0;
    int hz = 60;
    if (SDL_GetCurrentDisplayMode(index < 0 ? 0 : index, &mode) == 0 && mode.refresh_rate >= 24)
        hz = mode.refresh_rate;
    refresh_us = 1000000 / hz;
}

// Neither an X nor a Wayland display is named, and no video driver that
// needs none was asked for by name: there is nowhere to show the game.
bool no_display_to_try()
{
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    if ((x && *x) || (w && *w)) return false;
    if (const char* asked = std::getenv("SDL_VIDEODRIVER")) {
        for (int i = 0; i < SDL_GetNumVideoDrivers(); i++) {
            const char* d = SDL_GetVideoDriver(i);
            if (d && std::strcmp(d, "x11") != 0 && std::strcmp(d, "wayland") != 0 && std::strstr(asked, d))
                return false;   // dummy, offscreen, kmsdrm ...
        }
    }
    return true;
}

// Where no display can be reached SDL falls back on drivers that show
// nothing (offscreen, dummy); a game nobody can see must not run on. They
// are fine when asked for by name (tests, measurements). Returns why the
// driver in use will not do, or null.
const char* unseen_video_driver()
{
    const char* drv = SDL_GetCurrentVideoDriver();
    if (!drv || (std::strcmp(drv, "offscreen") != 0 && std::strcmp(drv, "dummy") != 0)) return nullptr;
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (asked && std::strstr(asked, drv)) return nullptr;
    static char why[256];
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    if ((x && *x) || (w && *w))
        std::snprintf(why, sizeof why, "cannot reach the display %s", x && *x ? x : w);
    else
        std::snprintf(why, sizeof why, "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    return why;
}

// ---- Keys ----

void key_down(int id, int ascii, int scan)
{
    kb_key_down(id, ascii, scan, be_now_us());
}

// A printable key whose text did not come: use its fallback character,
// unless this system sends text (then it was a dead key or the like, and
// its text comes with a later key).
void resolve_pending_key()
{
    if (pending_key.active && pending_key.deliver && !text_seen && pending_key.fallback)
        key_down(pending_key.id, pending_key.fallback, pending_key.scan);
    pending_key.active = false;
}

// Next code point of UTF-8 text; advances *p.
unsigned next_code_point(const unsigned char** p)
{
    const unsigned char* s = *p;
    unsigned c = *s++;
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (more) c &= 0x3F >> more;
    for (; more > 0 && (*s & 0xC0) == 0x80; more--) c = (c << 6) | (*s++ & 0x3F);
    *p = s;
    return c;
}

void text_input(const char* text)
{
    text_seen = true;
    const unsigned char* p = (const unsigned char*)text;
    while (*p) {
        unsigned c = next_code_point(&p);
        bool printable = c >= 32 && c < 127;
        if (pending_key.active) {
            if (pending_key.deliver && printable) key_down(pending_key.id, (int)c, pending_key.scan);
            pending_key.active = false;
        } else if (printable) {
            kb_push((int)c, 0);   // text without a key of its own (composed characters)
        }
    }
}

void key_event(const SDL_KeyboardEvent& k)
{
    const SDL_Scancode sc = k.keysym.scancode;
    const int id = (int)sc;
    if (k.type == SDL_KEYUP) {
        if (sc < SDL_NUM_SCANCODES && swallowed[sc]) {
            swallowed[sc] = false;
            return;
        }
        kb_key_up(id);
        return;
    }
    resolve_pending_key();
    // Held keys repeat in emulated time; the desktop's repeats are not ours.
    if (k.repeat) {
        pending_key = PendingKey{true, false, id, 0, 0};
        return;
    }
    if (int hot = sdl_is_platform_hotkey(k.keysym.sym, sc, k.keysym.mod)) {
        if (sc < SDL_NUM_SCANCODES) swallowed[sc] = true;
        pending_key = PendingKey{true, false, id, 0, 0};
        if (hot == HOTKEY_FULLSCREEN) toggle_fullscreen();
        else if (hot == HOTKEY_SCREENSHOT) sdl_save_screenshot("screenshots");
        return;
    }
    SdlKey m = sdl_map_key(k.keysym.sym, sc, k.keysym.mod);
    if (m.kind == SK_TEXT) {
        pending_key = PendingKey{true, true, id, m.scan, m.ascii};
        return;
    }
    if (m.kind == SK_KEY) key_down(id, m.ascii, m.scan);
    pending_key = PendingKey{true, false, id, 0, 0};
}

// Focus lost: a key pressed just before still counts once, but nothing
// held goes on repeating.
void release_keys()
{
    resolve_pending_key();
    kb_release_all();
    sdl_pads_release();
    std::memset(swallowed, 0, sizeof swallowed);
}

void unpause_all();

void quit_requested()
{
    if (quitting) return;   // the window close and the quit event come together
    quitting = true;
    unpause_all();          // the way out must not wait for the window to come back
    pc_quit_requested();
}

long long window_clock_us();
// Out of sight (and, unless the player chose otherwise, out of focus) the
// game's time stands still: its clock stops, the speaker falls silent, and
// nothing the game waits for comes until the window is back. The game
// itself knows nothing of it.
void set_paused(int reason, bool on)
{
    const int before = pause_reasons;
    pause_reasons = on ? (pause_reasons | reason) : (pause_reasons & ~reason);
    if (!before && pause_reasons) {
        freeze_clock(true);
        release_keys();
        sdl_audio_set_paused(1);
    } else if (before && !pause_reasons) {
        freeze_clock(false);
        sdl_audio_set_paused(0);
        need_full = true;
    }
}

void unpause_all()
{
    if (!pause_reasons) return;
    pause_reasons = 0;
    freeze_clock(false);
    sdl_audio_set_paused(0);
    need_full = true;
}

void handle_event(const SDL_Event& e)
{
    if (sdl_replay_event(e, window_clock_us())) return;   // a replay plays: the keys are its controls
    switch (e.type) {
    case SDL_QUIT:
        quit_requested();
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        key_event(e.key);
        break;
    case SDL_TEXTINPUT:
        text_input(e.text.text);
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            quit_requested();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            ever_focused = true;
            set_paused(SDL_PAUSE_FOCUS, false);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            release_keys();
            if (ever_focused && focus_managed && pc_options.pause_on_focus_loss) set_paused(SDL_PAUSE_FOCUS, true);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            set_paused(SDL_PAUSE_MINIMISED, true);
            break;
        case SDL_WINDOWEVENT_HIDDEN:
            set_paused(SDL_PAUSE_HIDDEN, true);
            break;
        case SDL_WINDOWEVENT_SHOWN:
            set_paused(SDL_PAUSE_HIDDEN, false);
            size_may_have_changed();
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            set_paused(SDL_PAUSE_MINIMISED, false);
            size_may_have_changed();
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_EXPOSED:
            // A window that grows to the size SDL already took it for
            // (a full screen granted late) sends only an expose.
            size_may_have_changed();
            break;
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            read_refresh_rate();
            need_full = true;
            break;
        default:
            break;
        }
        break;
    default:
        sdl_pad_event(e);
        break;
    }
}

// When SDL last asked the window system for events. Asking costs a few
// system calls; within a wait, right after an event wait has done so (it
// asks on its way out), the queue is taken as it is.
long long last_pump_us = -1000000;
bool x_readable = false;   // the last sleep ended with the server's data waiting
enum { PUMP_ALWAYS = 0, PUMP_IF_STALE = 1 };
// Sources other than the X connection (pads plugged in, a quit by signal)
// are looked at this often while waits sleep on the connection alone.
enum { PUMP_STALE_US = 100000 };
// When the last sleep on the X connection ended: the connection had nothing
// for us then. A poll for keys within X_FRESH_US of it does not ask again.
long long x_looked_us = -1000000;
enum { X_FRESH_US = 2000 };

// Handles `first` (if any) and every event already waiting.
void drain_events(const SDL_Event* first, int pump = PUMP_ALWAYS)
{
    if (!video_up) return;
    if (first) handle_event(*first);
    SDL_Event e;
    const long long now = be_now_us();
    const long long stale = x_fd >= 0 ? PUMP_STALE_US : 1000;
    const bool x_queued = x_display && QLength(x_display) > 0;   // read in by a reply, not yet pumped
    if (pump == PUMP_IF_STALE && !x_readable && !x_queued && now - last_pump_us < stale && now >= last_pump_us) {
        while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) handle_event(e);
    } else {
        while (SDL_PollEvent(&e)) handle_event(e);
        last_pump_us = now;
        x_readable = false;
    }
    resolve_pending_key();
}

// Sleeps for `left` us of real time or until the X server has something
// for us, in one wake-up.
void sleep_on_x(long long left)
{
    if (QLength(x_display) > 0) {   // events already read in, waiting in Xlib
        x_readable = true;
        return;
    }
    pollfd p[2] = {{x_fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
    timespec ts = {(time_t)(left / 1000000), (long)(left % 1000000) * 1000};
    sleeping_on_x.store(true, std::memory_order_release);
    // An event added just before we said we sleep is in the queue already.
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
        sleeping_on_x.store(false);
        x_readable = true;
        return;
    }
    const int n = ppoll(p, wake_fd >= 0 ? 2 : 1, &ts, nullptr);
    sleeping_on_x.store(false, std::memory_order_release);
    if (n != 0) x_readable = true;   // data, a pushed event, or a signal (a quit) to look at
    else x_looked_us = be_now_us();
    if (wake_fd >= 0 && (p[1].revents & POLLIN)) {
        uint64_t count;
        if (read(wake_fd, &count, sizeof count) < 0) {
        }
    }
}

// Sleeps until `wake` (emulated time; real time while the clock stands
// still) or until an event arrives.
void sleep_until(long long wake)
{
    long long left = sdl_replay_sleep_us(wake - be_now_us());
    if (pause_reasons) left = wake;   // `wake` is then a length of real time
    if (left <= 0) return;
    stats.sleeps++;
    if (clock_sleep) {
        // A test's clock: its time moves on; the events that came meanwhile
        // are looked at after, as after any wake-up.
        clock_sleep(left);
        x_readable = true;
        return;
    }
    if (video_up && x_fd >= 0 && SDL_NumJoysticks() == 0) {
        sleep_on_x(left);
        return;
    }
    if (video_up && left >= 1500) {
        if (SDL_NumJoysticks() > 0) {
            // With a joystick present SDL's event wait polls every
            // millisecond; our own sleep polls four times less often, still
            // well within a frame.
            long long step = left - 500 < 4000 ? left - 500 : 4000;
            std::this_thread::sleep_for(std::chrono::microseconds(step));
            drain_events(nullptr, PUMP_IF_STALE);
            return;
        }
        // The event wait has millisecond steps: leave the last part of the
        // wait to the precise sleep below.
        SDL_Event e;
        int got = SDL_WaitEventTimeout(&e, (int)((left - 500) / 1000));
        last_pump_us = be_now_us();
        if (got) drain_events(&e, PUMP_IF_STALE);
        return;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(left));
}

void reset_state()
{
    window = nullptr;
    fullscreen = false;
    last_surface = nullptr;
    last_w = last_h = 0;
    last_format = 0;
    shown_w = shown_h = 0;
    shown_stale = true;
    need_full = true;
    n_pending = 0;
    last_slot = -1;
    pending_key = PendingKey{false, false, 0, 0, 0};
    text_seen = false;
    std::memset(swallowed, 0, sizeof swallowed);
    quitting = false;
    unpause_all();
    ever_focused = false;
    focus_managed = true;
    sdl_audio_set_muted(0);
    x_display = nullptr;
    x_fd = -1;
    x_window = 0;
    x_looked_us = -1000000;
    first_frame_shown = false;
}

}  // namespace

// ---- Backend interface ----

namespace {
// The window's own clock: real time less the time it stood still.
long long window_clock_us()
{
    for (;;) {
        const unsigned a = clock_seq.load(std::memory_order_acquire);
        const long long f = frozen_at.load(std::memory_order_relaxed);
        const long long off = stood_still.load(std::memory_order_relaxed);
        const long long r = f >= 0 ? f : real_us();
        std::atomic_thread_fence(std::memory_order_acquire);
        if (!(a & 1) && clock_seq.load(std::memory_order_relaxed) == a) return r - off;
    }
}
}  // namespace

long long be_now_us()
{
    return sdl_replay_clock(window_clock_us());
}

void sdl_set_clock(SdlClock c)
{
    // The game's clock goes on from where it is: a time that went back
    // would confuse every wait and key repeat in progress.
    const long long before = window_clock_us();
    clock_sleep = c.now_us ? c.sleep_us : nullptr;
    clock_now.store(c.now_us, std::memory_order_release);
    const long long r = real_us();
    clock_seq.fetch_add(1, std::memory_order_acq_rel);
    if (frozen_at.load(std::memory_order_relaxed) >= 0) frozen_at.store(r, std::memory_order_relaxed);
    stood_still.store(r - before, std::memory_order_relaxed);
    clock_seq.fetch_add(1, std::memory_order_release);
}

long long sdl_real_us()
{
    return real_us();
}

namespace {
// A wait for a key alone, or while time stands still, is looked at again
// after this long at the latest, whatever happens (a quit by signal that
// reached another thread, say).
const long long LONG_SLEEP_US = 2000000;

void wait_until(long long t_us, int wake_on_key)
{
    for (;;) {
        stats.wait_passes++;
        drain_events(nullptr, PUMP_IF_STALE);
        long long now = be_now_us();
        kb_update(now);
        // A wait of a refresh or more follows a finished picture: show it
        // now. In a shorter one (the retrace, a short note) at most once a
        // display refresh: what is drawn meanwhile shows at its end.
        const bool long_wait = t_us - now >= refresh_us;
        if (long_wait) {
            collect_dirty();
            present(now);
        } else {
            present_if_due(now);
        }
        if (wake_on_key && kb_count() > 0) return;
        if (now >= t_us && !pause_reasons) return;
        const long long rest = sdl_audio_rest_in_us();
        if (rest == 0 && (long_wait || wake_on_key || pause_reasons)) {
            sdl_audio_tend();   // closing the device may take a buffer's time
            continue;
        }
        if (pause_reasons) {
            sleep_until(rest > 0 && rest < LONG_SLEEP_US ? rest : LONG_SLEEP_US);
            continue;
        }
        long long wake = t_us;
        long long r = kb_next_repeat_us();
        if (r >= 0 && r < wake) wake = r;
        if (rest > 0 && now + rest < wake) wake = now + rest;
        if (wake - now > LONG_SLEEP_US) wake = now + LONG_SLEEP_US;
        if (wake < now + 200) wake = now + 200;   // never spin on a time already past
        if (wake > t_us) wake = t_us;
        sleep_until(wake);
    }
}
}  // namespace

void be_wait_until(long long t_us, int wake_on_key)
{
    if (!trace_frames) {
        wait_until(t_us, wake_on_key);
        return;
    }
    const int32_t tick = pc_ticks_at(t_us);
    const bool tick_wait = !wake_on_key && t_us > 0 && pc_tick_start_us(tick) == t_us;
    wait_until(t_us, wake_on_key);
    const long long now = be_now_us();
    if (tick_wait) {
        ft.frames++;
        // Two or three ticks apart: the frame loop ran on but missed a tick.
        // Further apart the game was elsewhere (a delay, a box, a key wait).
        const int32_t gap = ft.last_tick >= 0 ? tick - ft.last_tick : 1;
        if (gap >= 2 && gap <= 3) ft.missed += gap - 1;
        else if (gap > 3) ft.away += gap - 1;
        ft.last_tick = tick;
        const long long late = now - t_us;
        if (late > 2000) ft.late++;
        if (late > ft.worst_us) ft.worst_us = late;
    }
    if (report_asked) {
        report_asked = 0;
        report_frames(now);
    }
}

void be_pump()
{
    // The game asks here at every frame whether a key came, most often
    // just after a sleep on the X connection that would have woken for
    // one: then the queue is taken as it is (unless Xlib has read events
    // in since), and whatever comes later wakes the next wait. Controllers
    // are read only when SDL is asked for events: with one plugged in, it
    // is asked every time.
    long long now = be_now_us();
    const bool fresh =
        x_fd >= 0 && now >= x_looked_us && now - x_looked_us < X_FRESH_US && SDL_NumJoysticks() == 0;
    drain_events(nullptr, fresh ? PUMP_IF_STALE : PUMP_ALWAYS);
    now = be_now_us();
    kb_update(now);
    present_if_due(now);
}

void be_idle_for_key()
{
    // A key wakes the wait at once, whenever it comes. A game that waits
    // for nothing else sleeps until an event arrives. Otherwise the wait
    // runs to the next BIOS tick: a loop that also watches the clock sees it
    // move exactly on time.
    if (pc_idle_is_key_only()) {
        be_wait_until(be_now_us() + 24LL * 3600 * 1000000, 1);   // a day: "until a key"
        return;
    }
    const long long now = be_now_us();
    be_wait_until(pc_tick_start_us(pc_ticks_at(now) + 1), 1);
}

namespace {
void show_error(const char* line)
{
    sdl_show_error(line);
}

void after_first_frame()
{
    // Sound and pads after the first picture: it is not kept waiting for a
    // sound server or the input devices.
    if (pc_options.sound) sdl_audio_open();
    sdl_pads_init();
}

// Whether a window manager runs on the X display (it names itself on the
// root window). Xlib is the one SDL has loaded.
bool x_window_manager_runs(Display* d)
{
    void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!lib) return true;
    typedef Atom (*InternAtom)(Display*, const char*, Bool);
    typedef int (*GetProperty)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                               unsigned long*, unsigned char**);
    typedef int (*Free)(void*);
    InternAtom intern = (InternAtom)dlsym(lib, "XInternAtom");
    GetProperty get = (GetProperty)dlsym(lib, "XGetWindowProperty");
    Free xfree = (Free)dlsym(lib, "XFree");
    bool runs = true;
    if (intern && get && xfree) {
        runs = false;
        Atom check = intern(d, "_NET_SUPPORTING_WM_CHECK", True);
        if (check != None) {
            Atom type = None;
            int format = 0;
            unsigned long n = 0, after = 0;
            unsigned char* data = nullptr;
            if (get(d, DefaultRootWindow(d), check, 0, 1, False, AnyPropertyType, &type, &format, &n, &after,
                    &data) == Success && n > 0)
                runs = true;
            if (data) xfree(data);
        }
    }
    dlclose(lib);
    return runs;
}

void find_x_connection()
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display) {
        x_display = info.info.x11.display;
        x_fd = ConnectionNumber(x_display);
        x_window = info.info.x11.window;
        if (!x_get_geometry) {
            if (void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD)) {
                x_get_geometry = (XGetGeometryFn)dlsym(lib, "XGetGeometry");
                dlclose(lib);   // still loaded: SDL holds it
            }
        }
        focus_managed = x_window_manager_runs(x_display);
        if (wake_fd < 0) {
            wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
            if (wake_fd >= 0) SDL_AddEventWatch(ring_on_event, nullptr);
        }
    }
}
}  // namespace

namespace {
// Where and how the window opens: at the size of the scale, centred, in
// full screen if asked; or as the player left it last time, for what the
// command line and the config do not choose.
struct WindowPlace { int x, y, w, h; bool fullscreen; };
WindowPlace remembered_place(int w, int h, const SDL_Rect& usable)
{
    WindowPlace p = {(int)SDL_WINDOWPOS_CENTERED, (int)SDL_WINDOWPOS_CENTERED, w, h, pc_options.fullscreen != 0};
    const std::string path = sdl_window_state_path();
    SdlWindowState st;
    if (path.empty() || !sdl_read_window_state(path.c_str(), &st)) return p;
    // A size the screen no longer holds is not taken.
    if (!(pc_options.window_given & PC_GIVEN_SCALE) && st.have_size && st.w <= usable.w && st.h <= usable.h) {
        p.w = st.w;
        p.h = st.h;
    }
    // Nor a place that is off every screen there is today.
    if (st.have_pos && sdl_window_on_a_screen(st.x, st.y, p.w, p.h)) {
        p.x = st.x;
        p.y = st.y;
    }
    if (!(pc_options.window_given & PC_GIVEN_MODE)) p.fullscreen = st.fullscreen;
    return p;
}

// The window as the player leaves it, for the next start: in full screen,
// the window it had before.
void remember_window()
{
    const std::string path = sdl_window_state_path();
    if (path.empty() || !window) return;
    SdlWindowState st{};
    st.fullscreen = fullscreen;
    if (fullscreen) {
        st.w = saved_w;
        st.h = saved_h;
        st.x = saved_x;
        st.y = saved_y;
        st.have_pos = !SDL_WINDOWPOS_ISCENTERED(saved_x) && !SDL_WINDOWPOS_ISCENTERED(saved_y);
    } else {
        SDL_GetWindowSize(window, &st.w, &st.h);
        SDL_GetWindowPosition(window, &st.x, &st.y);
        st.have_pos = true;
    }
    st.have_size = st.w >= GFX_W && st.h >= GFX_H;
    sdl_write_window_state(path.c_str(), st);
}
}  // namespace

int be_open_display()
{
    sdl_replay_start();
    start_clock();
    if (window) return 0;
    trace_startup = env_on("ZUMPEK_TRACE_STARTUP");
    trace_frames = env_on("ZUMPEK_TRACE_FRAMES");
    if (trace_frames) {
        struct sigaction sa;
        std::memset(&sa, 0, sizeof sa);
        sa.sa_handler = ask_report;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(SIGUSR1, &sa, nullptr);
    }
    // Our own scaling into the window's surface; no OpenGL behind it (on a
    // machine without a GPU that is a software rasteriser and costs a core).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    sdl_name_the_app();
    if (!video_up) {
        if (no_display_to_try()) {
            // Said before SDL starts: its drivers would add lines of their
            // own (a missing XDG_RUNTIME_DIR, say) and say less.
            std::fprintf(stderr, "no display: set DISPLAY or WAYLAND_DISPLAY\n");
            return -1;
        }
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "zumpek: cannot open a window: %s\n", SDL_GetError());
            return -1;
        }
        if (const char* why = unseen_video_driver()) {
            std::fprintf(stderr, "zumpek: cannot open a window: %s\n", why);
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return -1;
        }
        video_up = true;
    }
    reset_state();
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{0, 0, GFX_W, GFX_H};
    // A scale asked for that the screen cannot hold gives way to the
    // largest that it can.
    const int fit = sdl_initial_scale(usable.w, usable.h);
    int s = pc_options.scale > 0 ? pc_options.scale : fit;
    if (s > fit) {
        std::fprintf(stderr, "zumpek: scale %d does not fit the screen (%dx%d): the window opens at scale %d\n", s,
                     usable.w, usable.h, fit);
        s = fit;
    }
    WindowPlace place = remembered_place(GFX_W * s, GFX_H * s, usable);
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (place.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window = SDL_CreateWindow("Zum - Pek", place.x, place.y, place.w, place.h, flags);
    if (!window || !SDL_GetWindowSurface(window)) {
        std::fprintf(stderr, "zumpek: cannot open a window: %s\n", SDL_GetError());
        if (window) SDL_DestroyWindow(window);
        window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        video_up = false;
        return -1;
    }
    if (place.fullscreen) {
        // Leaving full screen (Alt+Enter) gives the window it would have had.
        fullscreen = true;
        saved_w = place.w;
        saved_h = place.h;
        saved_x = place.x;
        saved_y = place.y;
    }
    SDL_SetWindowMinimumSize(window, GFX_W, GFX_H);
    sdl_set_icon(window);
    SDL_StartTextInput();
    read_refresh_rate();
    find_x_connection();
    // No picture of our own yet: the first one shown is the game's.
    // From now on a fatal error is also shown in a box (after the window
    // has gone: the game closes it before it prints the error).
    pc_set_error_display(show_error);
    if (trace_startup && !window_reported) {
        window_reported = true;
        timeval tv;
        gettimeofday(&tv, nullptr);
        std::fprintf(stderr, "zumpek: window at %.1f ms (realtime %ld.%06ld)\n", (double)be_now_us() / 1000.0,
                     (long)tv.tv_sec, (long)tv.tv_usec);
    }
    return 0;
}

void be_close_display()
{
    sdl_pads_quit();
    if (window) {
        remember_window();
        release_keys();
        SDL_DestroyWindow(window);
    }
    reset_state();
    if (video_up) {
        if (wake_fd >= 0) {
            SDL_DelEventWatch(ring_on_event, nullptr);
            close(wake_fd);
            wake_fd = -1;
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        video_up = false;
    }
}

void be_present_now()
{
    long long now = be_now_us();
    drain_events(nullptr);
    present_if_due(now);
}

void be_speaker(long long t_us, unsigned hz)
{
    if (!pc_options.sound) return;   // started muted: no sound device at all
    sdl_audio_open();
    sdl_audio_push(t_us, hz);
}

void be_shutdown()
{
    pc_set_error_display(nullptr);
    if (trace_frames) report_frames(be_now_us());
    be_close_display();
    sdl_audio_close();
    SDL_Quit();
}

// ---- For tests and measurements ----

SDL_Window* sdl_window()
{
    return window;
}

SdlStats sdl_stats()
{
    return stats;
}

int sdl_pause_reasons()
{
    return pause_reasons;
}

int sdl_focus_managed()
{
    return focus_managed ? 1 : 0;
}
