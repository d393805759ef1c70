// The seam between the platform core and a backend (SDL window or headless).
// Exactly one backend is linked into each executable. The game never calls
// these; the platform core does.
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
