// The three modal boxes: the Yes/No question, the "not implemented" notice
// and the credits box. Each saves the screen under it, takes the keyboard
// until it is answered, and puts everything back as it found it.
#include "ui/ui.h"

#include <cstring>

#include "platform/conio.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "state/state.h"
#include "state/observer.h"

namespace {

// Copies the pixels of the rectangle into a fresh block; nullptr when there
// is no memory for it.
void* save_background(int16_t left, int16_t top, int16_t right, int16_t bottom) {
    void* block = dos_alloc(static_cast<long>(imagesize(left, top, right, bottom)));
    if (block) getimage(left, top, right, bottom, block);
    return block;
}

void restore_background(int16_t left, int16_t top, void* block) {
    putimage(left, top, block, COPY_PUT);
    dos_free(block);
}

// One choice of the question: a bar one pixel larger than its text on every
// side, yellow when highlighted, the face colour when not, the text in blue.
void paint_choice(const char* text, int16_t x, int16_t ty, int highlighted) {
    setfillstyle(SOLID_FILL, highlighted ? YELLOW : LIGHTGRAY);
    bar(x - 1, ty - 1, x + textwidth(text) + 1, ty + textheight(text) + 1);
    setcolor(BLUE);
    outtextxy(x, ty, text);
}

void paint_choices(int16_t yes_x, int16_t no_x, int16_t ty, char answer) {
    paint_choice("Yes", yes_x, ty, answer == 'Y');
    paint_choice("No", no_x, ty, answer == 'N');
}

// The credits: the game's own team, and four short lines below it.
const char credit_label[] = "Programa: ";
const char credit_name[] = "Equipo Zum - Pek";
// The credit line is put together in a block of 39 bytes.
static_assert(sizeof credit_label - 1 + sizeof credit_name - 1 <= 38, "credit line too long");
const char* const credit_lines[4] = {
    "Un juego de laberinto para PC",
    "Graficos, niveles y sonido: Equipo Zum - Pek",
    "Version 1.0",
    "Pulse una tecla para continuar",
};

}  // namespace

char ask_yes_no(const char* question) {
    int saved_color = getcolor();
    textsettingstype saved_text;
    gettextsettings(&saved_text);
    fillsettingstype saved_fill;
    getfillsettings(&saved_fill);

    settextstyle(installuserfont("tscr.chr"), HORIZ_DIR, 1);
    int16_t w = static_cast<int16_t>(textwidth(question) + textwidth("Yes No") + 50);
    int16_t left = static_cast<int16_t>(getmaxx() / 2 - w / 2);
    int16_t top = static_cast<int16_t>(getmaxy() / 2 - 25);
    int16_t right = static_cast<int16_t>(left + w);
    int16_t bottom = static_cast<int16_t>(top + 50);

    void* background = save_background(left, top, right, bottom);
    if (!background) fatal_error(messages[MSG_OUT_OF_MEMORY]);

    dialog_panel(left, top, right, bottom, LIGHTGRAY, LIGHTGRAY, WHITE, DARKGRAY);
    setcolor(BLUE);
    int16_t ty = static_cast<int16_t>(top + (bottom - top - textheight("H")) / 2);
    outtextxy(left + 25, ty, question);
    int16_t yes_x = static_cast<int16_t>(left + 25 + textwidth(question) + 1);
    int16_t no_x = static_cast<int16_t>(yes_x + textwidth("Yes "));

    char answer = 'Y';
    paint_choices(yes_x, no_x, ty, answer);

    // Keys typed before the question was shown must not answer it.
    while (kbhit()) getch();
    game_event(GAME_EVENT_SCREEN, SCREEN_QUESTION);

    int8_t k;
    do {
        k = read_key();
        if (k == 'Y') {
            answer = 'Y';
            paint_choices(yes_x, no_x, ty, answer);
        } else if (k == 'N') {
            answer = 'N';
            paint_choices(yes_x, no_x, ty, answer);
        } else if (k == 75 || k == 77) {
            answer = (answer == 'Y') ? 'N' : 'Y';
            paint_choices(yes_x, no_x, ty, answer);
        }
    } while (k != 13 && k != 'Y' && k != 'N');

    delay(100);  // let the final highlight be seen

    restore_background(left, top, background);
    setcolor(saved_color);
    settextstyle(saved_text.font, saved_text.direction, saved_text.charsize);
    setfillstyle(saved_fill.pattern, saved_fill.color);
    return answer;
}

void show_not_implemented() {
    int saved_color = getcolor();
    int16_t left = static_cast<int16_t>(getmaxx() / 2 - 150);
    int16_t top = static_cast<int16_t>(getmaxy() / 2 - 23);
    int16_t right = static_cast<int16_t>(left + 300);
    int16_t bottom = static_cast<int16_t>(top + 46);

    void* background = save_background(left, top, right, bottom);
    if (!background) fatal_error(messages[MSG_NO_MEMORY_BOX]);

    dialog_panel(left, top, right, bottom, LIGHTGRAY, LIGHTGRAY, WHITE, DARKGRAY);
    setcolor(BLUE);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    int16_t y = static_cast<int16_t>(top + 10);
    center_text("Sorry: This option", left, right, y);
    y = static_cast<int16_t>(y + 2 * textheight("H"));
    center_text("is not implemented in this version", left, right, y);

    game_event(GAME_EVENT_SCREEN, SCREEN_NOTICE);
    read_key();  // any key closes it; a key already waiting closes it at once

    restore_background(left, top, background);
    setcolor(saved_color);
}

void show_credits() {
    int saved_color = getcolor();
    int16_t left = static_cast<int16_t>(getmaxx() / 2 - 240);
    int16_t top = static_cast<int16_t>(getmaxy() / 2 - 85);
    int16_t right = static_cast<int16_t>(left + 480);
    int16_t bottom = static_cast<int16_t>(top + 170);

    void* background = save_background(left, top, right, bottom);
    if (!background) fatal_error(messages[MSG_NO_MEMORY_BOX]);

    dialog_panel(left, top, right, bottom, LIGHTGRAY, LIGHTGRAY, WHITE, DARKGRAY);
    setcolor(BLUE);

    int16_t y = static_cast<int16_t>(top + 10);
    settextstyle(TRIPLEX_FONT, HORIZ_DIR, 4);
    center_text("Zum-Pek", left, right, y);
    y = static_cast<int16_t>(y + (3 * textheight("H")) / 2);

    settextstyle(TRIPLEX_FONT, HORIZ_DIR, 2);
    char* credit = static_cast<char*>(dos_alloc(39));
    if (!credit) fatal_error(messages[MSG_OUT_OF_MEMORY]);
    std::strcpy(credit, credit_label);
    std::strcat(credit, credit_name);
    center_text(credit, left, right, y);
    y = static_cast<int16_t>(y + 2 * textheight("H"));

    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    for (const char* text : credit_lines) {
        center_text(text, left, right, y);
        y = static_cast<int16_t>(y + 2 * textheight("H"));
    }

    game_event(GAME_EVENT_SCREEN, SCREEN_NOTICE);
    read_key();

    restore_background(left, top, background);
    dos_free(credit);
    setcolor(saved_color);
}
