// Screen toolkit: keyboard helpers, frames, centred text, modal boxes and the
// text entry field.
#pragma once
#include <cstdint>

int8_t read_key();            // one code per keystroke, extended keys as scan code, a-z upper-cased
void flush_keys();
void wait_vretrace();
void pause_game();

void bevel_edges(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t width, int16_t light, int16_t dark);
void raised_panel(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t width, int16_t face, int16_t light, int16_t dark);
void frame_lines(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t top_left, int16_t bottom_right);
void triple_frame(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t middle, int16_t outer_top_left, int16_t outer_bottom_right);
void dialog_panel(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t face, int16_t middle, int16_t outer_top_left, int16_t outer_bottom_right);
void center_text(const char* text, int16_t left, int16_t right, int16_t y);

char ask_yes_no(const char* question);   // 'Y' or 'N'
void show_not_implemented();
void show_credits();

int16_t is_name_char(uint8_t c);
void edit_text_field(int16_t x, int16_t y, char* buffer, int16_t max_len, int16_t right, int16_t fg, int16_t bg);
