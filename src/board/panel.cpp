// The side panel's number fields and the score pop-ups on the board.
#include <cstring>

#include "board/board.h"
#include "state/state.h"
#include "platform/dos.h"
#include "platform/graphics.h"

// The local text buffers are sized for the widest value of their type
// ("-32768", "-2147483648") so that no value can write past them.
enum { TEXT16_BYTES = 8, TEXT32_BYTES = 12 };

void show_level_number(int16_t level) {
    char text[TEXT16_BYTES];
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 2);
    int16_t h = static_cast<int16_t>(textheight("H") / 2);
    itoa(level, text, 10);
    int16_t n = static_cast<int16_t>(strlen(text));
    setfillstyle(SOLID_FILL, LIGHTGRAY);
    bar(600 - h * n, 56 - h, 600 + h * n, 56 + h);
    setcolor(BLUE);
    outtextxy(600 - h * n, 56 - h, text);
    setfillstyle(SOLID_FILL, BLACK);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
}

// A score field: a box six characters wide centred on x = 598 around `mid_y`,
// in the text style in force.
static void show_score_field(int32_t value, int16_t mid_y) {
    char text[TEXT32_BYTES];
    int16_t h = static_cast<int16_t>(textheight("H") / 2);
    ltoa(value, text, 10);
    setfillstyle(SOLID_FILL, LIGHTGRAY);
    bar(598 - 6 * h, mid_y - h, 598 + 6 * h, mid_y + h);
    setcolor(BLUE);
    int16_t w = static_cast<int16_t>(textwidth(text));
    outtextxy(598 - w / 2, mid_y - h, text);
    setfillstyle(SOLID_FILL, BLACK);
}

void show_top_score(int32_t value) { show_score_field(value, 154); }

void show_score(int32_t value) { show_score_field(value, 228); }

void show_lives(int16_t value) {
    char text[TEXT16_BYTES];
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 2);
    int16_t h = static_cast<int16_t>(textheight("H") / 2);
    itoa(value, text, 10);
    setfillstyle(SOLID_FILL, LIGHTGRAY);
    bar(599 - h, 402 - h, 599 + h, 402 + h);
    setcolor(BLUE);
    int16_t w = static_cast<int16_t>(textwidth(text));
    outtextxy(599 - w / 2, 402 - h, text);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    setfillstyle(SOLID_FILL, BLACK);
}

// Draws one pop-up's text; the buffer's last byte is forced to NUL so that a
// text is never read past its buffer.
static void draw_popup(PopupSlot* p) {
    p->text[POPUP_TEXT_BYTES - 1] = '\0';
    outtextxy(p->x, p->y, p->text);
}

// With every slot in use the oldest pop-up (the first of the oldest) is
// erased at once and its slot reused: a pop-up more is never a reason to
// stop the game.
int16_t alloc_popup() {
    int16_t oldest = 0;
    for (int16_t i = 0; i < N_POPUPS; i++) {
        if (!popups[i].active) return i;
        if (popups[i].age > popups[oldest].age) oldest = i;
    }
    int16_t colour = static_cast<int16_t>(getcolor());
    setcolor(BLACK);
    draw_popup(&popups[oldest]);
    setcolor(colour);
    popups[oldest].active = 0;
    return oldest;
}

void popup_text(char* text, int32_t points) {
    // Five characters fit the buffer; larger values show at the limit.
    if (points > POPUP_TEXT_MAX) points = POPUP_TEXT_MAX;
    if (points < POPUP_TEXT_MIN) points = POPUP_TEXT_MIN;
    char digits[TEXT32_BYTES];
    ltoa(points, digits, 10);
    size_t n = strlen(digits);
    if (n > POPUP_TEXT_BYTES - 1) n = POPUP_TEXT_BYTES - 1;
    memcpy(text, digits, n);
    text[n] = '\0';
}

void tick_popups() {
    for (int16_t i = 0; i < N_POPUPS; i++) {
        PopupSlot* p = &popups[i];
        if (!p->active) continue;
        p->age++;
        if (p->age >= 30) {
            p->active = 0;
            setcolor(BLACK);
        } else {
            setcolor(WHITE);
        }
        draw_popup(p);
    }
}

void clear_popups() {
    for (int16_t i = 0; i < N_POPUPS; i++) popups[i].active = 0;
}

void erase_popups() {
    for (int16_t i = 0; i < N_POPUPS; i++) {
        PopupSlot* p = &popups[i];
        if (!p->active) continue;
        p->active = 0;
        setcolor(BLACK);
        draw_popup(p);
    }
}
