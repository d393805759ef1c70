// The one-line text entry field used for a high-score name: an underscore
// cursor, Backspace to correct, Enter to finish.
#include "ui/ui.h"

#include "platform/conio.h"
#include "platform/graphics.h"
#include "state/observer.h"

// Letters, digits, the blank and the punctuation a name may hold; never a
// code from 128 up.
int16_t is_name_char(uint8_t c) {
    if (c >= 'A' && c <= 'Z') return 1;
    if (c >= 'a' && c <= 'z') return 1;
    if (c >= '0' && c <= '9') return 1;
    switch (c) {
        case ' ': case '!': case '"': case '#': case '$': case '%': case '&':
        case '\'': case '(': case ')': case '*': case '-': case '.': case ':':
        case ';': case '<': case '=': case '>': case '?': case '^': case '_':
        case '{': case '}':
            return 1;
        default:
            return 0;
    }
}

void edit_text_field(int16_t x, int16_t y, char* buffer, int16_t max_len, int16_t right, int16_t fg, int16_t bg) {
    // Room is measured against the widest character of the current style, so
    // an accepted character never reaches `right`.
    int16_t widest = 0;
    for (int code = 0; code < 256; ++code) {
        char one[2] = {static_cast<char>(code), 0};
        int16_t w = static_cast<int16_t>(textwidth(one));
        if (w > widest) widest = w;
    }
    int16_t limit = static_cast<int16_t>(right - widest);

    setcolor(fg);
    outtextxy(x, y, "_");
    buffer[0] = 0;
    int16_t n = 0;
    game_event(GAME_EVENT_SCREEN, SCREEN_NAME_ENTRY);

    for (;;) {
        int c = getch();
        if (c == 0) c = getch();  // an extended key types its scan code
        if (is_name_char(static_cast<uint8_t>(c)) && n < max_len && x + textwidth(buffer) < limit) {
            int16_t at = static_cast<int16_t>(x + textwidth(buffer));
            setcolor(bg);
            outtextxy(at, y, "_");
            setcolor(fg);
            char one[2] = {static_cast<char>(c), 0};
            outtextxy(at, y, one);
            buffer[n] = static_cast<char>(c);
            buffer[n + 1] = 0;
            outtextxy(x + textwidth(buffer), y, "_");
            ++n;
        } else if (c == 8 && n > 0) {
            setcolor(bg);
            outtextxy(x + textwidth(buffer), y, "_");
            --n;
            char removed[2] = {buffer[n], 0};
            buffer[n] = 0;
            outtextxy(x + textwidth(buffer), y, removed);
            setcolor(fg);
            outtextxy(x + textwidth(buffer), y, "_");
        } else if (c == 10 || c == 13) {
            buffer[n] = 0;
            setcolor(bg);
            outtextxy(x + textwidth(buffer), y, "_");
            return;
        }
    }
}
