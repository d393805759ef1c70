// Internals of the SDL backend: the key table, the window layout and scaler,
// the speaker synthesiser and a few counters, kept apart from the event loop
// so they can be tested on their own. Only src/platform/sdl and its tests
// include this.
#pragma once
#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/graphics.h"
#include "platform/keymap_hid.h"
#include "platform/synth.h"

// ---- Keyboard: SDL key event -> BIOS keystroke ----
enum SdlKeyKind {
    SK_NONE = 0,   // the key gives no keystroke (modifiers, unknown keys)
    SK_KEY = 1,    // deliver (ascii, scan) at once
    SK_TEXT = 2,   // a printable character: the window system's text for the
                   // key wins (keyboard layouts); `ascii` is the fallback
};
struct SdlKey { int kind; int ascii; int scan; };

// The keystroke a key press gives: `sym` the layout's key code, `sc` the
// physical key, `mod` the modifier state at the press.
SdlKey sdl_map_key(SDL_Keycode sym, SDL_Scancode sc, Uint16 mod);
// Keys the platform keeps for itself, never seen by the game (their press
// and release are both swallowed): Alt+Enter and Alt+keypad Enter toggle
// full screen, Ctrl+F5 saves a screenshot. 0 for every other key.
enum SdlHotkey { HOTKEY_NONE = 0, HOTKEY_FULLSCREEN = 1, HOTKEY_SCREENSHOT = 2 };
int sdl_is_platform_hotkey(SDL_Keycode sym, SDL_Scancode sc, Uint16 mod);
// The PC set-1 make code of a physical key, 0 when it has none.
int sdl_make_code(SDL_Scancode sc);

// ---- Window layout and scaling ----
// Largest integer scale of 640x480 for a window on a desktop whose usable
// area is w x h (room is left for the window's title bar); at least 1.
int sdl_initial_scale(int usable_w, int usable_h);
// Where the 640x480 picture goes in a drawable of w x h pixels: integer
// scale, centred, the rest black. ox/oy are negative when it does not fit.
struct SdlLayout { int scale, ox, oy; };
SdlLayout sdl_layout(int w, int h);
// Scales the framebuffer rectangle r (inclusive, screen coordinates) into
// `dst` (bytes_pp 1..4 per pixel, `pitch` bytes per row, dw x dh pixels)
// through the colour table `lut` (pixel values in the drawable's format),
// clipped to the drawable. Returns the drawable area written (w or h 0 when
// nothing was).
SDL_Rect sdl_scale_rect(const uint8_t* fb, const uint32_t lut[16], GfxRect r,
                        void* dst, int pitch, int bytes_pp, int dw, int dh, SdlLayout L);

// The first and last column in [x1, x2] where the rows `now` and `before`
// differ; false when they are the same there.
bool sdl_changed_span(const uint8_t* now, const uint8_t* before, int x1, int x2, int* c1, int* c2);

// Filling a drawable at the largest 4:3 size: the picture is w x h at
// (ox, oy), centred. When w is a whole multiple of 640 it is the integer
// scale above (`integer` set); otherwise each pixel is what a nearest-
// neighbour enlargement by `k` (the next whole multiple) and a smooth
// (bilinear) last step to w x h give: sharp pixels with one blended pixel
// at their edges.
struct SdlFill {
    int w, h, ox, oy, k;
    bool integer;
};
SdlFill sdl_fill_layout(int dw, int dh);
// Per drawable column (or row) of the picture: the two source pixels it
// takes and the weight of the second (0 .. 256).
struct SdlTap { int16_t a, b; uint16_t w; };
struct SdlFillTables {
    SdlFill f{0, 0, 0, 0, 0, false};
    SdlTap* cols = nullptr;   // f.w entries
    SdlTap* rows = nullptr;   // f.h entries
};
void sdl_fill_tables(SdlFillTables* t, const SdlFill& f);   // (re)builds; f.w == 0 frees
// Like sdl_scale_rect for 4-byte pixels with 8-bit channels, in the fill
// layout; writes the drawable area the source rectangle r reaches.
SDL_Rect sdl_fill_rect(const uint8_t* fb, const uint32_t lut[16], GfxRect r,
                       void* dst, int pitch, int dw, int dh, const SdlFillTables& t);

// ---- Speaker ----
// The queue and the synthesiser are the platform's (platform/synth.h).
inline double sdl_speaker_hz(unsigned hz) { return speaker_hz(hz); }
enum { SPEAKER_LATENCY_US = 40000 };  // tones sound this long after their time

// The audio device (opened lazily; the game runs silently without one).
void sdl_audio_open();
void sdl_audio_close();
int sdl_audio_rate();                      // 0 when no device is open
void sdl_audio_push(long long t_us, unsigned hz);

// What reaches the sound card fades to silence while `muted` is set; the
// tones go on being rendered in time meanwhile.
void sdl_audio_set_muted(int muted);
int sdl_audio_muted();
// The game's clock stands still (the window is out of sight): silence, and
// the audio stream stops where it is, to go on from there when `paused` is
// cleared.
void sdl_audio_set_paused(int paused);
// The device rests (is closed: its thread no longer wakes) once the speaker
// has been silent for `rest_us` (1 s; < 0 never), and is opened again by
// the next tone, with the same latency. The backend calls sdl_audio_tend()
// from its waits; sdl_audio_rest_in_us() says in how many microseconds of
// real time a rest is due (-1: none pending).
void sdl_audio_set_rest_after(long long rest_us);
void sdl_audio_tend();
long long sdl_audio_rest_in_us();
int sdl_audio_resting();             // 1 while the device rests
long sdl_audio_opens();              // device openings so far (measurements)
long long sdl_audio_opened_at_us();  // emulated time of the last opening

// ---- Screenshots ----
// Saves the screen as a 16-colour indexed PNG into `dir` (created when
// missing) as zumpek-YYYYMMDD-HHMMSS-mmm.png (local time; -2, -3 ... appended
// should the name be taken) and says on standard error where it went, or
// why it could not. Returns the path written, empty on failure.
std::string sdl_save_screenshot(const char* dir);

// ---- Gamepads ----
// Game controllers stand in for keys: the D-pad and the left stick are the
// arrows, A Enter, B Esc, X Space, Start W. Their presses and releases go
// into the key buffer as held keys do (with the keyboard's emulated repeat),
// under key ids of their own, clear of the keyboard's.
SdlKey sdl_pad_button_key(int button);        // an SDL_GameControllerButton
// One axis of the left stick: the direction held (-1, 0, +1) after a reading
// of `value`, given the one held before. A direction is taken beyond
// STICK_PRESS and let go only below STICK_RELEASE, so a stick
// resting near the threshold does not chatter.
enum { STICK_PRESS = 16000, STICK_RELEASE = 11000 };
int sdl_stick_direction(int held, int value);
void sdl_pads_init();                         // after the video; hot-plug from then on
void sdl_pads_quit();
int sdl_pad_count();                          // controllers open
// Handles a controller event (device added or removed, button, axis);
// returns 1 when `e` was one.
int sdl_pad_event(const SDL_Event& e);
void sdl_pads_release();                      // focus lost: nothing stays held

// ---- Desktop integration ----
extern const char* const SDL_WINDOW_CLASS;   // "org.zumpek.Zumpek", as the desktop file
void sdl_name_the_app();                     // before the video subsystem starts
SDL_Surface* sdl_make_icon(int size);        // the player's figure, RGBA; caller frees
void sdl_set_icon(SDL_Window* w);
void sdl_quiet_alsa();                       // before the audio subsystem starts
// Fatal errors once a window was shown: the printed line in a message box.
typedef int (*SdlMessageBoxFn)(Uint32 flags, const char* title, const char* text, SDL_Window* parent);
void sdl_set_message_box(SdlMessageBoxFn fn);   // tests; nullptr = SDL's own
std::string sdl_error_box_text(const char* line);
void sdl_show_error(const char* line);

// ---- The window remembered between starts (sdl_window_state.cpp) ----
// Size and position of the window (the one it had before full screen, when
// it closed in full screen), and whether it was in full screen.
struct SdlWindowState {
    bool have_size, have_pos, fullscreen;
    int w, h, x, y;
};
// $XDG_STATE_HOME/zumpek/window, by default ~/.local/state/zumpek/window;
// empty when neither variable gives an absolute folder.
std::string sdl_window_state_path();
// False (and *s cleared) when the file is missing, not a regular file, over
// 4 KB or not of this form.
bool sdl_read_window_state(const char* path, SdlWindowState* s);
// Replaces the file whole (a temporary file beside it, renamed), creating
// its folders; false when it could not.
bool sdl_write_window_state(const char* path, const SdlWindowState& s);
// Whether enough of a window at x, y of w x h is on one of the screens
// there are now to take hold of it.
bool sdl_window_on_a_screen(int x, int y, int w, int h);

// ---- Time standing still ----
// Why the game's clock stands still: any of these stops it.
enum { SDL_PAUSE_MINIMISED = 1, SDL_PAUSE_HIDDEN = 2, SDL_PAUSE_FOCUS = 4 };
int sdl_pause_reasons();
// 0 under an X server without a window manager: the focus follows the
// pointer there, and losing it pauses nothing.
int sdl_focus_managed();

// ---- The backend's clock ----
// Real time as the backend reads it (microseconds, never going back) and
// sleeps on it: key repeats, the time standing still, waits, presents and
// the sound device's rest all follow it. A test puts a clock of its own in
// its place: the waits then call `sleep_us` for the time they would sleep
// (after looking at the events that came, without waiting for any), so the
// test sets the time and nothing depends on the machine's speed. The game's
// clock goes on from where it was at the change. {nullptr, nullptr}: the
// machine's clock again.
struct SdlClock {
    long long (*now_us)();
    void (*sleep_us)(long long us);
};
void sdl_set_clock(SdlClock c);
long long sdl_real_us();   // the clock's time (without the time that stood still)

// ---- Window state seen by tests and measurements ----
SDL_Window* sdl_window();
struct SdlStats {
    long presents;         // updates of the window
    long full_redraws;     // of which whole-window redraws
    long long pixels;      // drawable pixels written by the scaler
    long sleeps;           // sleeps of the waits (each one wake-up)
    long wait_passes;      // looks at the events and the clock inside waits
};
SdlStats sdl_stats();

// ---- Replays (sdl_replay.cpp) ----
// Records this run or plays a replay back, as the options ask (once).
void sdl_replay_start();
// Emulated time from real time: the same, except while a replay plays
// (paused, or eight times as fast while Right is held).
long long sdl_replay_clock(long long real_us);
// Real time to sleep for `emul_us` of emulated time.
long long sdl_replay_sleep_us(long long emul_us);
// The playback's own keys; 1 when the event must not reach the game.
int sdl_replay_event(const SDL_Event& e, long long real_us);
