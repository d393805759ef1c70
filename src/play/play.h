// Maze and play: board drawing, the frame loop, bars, the side panel and
// pop-ups, levels and lives.
#pragma once
#include <cstdint>
#include "play/world.h"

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

// Frame loop and player control
int16_t play_level();
int16_t player_can_move(int16_t dir);
int16_t is_arrow_key(int16_t code);
void eat_dots_around(int16_t dcol, int16_t drow);

// Bars
int16_t drop_bar();
int16_t hslot_clear();
int16_t vslot_clear();
// The first free bar timer (0 .. 9), or -1 when every one is in use.
int16_t free_bar_timer();
// The same for callers that cannot do without one: none free is fatal.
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
// A pop-up's text buffer holds at most five characters and the NUL; points
// beyond that range are shown as its limit.
enum { POPUP_TEXT_BYTES = 6, POPUP_TEXT_MAX = 99999, POPUP_TEXT_MIN = -9999 };
// Writes `points` in base 10 into a pop-up's text buffer, never past it.
void popup_text(char* text, int32_t points);

// Levels and lives
void run_game();
void setup_level(int16_t file, int16_t level);
void restart_level();
void free_level();
