// Maze and play: the frame loop and the player's control, and the sequence
// of levels and lives.
#pragma once
#include <cstdint>

#include "board/board.h"
#include "state/world.h"

// ---- Frame loop and player control ----
// One life: places the actors, waits 1 s, then runs frames until the life
// ends. PLAY_WON when every dot is eaten, PLAY_DIED when a chaser caught the
// player, PLAY_ABANDONED when Esc was answered Yes.
int16_t play_level();
// 1 when the player's block can move one cell toward `dir` (no wall, door
// or standing bar on the line just beyond it), else 0 (also for a code that
// is not a direction).
int16_t player_can_move(int16_t dir);
// 1 when the low byte of `code` is one of the four arrow directions, else 0.
int16_t is_arrow_key(int16_t code);
// Eats the dots of the player's next position (offset dcol, drow, wrapped
// as the step wraps): its centre and the cells two away; sets ate_dot.
void eat_dots_around(int16_t dcol, int16_t drow);

// ---- Levels and lives ----
// A whole game: 9 lives and score 0, the level files 1 .. 5 in turn, a life
// back for each won level (up to 9), until the lives run out or the game is
// abandoned. Everything a level allocated is freed when it returns.
void run_game();
// Loads level file `file` and its sprite sets, draws the board and the side
// panel (level number `level`, the score, the best score) and clears the
// bar timers and pop-ups. A bad or missing file is fatal.
void setup_level(int16_t file, int16_t level);
// After a death: the board back as loaded except that eaten dots stay eaten,
// the bars off and the stock strip dark, waiting keys and bar timers gone.
void restart_level();
