// Program shell: start-up, fatal errors, the exit box, title and main menu.
#pragma once
#include <cstdint>

#include "state/state.h"

// The game's entry: start-up, title, menu loop, exit box. Returns after the
// exit box has been printed.
void game_main();
// Registers the linked driver and fonts, enters VGA 640x480, reads max_x and
// max_y, allocates the pop-up texts, loads "tablero.cim" and "gameover.cim",
// allocates and loads the score table and selects the script font. Returns
// only on success: any failure is fatal (status 1; 255 for the pictures).
void startup();
// Leaves graphics mode, prints the framed exit box in text mode and frees
// the pictures and the score table.
void show_exit_screen();

// The four lines of closing text inside the exit box (39 characters each).
extern const char exit_box_text[4][40];

// ---- Title and main menu ----
// The main menu's entries, top to bottom: the choice main_menu returns.
enum : int16_t {
    MENU_NEW_GAME = 0, MENU_OPTIONS = 1, MENU_HIGH_SCORES = 2, MENU_INSTRUCTIONS = 3,
    MENU_CREDITS = 4, MENU_EXIT = 5, MENU_ENTRIES = 6
};
extern const char menu_items[MENU_ENTRIES][17];
// Grows the title "Zum - Pek" at the top of the screen from size 1 to 8
// (100 ms each), leaves it at size 9 and puts the version label beside it.
void draw_title();
// Shows the menu panel with "New Game" highlighted, moves the highlight with
// Up and Down (wrapping), and returns the entry highlighted when Enter is
// pressed: MENU_NEW_GAME .. MENU_EXIT. The screen under the panel is put
// back; running out of memory for it is fatal.
int16_t main_menu();
