// Keyboard buffer with typematic repeat, and the text console used after
// graphics mode has been left.
#include "platform/conio.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "platform/backend.h"
#include "platform/cp437.h"
#include "platform/keymap.h"
#include "platform/pc_core.h"

// ===================================================================
// Keyboard
// ===================================================================
namespace {

struct Keystroke { int ascii, scan; };

Keystroke kb_ring[KB_CAPACITY];
int kb_head = 0;          // next keystroke to read
int kb_used = 0;          // keystrokes in the ring
int kb_pending_scan = -1; // second byte of an extended key already read as 0
int kb_taken_scan = 0;    // scan byte of the keystroke getch took last

// The PC keyboard's default typematic: 500 ms before the first repeat, then
// about 10.9 repeats per second. Only the key pressed last repeats.
constexpr long long REPEAT_DELAY_US = 500000;
constexpr long long REPEAT_PERIOD_US = 91743;  // 1 s / 10.9

struct HeldKey { int id, ascii, scan; long long next_us; };
bool held_active = false;
HeldKey held{};

}  // namespace

int kb_push(int ascii, int scan) {
    if (kb_used >= KB_CAPACITY) return 0;  // a full buffer drops new keys
    kb_ring[(kb_head + kb_used) % KB_CAPACITY] = Keystroke{ascii & 0xFF, scan & 0xFF};
    kb_used++;
    pc_poll_activity();
    pc_backend->key_taken(ascii, scan);
    return 1;
}

// What the last idle for a key saw: the clock reads so far, and whether the
// idle in progress waits for a key alone.
namespace {
long clock_reads_at_idle = -1;
int idle_key_only = 0;
}  // namespace

void kb_clear() {
    kb_head = 0;
    kb_used = 0;
    kb_pending_scan = -1;
    kb_taken_scan = 0;
    // A fresh buffer: its first idle waits for the clock too, whatever the
    // last program (or test) left behind.
    clock_reads_at_idle = -1;
}

int kb_count() { return kb_used; }

int kb_last_scan() { return kb_taken_scan; }

void kb_key_down(int key_id, int ascii, int scan, long long now_us) {
    keymap_translate(&ascii, &scan);
    kb_push(ascii, scan);
    held_active = true;
    held = HeldKey{key_id, ascii, scan, now_us + REPEAT_DELAY_US};
}

void kb_key_up(int key_id) {
    // Releasing an older key leaves the newest one repeating; releasing the
    // repeating key stops the repeat (the older key does not take over).
    if (held_active && held.id == key_id) held_active = false;
}

void kb_release_all() { held_active = false; }

void kb_update(long long now_us) {
    if (!held_active || now_us < held.next_us) return;
    long long due = (now_us - held.next_us) / REPEAT_PERIOD_US + 1;
    // After a long stall the keyboard would have filled the buffer and then
    // dropped the rest; there is no point pushing more than it holds.
    long long pushes = due > KB_CAPACITY ? static_cast<long long>(KB_CAPACITY) : due;
    for (long long i = 0; i < pushes; i++) kb_push(held.ascii, held.scan);
    held.next_us += due * REPEAT_PERIOD_US;
}

long long kb_next_repeat_us() { return held_active ? held.next_us : -1; }

// Idling for a key. A getch waits for nothing else; a kbhit loop that has
// read neither the clock nor the retrace since its last idle neither. A
// layer over the backend (a replay being played) may put in here the key its
// recording got in this wait.
namespace {
void idle_for_key(bool getch_wait) {
    const long reads = pc_clock_reads();
    idle_key_only = getch_wait || reads == clock_reads_at_idle;
    clock_reads_at_idle = reads;
    pc_backend->idle_for_key();
    idle_key_only = 0;
}
}  // namespace

int pc_idle_is_key_only() { return idle_key_only; }

namespace {
int kbhit_now() {
    if (kb_pending_scan >= 0) return 1;
    pc_backend->pump();
    if (kb_used > 0) return 1;
    if (pc_poll_repeat(PC_POLL_KBHIT, 0)) {
        idle_for_key(false);
        pc_poll_waited(PC_POLL_KBHIT);
    }
    return kb_used > 0 ? 1 : 0;
}

int getch_now() {
    if (kb_pending_scan >= 0) {
        int scan = kb_pending_scan;
        kb_pending_scan = -1;
        pc_poll_activity();
        return scan;
    }
    pc_backend->pump();
    while (kb_used == 0) {
        idle_for_key(true);
        pc_poll_waited(PC_POLL_KBHIT);
    }
    Keystroke k = kb_ring[kb_head];
    kb_head = (kb_head + 1) % KB_CAPACITY;
    kb_used--;
    kb_taken_scan = k.scan;
    pc_poll_activity();
    if (k.ascii == 0) {
        kb_pending_scan = k.scan;
        return 0;
    }
    return k.ascii;
}
}  // namespace

// Every call is a key query: what a replay counts its keys by.
int kbhit() {
    pc_backend->query_begin(1);
    int r = kbhit_now();
    pc_backend->query_end();
    return r;
}

int getch() {
    pc_backend->query_begin(0);
    int r = getch_now();
    pc_backend->query_end();
    return r;
}

// ===================================================================
// Console
// ===================================================================
namespace {


enum { TEXT_COLS = 80, TEXT_ROWS = 25 };

int term_mode = -1;        // -1 auto, 0 plain lines, 1 ANSI terminal
int term_cached = -1;      // the decision for "auto", made once
bool colours_written = false;
bool blink_on = false;

// Plain-line mode keeps the DOS cursor (row, col) and where the output
// stands; spaces are written only when text follows, so a moved cursor
// never leaves trailing blanks.
int cur_row = 1, cur_col = 1;
int out_row = 1, out_col = 1;

bool terminal() {
    if (term_mode >= 0) return term_mode == 1;
    if (term_cached < 0) term_cached = isatty(STDOUT_FILENO) ? 1 : 0;
    return term_cached == 1;
}

void put(const std::string& s) { pc_out_write(s.data(), s.size()); }

void plain_char(unsigned char c, std::string& out) {
    if (c == '\n') {
        out += '\n';
        cur_row++;
        out_row = cur_row;
        out_col = 1;
        return;
    }
    if (c == '\r') {
        cur_col = 1;
        return;
    }
    // Bring the output to the cursor: down by line feeds, right by spaces.
    // Moving up or left cannot be shown in a stream; start a fresh line.
    if (cur_row > out_row) {
        out.append(static_cast<size_t>(cur_row - out_row), '\n');
        out_col = 1;
    } else if (cur_row < out_row || cur_col < out_col) {
        if (out_col > 1) out += '\n';
        out_col = 1;
    }
    out_row = cur_row;
    if (cur_col > out_col) out.append(static_cast<size_t>(cur_col - out_col), ' ');
    out_col = cur_col;
    char u[4];
    int n = cp437_to_utf8(c, u);
    out.append(u, static_cast<size_t>(n));
    cur_col++;
    out_col++;
}

}  // namespace

int cp437_to_utf8(unsigned char c, char out[4]) { return utf8_encode(cp437_unicode(c), out); }

void con_set_terminal(int mode) { term_mode = mode < 0 ? -1 : (mode ? 1 : 0); }

int con_wrote_colours() { return colours_written ? 1 : 0; }

void con_note_raw_output(const char* bytes, size_t n) {
    if (n == 0) return;
    if (bytes[n - 1] == '\n') {
        out_col = 1;
        cur_col = 1;
    } else {
        out_col = cur_col = 2;  // something stands on the current line
    }
}

void con_reset() {
    clock_reads_at_idle = -1;
    term_cached = -1;
    colours_written = false;
    blink_on = false;
    cur_row = cur_col = out_row = out_col = 1;
}

void textcolor(int color) {
    if (!terminal()) return;
    int c = color & 0x0F;
    int sgr = (((c & 1) << 2) | (c & 2) | ((c & 4) >> 2)) + ((c & 8) ? 90 : 30);
    bool blink = (color & 0x80) != 0;
    char buf[24];
    if (blink)
        std::snprintf(buf, sizeof buf, "\x1b[5;%dm", sgr);
    else if (blink_on)
        std::snprintf(buf, sizeof buf, "\x1b[25;%dm", sgr);
    else
        std::snprintf(buf, sizeof buf, "\x1b[%dm", sgr);
    blink_on = blink;
    colours_written = true;
    put(buf);
}

void clrscr() {
    if (terminal()) {
        put("\x1b[2J\x1b[H");
        return;
    }
    // A fresh screen in a stream: finish any line that has text on it.
    if (out_col > 1) put("\n");
    cur_row = cur_col = out_row = out_col = 1;
}

void gotoxy(int x, int y) {
    if (x < 1 || x > TEXT_COLS || y < 1 || y > TEXT_ROWS) return;
    if (terminal()) {
        char buf[24];
        std::snprintf(buf, sizeof buf, "\x1b[%d;%dH", y, x);
        put(buf);
        return;
    }
    cur_row = y;
    cur_col = x;
}

int cprintf(const char* format, ...) {
    std::string text;
    va_list ap;
    va_start(ap, format);
    int n = pc_vformat(&text, format, ap);
    va_end(ap);
    if (n < 0) return n;

    std::string out;
    out.reserve(text.size() * 3);
    if (terminal()) {
        for (unsigned char c : text) {
            char u[4];
            int k = cp437_to_utf8(c, u);
            out.append(u, static_cast<size_t>(k));
        }
    } else {
        for (unsigned char c : text) plain_char(c, out);
    }
    put(out);
    return n;
}
