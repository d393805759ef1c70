// High scores: the score file and the game-over and high-score screens.
#pragma once
#include <cstdint>

#include "files/codec.h"   // the record layout, its check word and scrambling
#include "state/world.h"   // the table itself, `scores`

// ---- The score file and the table in memory ----
// Allocates the table of SCORE_COUNT records. 1 on success, 0 when memory
// ran out (what was allocated stays for free_scores).
int16_t alloc_scores();
// Frees the table; nothing when there is none.
void free_scores();
// Reads the file into the table; a missing or damaged file is replaced by
// the default table first. 0 read; 1 the file could not be opened or
// written; 2 it ended early or the defaults failed their own check; 3 a
// close failed.
int16_t load_scores(const char* path);
// Writes the table to `path` through a temporary file renamed over it, so
// the old file stays whole on any failure. 0 saved; 1 the temporary file
// could not be made or renamed; 2 a write fell short; 3 a flush or close
// failed.
int16_t save_scores(const char* path);
// Writes the default table ("Super ZUMPEK", 9000 down to 0) as save_scores
// does; the same results.
int16_t write_default_scores(const char* path);
// Entry `index` (0 = best): its name (up to 29 characters and the NUL) and
// its 7-character score text; nothing for an index outside the table.
void get_score_entry(int16_t index, char* name_out, char* score_out);
// Entry `index`'s score; 0 for an index outside the table.
int32_t get_score_value(int16_t index);
// The best score (entry 0).
int32_t top_score();
// 1 when `value` beats the last entry (and so enters the table), else 0.
int16_t score_qualifies(int32_t value);
// The row `value` would take: the first entry with a lower score, 0 ..
// SCORE_COUNT - 1; SCORE_COUNT when it beats none.
int16_t score_rank(int32_t value);
// Puts `name` and `value` (stored as 0 .. 9999999) in at row `position`,
// moving the rows below it down one and dropping the last; nothing for a
// position outside the table.
void insert_score(const char* name, int32_t value, int16_t position);
// Enters a qualifying score at its rank and saves the table: 0 when the
// score does not qualify, else save_scores' result.
int16_t submit_score(const char* name, int32_t value, const char* path);
// Clears the read-only attribute and deletes the file: 1 deleted, 0 not.
int16_t delete_file(const char* path);

// ---- Game over and high-score screens ----
// After a game: the game-over picture, then the name entry for a score
// that enters the table, else the table itself.
void end_game();
// The game-over picture in the middle of the screen until a key is pressed
// (keys pressed before it do not count).
void show_game_over();
// The blue screen with the heading and the ten empty rows of the table.
void draw_score_screen();
// Draws the digits of `text` right-aligned in the score column at height y.
void draw_score_right(int16_t y, const char* text);
// The table until a key is pressed.
void show_high_scores();
// The table with the new score in its row and a name field there; the name
// typed is entered and saved (a failed save only sounds).
void enter_high_score();
