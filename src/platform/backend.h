// The seam between the platform core and a backend (SDL window or headless).
// Exactly one backend is linked into each executable. The game never calls
// these; the platform core does, through `pc_backend` (at the end).
#pragma once
#include <cstdint>

// Emulated time in microseconds since the program started. Real monotonic
// time in the SDL backend; virtual time in the headless one, which only moves
// when the program waits.
long long be_now_us();

// Waits until be_now_us() >= t (handling window events, presenting the screen
// and feeding keys meanwhile). Returns early, with the time not yet reached,
// only when `wake_on_key` is set and a keystroke arrived.
void be_wait_until(long long t_us, int wake_on_key);

// Handles pending window events / scripted keys without waiting.
void be_pump();

// The program is polling for a key (a kbhit loop or getch with an empty
// buffer). Waits a short while or until a key arrives. The headless backend
// ends the run (status 3) here when its key script is used up.
void be_idle_for_key();

// Opens the 640x480 display; 0 on success, negative on failure (a reason may
// be written to standard error).
int be_open_display();
void be_close_display();

// Present what was drawn now, if anything changed (used before long waits).
void be_present_now();

// Speaker: the tone changes to `hz` (0 = silent) at emulated time t_us.
void be_speaker(long long t_us, unsigned hz);

// Called by pc_exit before the process ends: close window and audio.
void be_shutdown();

// ---- The backend as the core reaches it ----
// The core calls the backend only through `pc_backend`: the linked backend's
// functions above, or a layer put over them that forwards to them. The
// replay is that layer (replay.h): recording, it notes what the backend
// delivered; playing back, it feeds the game what the recording got.
//
// Not all of the game's input passes through a backend call: the game asks
// the core for keys (kbhit, getch), reads the BIOS clock and opens files, and
// the core answers those itself. The table therefore also has the passages
// where the core tells a layer of these; without a layer they do nothing.
struct PcBackend {
    long long (*now_us)();
    void (*wait_until)(long long t_us, int wake_on_key);
    void (*pump)();
    void (*idle_for_key)();
    int (*open_display)();
    void (*close_display)();
    void (*speaker)(long long t_us, unsigned hz);
    void (*shutdown)();

    // A key query (kbhit: 1, getch: 0) begins / ends.
    void (*query_begin)(int is_kbhit);
    void (*query_end)();
    // A keystroke entered the key buffer.
    void (*key_taken)(int ascii, int scan);
    // The game read the BIOS clock.
    void (*clock_read)();
    // dos_open: the handle the game gets for `name`, which the core opened
    // as `fd` (< 0: not found). Without a layer, `fd`.
    int (*file_opened)(const char* name, int fd);
    // 1 while the game's writes must go nowhere: dos_creat and its kind then
    // hand out scratch_file() (a handle nobody can name, or -1), and
    // renames, deletes and attribute changes succeed doing nothing.
    int (*writes_held)();
    int (*scratch_file)();
    // The window was closed / pc_exit began (before anything is closed).
    void (*quit_requested)();
    void (*program_exit)(int status);
    // pc_core_reset: the layer forgets its run and takes itself away.
    void (*reset)();
    // 1 while the keys come from the layer: the backend must not end the
    // run for want of keys of its own (the headless key script).
    int (*feeds_keys)();
};
// The linked backend alone, and what the core calls (never null).
extern const PcBackend pc_backend_linked;
extern const PcBackend* pc_backend;
