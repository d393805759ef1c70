// Program shell: start-up, fatal errors, the exit box, title and main menu.
#pragma once
#include <cstdint>

#include "state/state.h"

// The game's entry: start-up, title, menu loop, exit box. Returns after the
// exit box has been printed.
void game_main();
void startup();
void show_exit_screen();

// The four lines of closing text inside the exit box (39 characters each).
extern const char exit_box_text[4][40];

// Title and main menu
void draw_title();
int16_t main_menu();
extern const char menu_items[6][17];
