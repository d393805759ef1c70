// Screen toolkit: keyboard helpers, frames, centred text, modal boxes and the
// text entry field.
#pragma once
#include <cstdint>

// ---- Keyboard ----
// Waits for a keystroke and returns one code for it: an extended key's scan
// code, a..z upper-cased, any other byte as typed.
int8_t read_key();
// Discards every keystroke already waiting.
void flush_keys();
// Waits for the start of the next vertical retrace; returns at once while
// vsync_on is 0.
void wait_vretrace();
// Silences the speaker and waits for any key, which is swallowed.
void pause_game();

// ---- Frames and text ----
// Draws `width` pixels of bevel inside the rectangle: `light` top and left,
// `dark` bottom and right.
void bevel_edges(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t width, int16_t light, int16_t dark);
// A filled panel in `face` with a bevel of `width` pixels.
void raised_panel(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t width, int16_t face, int16_t light, int16_t dark);
// A one-pixel frame: `top_left` on the top and left edges, `bottom_right` on
// the others.
void frame_lines(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t top_left, int16_t bottom_right);
// Three nested one-pixel frames: outer, `middle`, and the outer's colours
// swapped inside.
void triple_frame(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t middle, int16_t outer_top_left, int16_t outer_bottom_right);
// The panel of a modal box: a `face` fill inside a triple frame.
void dialog_panel(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t face, int16_t middle, int16_t outer_top_left, int16_t outer_bottom_right);
// Draws `text` centred between x = left and x = right at height y, in the
// current colour and text style; nothing when it is wider than that.
void center_text(const char* text, int16_t left, int16_t right, int16_t y);

// ---- Modal boxes (each puts back the screen under it) ----
// Asks `question` with Yes highlighted: 'Y' or 'N' as answered (Y, N, or
// Enter on the highlight; Left and Right move it). Keys typed before the box
// do not answer it. Out of memory for the box is fatal.
char ask_yes_no(const char* question);
// The "not implemented" notice until a key is pressed.
void show_not_implemented();
// The credits box until a key is pressed.
void show_credits();

// ---- Text entry field ----
// 1 for a byte a name may hold (letters, digits, space and some marks), else 0.
int16_t is_name_char(uint8_t c);
// Reads a name at (x, y) with a cursor until Enter: name characters are
// taken while fewer than max_len are typed and the text stays left of
// `right`, Backspace removes the last. `buffer` holds max_len + 1 bytes and
// ends NUL-terminated.
void edit_text_field(int16_t x, int16_t y, char* buffer, int16_t max_len, int16_t right, int16_t fg, int16_t bg);
