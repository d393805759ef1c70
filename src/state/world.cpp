// Definitions of the shared world state.
#include "state/world.h"

const char dir_letters[5] = "HPKM";

int16_t max_x = 639, max_y = 479;

int16_t maze_cols = 0, maze_rows = 0;
uint8_t** maze = nullptr;
uint8_t** maze_start = nullptr;

Actor player;
Actor chasers[MAX_MONSTERS];
Actor prey[MAX_MONSTERS];
int16_t n_chasers = 0, n_prey = 0;

PopupSlot popups[N_POPUPS];
BarTimer bar_timers[N_BAR_TIMERS];

int32_t score = 0;
int16_t lives = 0;
int16_t dots_total = 0, dots_eaten = 0;
int16_t ate_dot = 0;
int16_t bar_stock = 0, bars_out = 0;
int16_t trap_bonus = 0;
int16_t slot_col = 0, slot_row = 0, slot_horizontal = 0;
uint8_t exit_open[4] = {0, 0, 0, 0};

int16_t chase_odds = 1, flee_odds = 1, bar_life = 0, has_door = 0, wall_outline_color = 0;
int16_t start_slot_horizontal = 0;

int16_t door_col = -1, door_row = -1, door_horizontal = 0;   // -1: no door drawn

unsigned char* wall_tile = nullptr;
unsigned char* panel_image = nullptr;
unsigned char* gameover_image = nullptr;

uint8_t** scores = nullptr;

int16_t file_number = 1;
int16_t level_number = 1;
int32_t frames_played = 0;
