// The end of a game: the game-over picture, the table of best scores and
// the entry of a new best score's name.
#include <cstdlib>
#include <cstring>

#include "scores/scores.h"
#include "state/state.h"
#include "state/observer.h"
#include "state/world.h"
#include "sound/sfx.h"
#include "ui/ui.h"
#include "platform/dos.h"
#include "platform/graphics.h"

enum { NAME_BYTES = 40, NAME_MAX_LEN = 28, NUMBER_BYTES = 12 };
// The score file holds seven digits; a larger score is kept as this.
static const int32_t SHOWN_SCORE_MAX = 9999999;

static int16_t row_pitch() { return static_cast<int16_t>((max_y - 145) / 11); }

static int16_t row_text_y(int16_t i) {
    int16_t p = row_pitch();
    return static_cast<int16_t>(104 + p / 2 + i * p);
}

void end_game() {
    show_game_over();
    clearviewport();
    if (score_qualifies(score))
        enter_high_score();
    else
        show_high_scores();
    flush_keys();
}

void show_game_over() {
    putimage((max_x - 257) / 2, (max_y - 68) / 2, gameover_image, COPY_PUT);
    delay(500);
    // Keys pressed during play or the wait do not end the picture.
    flush_keys();
    game_event(GAME_EVENT_SCREEN, SCREEN_GAME_OVER);
    read_key();
}

void draw_score_screen() {
    setbkcolor(BLUE);
    raised_panel(20, 40, max_x - 20, 100, 3, LIGHTGRAY, WHITE, DARKGRAY);
    raised_panel(20, 105, max_x - 20, max_y - 40, 3, LIGHTGRAY, WHITE, DARKGRAY);
    int16_t p = row_pitch();
    for (int16_t i = 0; i < SCORE_COUNT; i++) {
        int16_t top = static_cast<int16_t>(105 + p / 2 + i * p);
        const int16_t bottom = static_cast<int16_t>(top + p - 5);
        frame_lines(30, top, static_cast<int16_t>(max_x - 120), bottom, DARKGRAY, WHITE);
        frame_lines(static_cast<int16_t>(max_x - 115), top, static_cast<int16_t>(max_x - 30), bottom, WHITE, DARKGRAY);
    }
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 3);
    setcolor(BLUE);
    const char* heading = messages[MSG_BEST_SCORES];
    outtextxy((max_x - 40) / 2 + 20 - textwidth(heading) / 2, 70 - textheight("H") / 2, heading);
}

// Digits are drawn one by one into cells of the widest digit's width, from
// the right, so that the numbers of all rows line up whatever the font.
void draw_score_right(int16_t y, const char* text) {
    char one[2] = {0, 0};
    int16_t w = 0;
    for (char d = '0'; d <= '9'; d++) {
        one[0] = d;
        int16_t dw = static_cast<int16_t>(textwidth(one));
        if (dw > w) w = dw;
    }
    int16_t len = static_cast<int16_t>(strlen(text));
    if (len == 0) return;
    int16_t x = static_cast<int16_t>(max_x - 31 - w);
    for (int16_t i = static_cast<int16_t>(len - 1); i >= 0; i--) {
        one[0] = text[i];
        outtextxy(x, y, one);
        x = static_cast<int16_t>(x - w);
    }
}

// One stored entry in row `row`: name in yellow, score in blue.
static void draw_entry(int16_t row, int16_t index) {
    char name[32], score_text[8], number[NUMBER_BYTES];
    get_score_entry(index, name, score_text);
    int16_t y = row_text_y(row);
    setcolor(YELLOW);
    outtextxy(32, y, name);
    setcolor(BLUE);
    // Through a number and back, so the leading spaces go.
    ltoa(atol(score_text), number, 10);
    draw_score_right(y, number);
}

void show_high_scores() {
    draw_score_screen();
    settextstyle(script_font, HORIZ_DIR, 2);
    for (int16_t i = 0; i < SCORE_COUNT; i++) draw_entry(i, i);
    flush_keys();
    game_event(GAME_EVENT_SCREEN, SCREEN_HIGH_SCORES);
    read_key();
    setbkcolor(BLACK);
    clearviewport();
}

static void draw_new_score(int16_t row) {
    char number[NUMBER_BYTES];
    int32_t shown = score > SHOWN_SCORE_MAX ? SHOWN_SCORE_MAX : score;
    ltoa(shown, number, 10);
    setcolor(YELLOW);
    draw_score_right(row_text_y(row), number);
}

void enter_high_score() {
    draw_score_screen();
    settextstyle(script_font, HORIZ_DIR, 2);

    // The table as it will be: the old tenth entry drops out, and the new
    // score goes below every old score that is not less than it.
    int16_t new_row = -1;
    int16_t row = 0;
    for (int16_t old = 0; old < SCORE_COUNT - 1; old++) {
        if (new_row < 0 && get_score_value(old) < score) {
            new_row = row;
            draw_new_score(row);
            row++;
        }
        draw_entry(row, old);
        row++;
    }
    if (new_row < 0) {
        new_row = SCORE_COUNT - 1;
        draw_new_score(new_row);
    }

    setcolor(BLUE);
    char name[NAME_BYTES];
    name[0] = '\0';
    edit_text_field(32, row_text_y(new_row), name, NAME_MAX_LEN, max_x - 140, BLUE, LIGHTGRAY);
    // A failed save only sounds; the entry stays in the table in memory.
    if (submit_score(name, score, "score.scr") != 0) sfx_chomp();
    setbkcolor(BLACK);
    clearviewport();
}
