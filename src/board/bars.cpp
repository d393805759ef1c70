// Bars: dropping a bar into the slot the player passed last, the timers that
// age free-standing bars until they fall, and the stock strip of bars in hand.
#include "board/board.h"
#include "state/state.h"
#include "sound/sfx.h"
#include "platform/graphics.h"

static int16_t distance(int16_t a, int16_t b) { return a > b ? a - b : b - a; }

static int16_t in_grid(int16_t col, int16_t row) {
    return maze && col >= 0 && row >= 0 && col < maze_cols && row < maze_rows;
}

static int16_t is_monster_cell(uint8_t code) {
    return code == CELL_ACTOR || code == CELL_ACTOR_DOT;
}

int16_t drop_bar() {
    if (bars_out >= bar_stock) return 0;
    if (distance(drop_col(), player.col) <= 2 && distance(drop_row(), player.row) <= 2) return 1;

    // From here on the request is used up, whether or not a bar drops.
    if (drop_col() == 0 || !in_grid(drop_col(), drop_row())) return 0;
    const int16_t vertical = slot_horizontal ? 0 : 1;
    const uint8_t code = vertical ? CELL_VBAR : CELL_HBAR;
    if (maze[drop_row()][drop_col()] == code) return 0;
    // The timer is taken before the monster test. With every timer in use
    // the bar stays in hand: the request is used up and nothing drops.
    int16_t t = free_bar_timer();
    if (t < 0) return 0;
    // A dot in the drop cell is crushed by the bar: it counts as eaten, so
    // that the level can still be won.
    if (maze[drop_row()][drop_col()] & 1) dots_eaten++;
    maze[drop_row()][drop_col()] = code;
    draw_bar(drop_col(), drop_row(), static_cast<uint8_t>(vertical), BAR_STANDING);
    sfx_bar_drop();
    // A monster under the bar is held by it and owns it: the timer stays free.
    bar_timers[t].active = static_cast<uint8_t>(vertical ? vslot_clear() : hslot_clear());
    if (bar_timers[t].active) {
        bar_timers[t].age = 0;
        bar_timers[t].col = drop_col();
        bar_timers[t].row = drop_row();
        bar_timers[t].vertical = static_cast<uint8_t>(vertical);
    }
    bars_out++;
    draw_stock_bar(0, bars_out);
    return 0;
}

// A monster is held by the new bar when its centre lies in the bar's middle
// column (horizontal bar) or middle row (vertical bar), within two cells of
// the bar. Cells beyond the grid's edge hold nothing.
int16_t hslot_clear() {
    for (int16_t r = drop_row() - 2; r <= drop_row() + 2; r++)
        if (is_monster_cell(maze_at(drop_col() - 2, r))) return 0;
    return 1;
}

int16_t vslot_clear() {
    for (int16_t c = drop_col() - 2; c <= drop_col() + 2; c++)
        if (is_monster_cell(maze_at(c, drop_row() - 2))) return 0;
    return 1;
}

void draw_bar(int16_t col, int16_t row, uint8_t vertical, int16_t style) {
    if (vertical)
        draw_vbar(col, static_cast<int16_t>(row - 4), style);
    else
        draw_hbar(static_cast<int16_t>(col - 4), row, style);
}

void bar_timer_stop(int16_t col, int16_t row) {
    for (BarTimer& t : bar_timers)
        if (t.active && t.col == col && t.row == row) t.active = 0;
}

int16_t bar_timer_running(int16_t col, int16_t row) {
    for (const BarTimer& t : bar_timers)
        if (t.active && t.col == col && t.row == row) return 1;
    return 0;
}

void bar_fall(int16_t col, int16_t row, uint8_t vertical) {
    if (maze_at(col, row) == (vertical ? CELL_VBAR : CELL_HBAR)) {
        bar_timer_stop(col, row);
        maze[row][col] = CELL_EMPTY;
    }
    draw_bar(col, row, vertical, BAR_SLOT);
    draw_stock_bar(1, bars_out);
    bars_out--;
}

int16_t free_bar_timer() {
    for (int16_t i = 0; i < N_BAR_TIMERS; i++)
        if (!bar_timers[i].active) return i;
    return -1;
}

int16_t alloc_bar_timer() {
    int16_t i = free_bar_timer();
    if (i < 0) fatal_error(messages[MSG_IMPOSSIBLE]);
    return i;
}

void age_bar_timers() {
    for (int16_t i = 0; i < N_BAR_TIMERS; i++) {
        BarTimer* b = &bar_timers[i];
        if (!b->active) continue;
        // A bar handed over by a captured prey may arrive older than its
        // life; it falls at once rather than standing for ever.
        // The timer's cell is cleared whatever it holds by then.
        if (b->age >= bar_life) {
            if (in_grid(b->col, b->row)) maze[b->row][b->col] = CELL_EMPTY;
            b->active = 0;
            bar_fall(b->col, b->row, b->vertical);
        } else {
            if (bar_life - b->age == 20) draw_bar(b->col, b->row, b->vertical, BAR_EXPIRING);
            b->age++;
        }
    }
}

void clear_bar_timers() {
    for (int16_t i = 0; i < N_BAR_TIMERS; i++) bar_timers[i].active = 0;
}

// A stick that would reach into the side panel (x >= max_x - 80) is not
// drawn: a long stock shows as many sticks as fit.
void draw_stock_bar(int16_t lit, int16_t n) {
    int16_t k = bar_stock - n;
    if (k < 0 || k > (max_x - 85) / 7) return;
    int16_t x = static_cast<int16_t>(7 * k + 3);
    if (lit) {
        setfillstyle(SOLID_FILL, RED);
        bar(x - 1, max_y - 8, x + 1, max_y);
        setcolor(LIGHTRED);
        line(x, max_y - 8, x, max_y);
        setfillstyle(SOLID_FILL, BLACK);
    } else {
        setfillstyle(SOLID_FILL, BLACK);
        bar(x - 1, max_y - 8, x + 1, max_y);
    }
}
