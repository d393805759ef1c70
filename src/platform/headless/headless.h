// The headless backend's own controls, for the runner, tests, tools and
// benchmarks. Virtual time: it moves only when the program waits.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Back to the state of a fresh program: virtual time 0, BIOS tick 0, empty key
// script and key buffer, empty sound log that keeps nothing and goes nowhere,
// graphics reset (not in graphics mode), rand seed 1, no max-ticks limit.
void hl_reset();

// Key script: the keystroke becomes available when the BIOS tick count
// reaches `tick`. Extended keys have ascii 0 and their scan code.
void hl_script_add(int32_t tick, int ascii, int scan);
// A key by name: Up Down Left Right Enter Esc Space Backspace Tab Home End
// PgUp PgDn Ins Del F1..F12, a single printable character, or 0xNN (a raw
// byte). Returns 0 for an unknown name.
int hl_script_add_name(int32_t tick, const char* name);
// Loads a script file: lines "TICK KEY [KEY...]", '#' starts a comment.
// Returns 0 and sets `error` on a bad line.
int hl_script_load(const char* path, std::string* error);
// The same for script text already in memory; `source` names it in errors
// ("source:LINE: why"). Nothing is added when any line is bad.
int hl_script_parse(const std::string& text, const char* source, std::string* error);
// Keystrokes of the script not yet delivered.
int hl_script_remaining();

// When the program waits for a key after the script is used up, the run
// ends through pc_exit(3) with a line on standard error. Past max_ticks
// (0 = no limit) it ends through pc_exit(4).
void hl_set_max_ticks(int32_t ticks);

// Callbacks at BIOS ticks (screenshots, dumps): called once, when the
// program first waits at or past `tick`.
void hl_at_tick(int32_t tick, void (*fn)(void* arg), void* arg);

// Every speaker change: virtual time in microseconds and frequency (0 = off).
// A run of any length keeps none of them unless asked: a test keeps them in
// memory (hl_sound_log_keep), the runner's --sound-log streams them to a
// file (hl_sound_log_stream). Both end with hl_reset.
struct HlTone { long long t_us; unsigned hz; };
void hl_sound_log_keep(int on);
// Each change as a line of text (hl_sound_log_line) to `f`, or nowhere for
// null. The caller owns the file.
void hl_sound_log_stream(std::FILE* f);
const std::vector<HlTone>& hl_sound_log();
void hl_sound_log_clear();
// One change as the sound log's text: "MS HZ\n", the virtual time in
// milliseconds with three decimals (the changes of a chirp are 0.06 ms apart).
std::string hl_sound_log_line(const HlTone& t);

// The screen as shown (palette and background colour applied) as a PNG.
int hl_write_png(const char* path);   // 1 on success

// State dumps. The backend knows nothing of the program it runs: the
// program hands in the function that writes its state as JSON, given the
// BIOS tick of the dump (the runner takes it beside the entry).
typedef std::string (*HlDumpFn)(int32_t tick);
void hl_set_dump(HlDumpFn dump);
// The handed-in dump at the current tick; without one, an object holding
// only the tick.
std::string hl_dump_json();
