// Program shell: start-up, fatal errors, the exit box, title and main menu.
#pragma once
#include <cstdint>

extern const char* const messages[9];
extern int16_t sound_on;      // speaker effects are played (S during play)
extern int16_t vsync_on;      // wait for the retrace before flicker-prone drawing (R)
extern int16_t script_font;   // font number of the triplex script font

// The game's entry: start-up, title, menu loop, exit box. Returns after the
// exit box has been printed.
void game_main();
void startup();
[[noreturn]] void fatal_error(const char* text);
void show_exit_screen();

// The four lines of closing text inside the exit box (39 characters each).
extern const char exit_box_text[4][40];

// Title and main menu
void draw_title();
int16_t main_menu();
extern const char menu_items[6][17];
