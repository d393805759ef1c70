// The board: drawing the maze and its bands (slots, bars, the pen door), the
// bars the player drops and their timers, the side panel's fields and the
// score pop-ups.
#pragma once
#include <cstdint>

#include "platform/graphics.h"
#include "state/state.h"
#include "state/world.h"

// Band styles
enum : int16_t { BAR_SLOT = 0, BAR_STANDING = 1, BAR_EXPIRING = 2 };

// ---- Board ----
// Draws the whole grid (walls with tile and outline, dots, slots, standing
// bars, the door when the level has one), counting dots_total and bars_out
// afresh and noting the door's cell.
void draw_board();
// Draws the dot of cell (col, row) in the current fill colour.
void draw_dot(int16_t col, int16_t row);
// Draws what cell (col, row) shows over the walls: a dot (fill left
// yellow), an empty slot, or a standing bar, which counts in bars_out;
// nothing for another code (walls and doors are drawn by draw_board).
// Returns the cell's code. The board and the rebuild after a death both
// draw their cells with it (inline: both run it for every cell).
uint8_t draw_cell(int16_t col, int16_t row);
// Draws the band of the vertical slot anchored at (col, row) in `style`
// (BAR_SLOT: the empty slot; BAR_STANDING, BAR_EXPIRING: a bar in it);
// draw_hbar the same for a horizontal slot.
void draw_vbar(int16_t col, int16_t row, int16_t style);
void draw_hbar(int16_t col, int16_t row, int16_t style);
// Draws the pen door (horizontal or vertical) at door_col, door_row.
void draw_hdoor();
void draw_vdoor();
// Draws the door again where an actor has erased it (its middle pixel is
// black); nothing when the level has no door.
void repair_door();
// Clears the play area, left of the side panel.
void clear_play_area();

// ---- Bars ----
// Carries out a pending drop (Space): 1 while it must wait (the player's
// centre is still within two cells of the drop cell), 0 when the request is
// settled (the bar dropped, or no bar left, no slot passed, or a bar already
// there, or every bar timer in use: the bar stays in stock). A dropped bar
// gets a timer unless a monster stands under it.
int16_t drop_bar();
// 1 when no monster's mark lies in the column (hslot_clear) or row
// (vslot_clear) of the drop cell's block that the bar crosses, else 0.
int16_t hslot_clear();
int16_t vslot_clear();
// Draws the bar whose code lies in cell (col, row) (vertical or horizontal)
// in `style`; BAR_SLOT shows its slot empty.
void draw_bar(int16_t col, int16_t row, uint8_t vertical, int16_t style);
// A bar falls: when cell (col, row) still holds its code, every timer of
// that cell stops (it must not fall twice) and the code is cleared; its slot
// is drawn empty and it is back in the stock strip (bars_out one less).
void bar_fall(int16_t col, int16_t row, uint8_t vertical);
// Stops every running timer of the bar in cell (col, row).
void bar_timer_stop(int16_t col, int16_t row);
// 1 when a running timer belongs to the bar in cell (col, row), else 0.
int16_t bar_timer_running(int16_t col, int16_t row);
// The index of a free bar timer, 0 .. N_BAR_TIMERS - 1, or -1 when every
// one is in use.
int16_t free_bar_timer();
// The same for callers that cannot do without one: none free is fatal.
int16_t alloc_bar_timer();
// Ages every running timer by a frame: the bar turns to its expiring colours
// 20 frames before its end, and at bar_life it falls (code cleared, slot
// drawn empty, back in the stock strip).
void age_bar_timers();
// Stops every bar timer.
void clear_bar_timers();
// Draws stick n of the stock strip lit (`lit` 1) or dark (0).
void draw_stock_bar(int16_t lit, int16_t n);

// ---- Side panel and pop-ups ----
// Writes a number into its field of the side panel: the level number, the
// best score, the score, the lives.
void show_level_number(int16_t level);
void show_top_score(int32_t value);
void show_score(int32_t value);
void show_lives(int16_t value);
// The index of a free pop-up slot, 0 .. N_POPUPS - 1. With every slot in
// use the oldest pop-up is erased from the board and its slot given back:
// a pop-up never ends the game.
int16_t alloc_popup();
// Ages every shown pop-up by a frame and draws it; at 30 frames it is erased.
void tick_popups();
// Forgets every pop-up without drawing (a new level's board is fresh).
void clear_popups();
// Erases every shown pop-up from the board and forgets it.
void erase_popups();
// Points beyond what a pop-up's text buffer (POPUP_TEXT_BYTES) holds are
// shown as its limit.
enum { POPUP_TEXT_MAX = 99999, POPUP_TEXT_MIN = -9999 };
// Writes `points` in base 10 into a pop-up's text buffer, never past it.
void popup_text(char* text, int32_t points);

// ---- Inline definitions ----
inline uint8_t draw_cell(int16_t col, int16_t row) {
    const uint8_t code = maze[row][col];
    switch (code) {
    case CELL_DOT:
        setfillstyle(SOLID_FILL, YELLOW);
        draw_dot(col, row);
        break;
    case CELL_VSLOT:
        draw_vbar(col, row, BAR_SLOT);
        break;
    case CELL_HSLOT:
        draw_hbar(col, row, BAR_SLOT);
        break;
    case CELL_VBAR:
        draw_vbar(col, static_cast<int16_t>(row - 4), BAR_STANDING);
        bars_out++;
        break;
    case CELL_HBAR:
        draw_hbar(static_cast<int16_t>(col - 4), row, BAR_STANDING);
        bars_out++;
        break;
    default:
        break;
    }
    return code;
}
