// Bevelled panels, thin frames and centred text: the pieces every screen of
// the game is built from. None of them restores the colour or fill style.
#include "ui/ui.h"

#include "platform/graphics.h"

// `width` nested one-pixel rings just inside the rectangle; light top and
// left edges first, then dark bottom and right ones over them.
void bevel_edges(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t width, int16_t light, int16_t dark) {
    setcolor(light);
    for (int16_t i = 0; i < width; ++i) {
        line(x1 + i, y1 + i, x2 - i, y1 + i);
        line(x1 + i, y1 + i + 1, x1 + i, y2 - i);
    }
    setcolor(dark);
    for (int16_t i = 0; i < width; ++i) {
        line(x1 + i + 1, y2 - i, x2 - i, y2 - i);
        line(x2 - i, y2 - i - 1, x2 - i, y1 + i + 1);
    }
}

void raised_panel(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t width, int16_t face, int16_t light, int16_t dark) {
    setfillstyle(SOLID_FILL, face);
    setcolor(face);
    bar(x1 + width, y1 + width, x2 - width, y2 - width);
    bevel_edges(x1, y1, x2, y2, width, light, dark);
}

// One ring: the bottom and right lines are drawn last, so three corners take
// the bottom-right colour.
void frame_lines(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t top_left, int16_t bottom_right) {
    setcolor(top_left);
    line(x1, y1, x2, y1);
    line(x1, y1, x1, y2);
    setcolor(bottom_right);
    line(x1, y2, x2, y2);
    line(x2, y1, x2, y2);
}

// Raised outer ring, plain middle ring, sunken inner ring.
void triple_frame(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t middle, int16_t outer_top_left, int16_t outer_bottom_right) {
    frame_lines(x1, y1, x2, y2, outer_top_left, outer_bottom_right);
    frame_lines(x1 + 1, y1 + 1, x2 - 1, y2 - 1, middle, middle);
    frame_lines(x1 + 2, y1 + 2, x2 - 2, y2 - 2, outer_bottom_right, outer_top_left);
}

void dialog_panel(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t face, int16_t middle, int16_t outer_top_left, int16_t outer_bottom_right) {
    setfillstyle(SOLID_FILL, face);
    bar(x1 + 3, y1 + 3, x2 - 3, y2 - 3);
    triple_frame(x1, y1, x2, y2, middle, outer_top_left, outer_bottom_right);
}

// Centres one line between left and right (inclusive); a text wider than
// that is dropped whole rather than clipped.
void center_text(const char* text, int16_t left, int16_t right, int16_t y) {
    int16_t w = static_cast<int16_t>(textwidth(text));
    int16_t span = static_cast<int16_t>(right - left + 1);
    if (w > span) return;
    int16_t x = static_cast<int16_t>(left + (span - w) / 2);
    moveto(x, y);
    outtext(text);
}
