// The board: drawing the maze and its bands (slots, bars, the pen door), the
// bars the player drops and their timers, the side panel's fields and the
// score pop-ups.
#pragma once
#include <cstdint>

#include "state/state.h"
#include "state/world.h"

// Band styles
enum : int16_t { BAR_SLOT = 0, BAR_STANDING = 1, BAR_EXPIRING = 2 };

// Board
void draw_board();
void draw_dot(int16_t col, int16_t row);
void draw_vbar(int16_t col, int16_t row, int16_t style);
void draw_hbar(int16_t col, int16_t row, int16_t style);
void draw_hdoor();
void draw_vdoor();
void repair_door();
void clear_play_area();

// Bars
int16_t drop_bar();
int16_t hslot_clear();
int16_t vslot_clear();
int16_t alloc_bar_timer();
void age_bar_timers();
void clear_bar_timers();
void draw_stock_bar(int16_t lit, int16_t n);

// Side panel and pop-ups
void show_level_number(int16_t level);
void show_top_score(int32_t value);
void show_score(int32_t value);
void show_lives(int16_t value);
int16_t alloc_popup();
void tick_popups();
void clear_popups();
void erase_popups();
// Points beyond what a pop-up's text buffer (POPUP_TEXT_BYTES) holds are
// shown as its limit.
enum { POPUP_TEXT_MAX = 99999, POPUP_TEXT_MIN = -9999 };
// Writes `points` in base 10 into a pop-up's text buffer, never past it.
void popup_text(char* text, int32_t points);
