// Keyboard and text console of our PC.
//
// Keyboard: a BIOS-style bounded buffer of keystrokes. An ordinary key is its
// character code; an extended key (arrows, F-keys, Home ...) is read as 0 and
// then its set-1 scan code, and kbhit stays true between the two bytes.
// When the buffer is full, new keys are dropped.
//
// Console: after closegraph, text output goes to standard output, with ANSI
// sequences when it is a terminal and as plain UTF-8 lines otherwise. Code
// page 437 box characters are written as their Unicode equivalents.
#pragma once

int getch();   // waits for a keystroke, no echo
int kbhit();   // non-zero when a keystroke is waiting; never blocks for long
// The scan byte of the keystroke getch took last (for both of its bytes);
// it carries the player's key bindings (platform/keymap.h).
int kb_last_scan();

void textcolor(int color);
void clrscr();
void gotoxy(int x, int y);                // 1-based; out-of-range is ignored
int cprintf(const char* format, ...);     // no \n translation, CP437 -> UTF-8

// ---- For the backends and tests ----
enum { KB_CAPACITY = 15 };                // keystrokes the buffer holds
// Puts one keystroke (ascii, scan) into the buffer; extended keys have ascii 0.
// Returns 0 when the buffer was full and the key was dropped.
int kb_push(int ascii, int scan);
void kb_clear();
int kb_count();                            // keystrokes waiting

// Typematic repeat in emulated time (500 ms, then about 10.9 per second).
// A backend reports presses and releases of physical keys by an id of its own;
// kb_key_down pushes the keystroke at once and repeats it while held, both
// bound as the player chose (keymap_translate).
void kb_key_down(int key_id, int ascii, int scan, long long now_us);
void kb_key_up(int key_id);
void kb_release_all();                     // e.g. the window lost focus
void kb_update(long long now_us);          // pushes repeats that are due
long long kb_next_repeat_us();             // time of the next repeat, or -1

// Console mode: -1 decides by whether standard output is a terminal (the
// default), 0 forces plain UTF-8 lines, 1 forces ANSI terminal output.
void con_set_terminal(int mode);
// One code page 437 byte as UTF-8 (1 to 3 bytes, not terminated); returns
// the length. Control bytes below 0x20 and ASCII come out unchanged.
int cp437_to_utf8(unsigned char c, char out[4]);
