// Maze and play: the frame loop and the player's control, and the sequence
// of levels and lives.
#pragma once
#include <cstdint>

#include "board/board.h"
#include "state/world.h"

// Frame loop and player control
int16_t play_level();
int16_t player_can_move(int16_t dir);
int16_t is_arrow_key(int16_t code);
void eat_dots_around(int16_t dcol, int16_t drow);

// Levels and lives
void run_game();
void setup_level(int16_t file, int16_t level);
void restart_level();
void free_level();
