// High scores: the score file and the game-over and high-score screens.
#pragma once
#include <cstdint>

#include "state/world.h"   // the table itself, `scores`

enum { SCORE_RECORD = 39, SCORE_FILE_BYTES = SCORE_COUNT * SCORE_RECORD };
enum : uint16_t { SCORE_CHECK_DIVISOR = 0x8BB7 };
enum : uint8_t { SCORE_SCRAMBLE_OFFSET = 0x11 };

int16_t alloc_scores();
void free_scores();
int16_t load_scores(const char* path);
int16_t save_scores(const char* path);
int16_t write_default_scores(const char* path);
void get_score_entry(int16_t index, char* name_out, char* score_out);
int32_t get_score_value(int16_t index);
int32_t top_score();
int16_t score_qualifies(int32_t value);
int16_t score_rank(int32_t value);
void insert_score(const char* name, int32_t value, int16_t position);
int16_t submit_score(const char* name, int32_t value, const char* path);
uint16_t checksum16(const uint8_t* bytes, int16_t count, uint16_t divisor);
void seal_record(uint8_t* record, int16_t count, uint16_t divisor);
void scramble_text(int16_t count, const uint8_t* source, uint8_t* destination);
void unscramble_text(int16_t count, const uint8_t* source, uint8_t* destination);
void prepend_char(char* text, char character);
int16_t delete_file(const char* path);

// Game over and high-score screens
void end_game();
void show_game_over();
void draw_score_screen();
void draw_score_right(int16_t y, const char* text);
void show_high_scores();
void enter_high_score();
