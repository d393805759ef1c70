// Internals shared by the pieces of the platform core (keyboard, console,
// timing, files, exit) and the backends. The game never includes this.
#pragma once
#include <cstddef>
#include <cstdint>

// ---- Turning polls into waits ----
// The game waits by polling. Each poll kind counts how often in a row it gave
// the same answer; on the second repeat the core waits until the answer can
// change. Anything that can change an answer (a key arriving or being read,
// a speaker call, a delay, a wait made for another poll) starts the counts
// afresh.
enum PcPollKind { PC_POLL_CLOCK, PC_POLL_RETRACE, PC_POLL_KBHIT, PC_POLL_KINDS };
// Records an answer; returns 1 when the caller should wait now.
int pc_poll_repeat(int kind, long long answer);
// Something happened that may change the answers: forget all repeats.
void pc_poll_activity();
// A wait was made on behalf of `kind`: the other kinds start afresh.
void pc_poll_waited(int kind);
// How often the game has read the BIOS clock or the retrace port so far.
long pc_clock_reads();
// While the keyboard idles for a key (inside be_idle_for_key): 1 when the
// game waits for nothing but a key (getch, or a kbhit loop that read neither
// the clock nor the retrace since its last idle), so the backend may sleep
// until an event arrives; 0 otherwise, and outside such an idle.
int pc_idle_is_key_only();

// ---- A fatal end seen by the player ----
// A backend that showed a window registers how it shows an error; pc_exit
// with a non-zero status passes it the last line the program printed
// through dos_printf (the fatal error lines), if any. nullptr unregisters.
void pc_set_error_display(void (*show)(const char* text));

// ---- Time arithmetic (exact, 64-bit or wider) ----
int32_t pc_ticks_at(long long t_us);          // BIOS ticks at a time
long long pc_tick_start_us(int32_t tick);     // first microsecond of a tick
enum { PC_RETRACE_US = 800 };                 // length of the vertical retrace
long long pc_refresh_start_us(long long n);   // start of the n-th refresh (59.94 Hz)
long long pc_refresh_index(long long t_us);   // refresh period holding t

// ---- Output ----
// printf-style formatting into a string (for cprintf and dos_printf).
#include <cstdarg>
#include <string>
int pc_vformat(std::string* out, const char* format, va_list ap);
// Writes bytes to standard output, and to the capture sink when one is set.
void pc_out_write(const char* bytes, size_t n);
// The console wrote colours to a terminal (so the exit must reset them).
int con_wrote_colours();
// Text written outside the console calls (dos_printf) ends on a new line or not.
void con_note_raw_output(const char* bytes, size_t n);

// ---- Resets for a fresh program (headless backend, tests) ----
void con_reset();      // console cursor tracking and colour state
// A new file beside `target`, named `target`, a dot and six random
// characters, created exclusively (O_CREAT | O_EXCL | O_CLOEXEC and `flags`,
// mode 0644): its handle with its name in `name`, or -1 with errno set.
int pc_create_unique(const std::string& target, int flags, std::string* name);

void pc_core_reset();  // all of the below, the rand seed and the quit handler
void pc_timing_reset();  // poll repeats and speaker time
void pc_files_reset();   // injected faults cleared, open handles forgotten
