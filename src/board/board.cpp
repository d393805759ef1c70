// Board drawing: the whole play area at the start of a level, and the small
// routines that change one thing on it during play (a dot, a slot, a bar, the
// pen door).
#include "board/board.h"
#include "platform/graphics.h"

namespace {

// Five lines along a band, centre first, then the pair beside it, then the
// outer pair. `vertical`: the lines run down the screen at x = mid + offset.
void band_lines(int vertical, int mid, int from, int to, int centre, int inner, int outer) {
    static const int offsets[5] = {0, 1, -1, -2, 2};
    for (int i = 0; i < 5; i++) {
        setcolor(i == 0 ? centre : (i < 3 ? inner : outer));
        int at = mid + offsets[i];
        if (vertical) line(at, from, at, to);
        else line(from, at, to, at);
    }
}

}  // namespace

void draw_dot(int16_t col, int16_t row) {
    int x = CELL_PX * col, y = CELL_PX * row;
    bar(x + 1, y + 1, x + 5, y + 5);
    // Cut corners, so the dot looks round.
    putpixel(x + 1, y + 1, BLACK);
    putpixel(x + 1, y + 5, BLACK);
    putpixel(x + 5, y + 1, BLACK);
    putpixel(x + 5, y + 5, BLACK);
}

void draw_vbar(int16_t col, int16_t row, int16_t style) {
    int cx = CELL_PX * col + 3;
    int top = CELL_PX * row - 4;
    int bottom = CELL_PX * row + 38;
    if (style == BAR_STANDING) {
        band_lines(1, cx, top, bottom, WHITE, LIGHTGRAY, DARKGRAY);
    } else if (style == BAR_EXPIRING) {
        band_lines(1, cx, top, bottom, CYAN, LIGHTBLUE, BLUE);
    } else {
        setfillstyle(SOLID_FILL, BLACK);
        bar(cx - 2, top, cx + 2, bottom);
        setcolor(YELLOW);
        line(cx - 3, bottom + 1, cx + 3, bottom + 1);
        line(cx - 3, top - 1, cx + 3, top - 1);
    }
}

void draw_hbar(int16_t col, int16_t row, int16_t style) {
    int cy = CELL_PX * row + 3;
    int left = CELL_PX * col - 4;
    int right = CELL_PX * col + 38;
    if (style == BAR_STANDING) {
        band_lines(0, cy, left, right, WHITE, LIGHTGRAY, DARKGRAY);
    } else if (style == BAR_EXPIRING) {
        band_lines(0, cy, left, right, CYAN, LIGHTBLUE, BLUE);
    } else {
        setfillstyle(SOLID_FILL, BLACK);
        bar(left, cy - 2, right, cy + 2);
        setcolor(YELLOW);
        line(left - 1, cy - 2, left - 1, cy + 2);
        line(right + 1, cy - 2, right + 1, cy + 2);
    }
}

void draw_hdoor() {
    band_lines(0, CELL_PX * door_row + 3, CELL_PX * door_col - 4, CELL_PX * door_col + 38,
               LIGHTMAGENTA, LIGHTRED, RED);
}

void draw_vdoor() {
    band_lines(1, CELL_PX * door_col + 3, CELL_PX * door_row - 4, CELL_PX * door_row + 38,
               LIGHTMAGENTA, LIGHTRED, RED);
}

// A level that drew no door (its flag set but no door cell in its grid) has
// none to repair: door_col is then below 0.
void repair_door() {
    if (has_door == 0 || door_col < 0 || door_row < 0) return;
    if (door_horizontal) {
        if (getpixel(CELL_PX * door_col + 4, CELL_PX * door_row + 3) == BLACK) draw_hdoor();
    } else {
        if (getpixel(CELL_PX * door_col + 3, CELL_PX * door_row + 4) == BLACK) draw_vdoor();
    }
}

void draw_board() {
    // Walls first: every band and dot is drawn over them.
    setcolor(wall_outline_color);
    for (int16_t col = 0; col < maze_cols; col++) {
        for (int16_t row = 0; row < maze_rows; row++) {
            if (maze[row][col] != CELL_WALL) continue;
            int x = CELL_PX * col, y = CELL_PX * row;
            if (wall_tile) putimage(x, y, wall_tile, COPY_PUT);
            rectangle(x, y, x + 6, y + 6);
        }
    }

    bars_out = 0;
    dots_total = 0;
    // The last level's door is forgotten: only a door cell of this grid
    // gives the door a place.
    door_col = -1;
    door_row = -1;
    door_horizontal = 0;
    // Columns outermost, rows innermost: this order decides what lies on top
    // where bands and dots overlap.
    for (int16_t col = 0; col < maze_cols; col++) {
        for (int16_t row = 0; row < maze_rows; row++) {
            switch (draw_cell(col, row)) {
            case CELL_DOT:
                dots_total++;
                break;
            case CELL_HDOOR:
                door_col = col;
                door_row = row;
                door_horizontal = 1;
                if (has_door != 0) draw_hdoor();
                break;
            case CELL_VDOOR:
                door_col = col;
                door_row = row;
                door_horizontal = 0;
                if (has_door != 0) draw_vdoor();
                break;
            default:
                break;
            }
        }
    }
    setfillstyle(SOLID_FILL, BLACK);
}

void clear_play_area() {
    setviewport(0, 0, max_x - 81, max_y, 0);
    clearviewport();
    setviewport(0, 0, max_x, max_y, 0);
}
