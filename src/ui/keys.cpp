// Keyboard helpers: the key reader that folds extended keys and lower-case
// letters into one code, the keyboard flush, the retrace wait and the pause.
#include "ui/ui.h"

#include "platform/conio.h"
#include "platform/dos.h"
#include "platform/keymap.h"
#include "state/state.h"
#include "state/observer.h"

// One code per keystroke: an extended key arrives as 0 and its scan code and
// comes back as the scan code; a..z come back upper-cased. The comparison is
// made on the signed byte, so codes 128..255 are never changed. A key the
// player bound to another game key comes back as that key's code (its
// keystroke says so, platform/keymap.h); a key whose meaning went to others
// comes back as -2, which nothing answers to.
int8_t read_key() {
    int8_t c = static_cast<int8_t>(getch());
    const int bound = keymap_game_code(kb_last_scan());
    if (bound != -1) {
        if (c == 0) getch();   // the second byte is the binding's mark
        c = static_cast<int8_t>(bound);
    } else if (c == 0) {
        return read_key();     // the second byte, folded and reported there
    }
    if (c >= 97 && c <= 122) c = static_cast<int8_t>(c - 32);
    game_event(GAME_EVENT_KEY_READ, c);
    return c;
}

// Discards every keystroke already waiting, both bytes of an extended key.
void flush_keys() {
    while (kbhit()) read_key();
}

// Waits for the start of the next vertical retrace: first for a retrace in
// progress to end, then for the next one to begin.
void wait_vretrace() {
    if (vsync_on == 0) return;
    while (inportb(0x3DA) & 0x08) {
    }
    while (!(inportb(0x3DA) & 0x08)) {
    }
}

// The W key during play: silence, wait for any key, and swallow it.
void pause_game() {
    nosound();
    game_event(GAME_EVENT_SCREEN, SCREEN_PAUSE);
    while (!kbhit()) {
    }
    flush_keys();
}
