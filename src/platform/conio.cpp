// Keyboard buffer with typematic repeat, and the text console used after
// graphics mode has been left.
#include "platform/conio.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "platform/backend.h"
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
    return 1;
}

void kb_clear() {
    kb_head = 0;
    kb_used = 0;
    kb_pending_scan = -1;
}

int kb_count() { return kb_used; }

void kb_key_down(int key_id, int ascii, int scan, long long now_us) {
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

int kbhit() {
    if (kb_pending_scan >= 0) return 1;
    be_pump();
    if (kb_used > 0) return 1;
    if (pc_poll_repeat(PC_POLL_KBHIT, 0)) {
        be_idle_for_key();
        pc_poll_waited(PC_POLL_KBHIT);
    }
    return kb_used > 0 ? 1 : 0;
}

int getch() {
    if (kb_pending_scan >= 0) {
        int scan = kb_pending_scan;
        kb_pending_scan = -1;
        pc_poll_activity();
        return scan;
    }
    be_pump();
    while (kb_used == 0) {
        be_idle_for_key();
        pc_poll_waited(PC_POLL_KBHIT);
    }
    Keystroke k = kb_ring[kb_head];
    kb_head = (kb_head + 1) % KB_CAPACITY;
    kb_used--;
    pc_poll_activity();
    if (k.ascii == 0) {
        kb_pending_scan = k.scan;
        return 0;
    }
    return k.ascii;
}

// ===================================================================
// Console
// ===================================================================
namespace {

// Code page 437, bytes 0x80 .. 0xFF, as Unicode.
const uint16_t cp437_high[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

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

int cp437_to_utf8(unsigned char c, char out[4]) {
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    unsigned u = cp437_high[c - 0x80];
    if (u < 0x800) {
        out[0] = static_cast<char>(0xC0 | (u >> 6));
        out[1] = static_cast<char>(0x80 | (u & 0x3F));
        return 2;
    }
    out[0] = static_cast<char>(0xE0 | (u >> 12));
    out[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (u & 0x3F));
    return 3;
}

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
    va_list ap;
    va_start(ap, format);
    va_list ap2;
    va_copy(ap2, ap);
    int n = std::vsnprintf(nullptr, 0, format, ap);
    va_end(ap);
    if (n < 0) {
        va_end(ap2);
        return n;
    }
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, ap2);
    va_end(ap2);
    text.resize(static_cast<size_t>(n));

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
