// Moving and drawing actors: one cell per step, drawn at once. A step erases
// the 7-pixel strip the image leaves, puts the image at its new place and
// paints again the dots the image had covered in that strip. Also the
// wrap-around at the maze's edges, the knock-down of a standing bar, and for
// the player the retrace wait and the noting of the bar slot it passes.
#include "actors/actors.h"
#include "platform/graphics.h"
#include "board/board.h"
#include "state/state.h"
#include "sound/sfx.h"
#include "ui/ui.h"

namespace {

// The direction indexes of world.h's table.
enum { GO_UP, GO_DOWN, GO_LEFT, GO_RIGHT };
enum { AS_MOVER, AS_PREY };   // a prey chooses its image differently

// First image of each direction's pair: right 0-1, down 2-3, left 4-5, up 6-7.
const int first_image[4] = {6, 2, 4, 0};

void put_image(const unsigned char* image, int x, int y, int op) {
    if (image) putimage(x, y, image, op);
}

void set_cell(int col, int row, uint8_t code) {
    if (col >= 0 && row >= 0 && col < maze_cols && row < maze_rows && maze) maze[row][col] = code;
}

// The image after a step or a wrap, with what goes with it: the player's
// chomp, a chaser's frame toggle, a prey's frame count.
void draw_after_step(Actor* a, int go, int kind) {
    if (kind == AS_PREY) {
        put_image(a->images[a->anim & 7], a->x, a->y, COPY_PUT);
        a->anim = static_cast<int16_t>((a->anim + 1) % 8);
    } else if (a == &player) {
        put_image(a->images[first_image[go] + (ate_dot ? 1 : 0)], a->x, a->y, COPY_PUT);
        if (ate_dot) sfx_chomp();
    } else {
        put_image(a->images[first_image[go] + (a->anim ? 1 : 0)], a->x, a->y, COPY_PUT);
        a->anim = a->anim == 0 ? 1 : 0;
    }
}

void wrap_step(Actor* a, int go, int kind) {
    bar(a->x, a->y, a->x + 34, a->y + 34);
    if (a != &player) {
        for (int k = -2; k <= 2; k++) {
            if (go == GO_UP || go == GO_DOWN) repaint_row_dots(a->col, static_cast<int16_t>(a->row + k));
            else repaint_column_dots(static_cast<int16_t>(a->col + k), a->row);
        }
    }
    switch (go) {
    case GO_UP: a->row = static_cast<int16_t>(maze_rows - 3); break;
    case GO_DOWN: a->row = 2; break;
    case GO_LEFT: a->col = static_cast<int16_t>(maze_cols - 3); break;
    default: a->col = 2; break;
    }
    a->x = static_cast<int16_t>(CELL_PX * a->col - 14);
    a->y = static_cast<int16_t>(CELL_PX * a->row - 14);
    draw_after_step(a, go, kind);
}

void do_step(Actor* a, int go, int kind) {
    const bool is_player = kind != AS_PREY && a == &player;
    bool at_edge;
    switch (go) {
    case GO_UP: at_edge = a->row == 2; break;
    case GO_DOWN: at_edge = a->row + 3 == maze_rows; break;
    case GO_LEFT: at_edge = a->col == 2; break;
    default: at_edge = a->col + 3 == maze_cols; break;
    }
    if (at_edge) {
        wrap_step(a, go, kind);
        return;
    }

    // 1. Move.
    switch (go) {
    case GO_UP: a->row--; a->y = static_cast<int16_t>(a->y - 7); break;
    case GO_DOWN: a->row++; a->y = static_cast<int16_t>(a->y + 7); break;
    case GO_LEFT: a->col--; a->x = static_cast<int16_t>(a->x - 7); break;
    default: a->col++; a->x = static_cast<int16_t>(a->x + 7); break;
    }
    const int c = a->col, r = a->row, x = a->x, y = a->y;

    // 2. A standing bar whose code cell the leading edge reaches is knocked down.
    switch (go) {
    case GO_UP: knock_down_bar(static_cast<int16_t>(c + 2), static_cast<int16_t>(r - 2), 0); break;
    case GO_DOWN: knock_down_bar(static_cast<int16_t>(c + 2), static_cast<int16_t>(r + 2), 0); break;
    case GO_LEFT: knock_down_bar(static_cast<int16_t>(c - 2), static_cast<int16_t>(r + 2), 1); break;
    default: knock_down_bar(static_cast<int16_t>(c + 2), static_cast<int16_t>(r + 2), 1); break;
    }

    // 3. The player's erase and put start with a retrace (when enabled).
    if (is_player) wait_vretrace();

    // 4. Erase the strip the image has left.
    switch (go) {
    case GO_UP: bar(x, y + 35, x + 34, y + 41); break;
    case GO_DOWN: bar(x, y - 7, x + 34, y - 1); break;
    case GO_LEFT: bar(x + 35, y, x + 41, y + 34); break;
    default: bar(x - 7, y, x - 1, y + 34); break;
    }

    // 5. The image at its new place.
    draw_after_step(a, go, kind);

    // 6. Dots of the row or column of cells the block has left.
    switch (go) {
    case GO_UP: repaint_row_dots(a->col, static_cast<int16_t>(r + 3)); break;
    case GO_DOWN: repaint_row_dots(a->col, static_cast<int16_t>(r - 3)); break;
    case GO_LEFT: repaint_column_dots(static_cast<int16_t>(c + 3), a->row); break;
    default: repaint_column_dots(static_cast<int16_t>(c - 3), a->row); break;
    }

    // 7. The player notes a slot lying exactly across its path, by the slot's
    // code at the leading edge's first cell.
    if (!is_player) return;
    switch (go) {
    case GO_UP:
        if (maze_at(c - 2, r - 2) == CELL_HSLOT) {
            slot_col = static_cast<int16_t>(c + 2); slot_row = static_cast<int16_t>(r - 2); slot_horizontal = 1;
        }
        break;
    case GO_DOWN:
        if (maze_at(c - 2, r + 2) == CELL_HSLOT) {
            slot_col = static_cast<int16_t>(c + 2); slot_row = static_cast<int16_t>(r + 2); slot_horizontal = 1;
        }
        break;
    case GO_LEFT:
        if (maze_at(c - 2, r - 2) == CELL_VSLOT) {
            slot_col = static_cast<int16_t>(c - 2); slot_row = static_cast<int16_t>(r + 2); slot_horizontal = 0;
        }
        break;
    default:
        if (maze_at(c + 2, r - 2) == CELL_VSLOT) {
            slot_col = static_cast<int16_t>(c + 2); slot_row = static_cast<int16_t>(r + 2); slot_horizontal = 0;
        }
        break;
    }
}

// A monster's start cell is marked 13 over a dot and 12 otherwise. A second
// monster starting on the same cell finds the first one's mark and keeps the
// dot under it.
void mark_start_cell(const Actor* a) {
    uint8_t code = maze_at(a->col, a->row);
    bool dot = code == CELL_DOT || code == CELL_ACTOR_DOT;
    set_cell(a->col, a->row, dot ? CELL_ACTOR_DOT : CELL_ACTOR);
}

// Paints the dots of five cells; the fill is left solid black, as play needs it.
void repaint_cells(const int cols[5], const int rows[5]) {
    setfillstyle(SOLID_FILL, YELLOW);
    for (int i = 0; i < 5; i++) {
        if (maze_at(cols[i], rows[i]) & 1) draw_dot(static_cast<int16_t>(cols[i]), static_cast<int16_t>(rows[i]));
    }
    setfillstyle(SOLID_FILL, BLACK);
}

}  // namespace

void draw_actor(Actor* actor, int16_t op) {
    int16_t go = dir_index(actor->dir);
    if (go < 0) return;
    put_image(actor->images[first_image[go]], actor->x, actor->y, op);
}

void step_up(Actor* actor) { do_step(actor, GO_UP, AS_MOVER); }
void step_down(Actor* actor) { do_step(actor, GO_DOWN, AS_MOVER); }
void step_left(Actor* actor) { do_step(actor, GO_LEFT, AS_MOVER); }
void step_right(Actor* actor) { do_step(actor, GO_RIGHT, AS_MOVER); }

void step_actor(Actor* actor, int16_t dir) {
    int16_t go = dir_index(dir);
    if (go >= 0) do_step(actor, go, AS_MOVER);
}

void step_prey(Actor* actor, int16_t dir) {
    int16_t go = dir_index(dir);
    if (go >= 0) do_step(actor, go, AS_PREY);
}

void repaint_row_dots(int16_t col, int16_t row) {
    const int cols[5] = {col, col - 1, col + 1, col - 2, col + 2};
    const int rows[5] = {row, row, row, row, row};
    repaint_cells(cols, rows);
}

void repaint_column_dots(int16_t col, int16_t row) {
    const int cols[5] = {col, col, col, col, col};
    const int rows[5] = {row, row - 1, row - 2, row + 1, row + 2};
    repaint_cells(cols, rows);
}

void place_actor(Actor* actor) {
    actor->col = actor->start_col;
    actor->row = actor->start_row;
    actor->x = static_cast<int16_t>(CELL_PX * actor->col - 14);
    actor->y = static_cast<int16_t>(CELL_PX * actor->row - 14);
    actor->dir = static_cast<int8_t>(actor->start_dir);
    actor->anim = 0;
    actor->trap_count = 0;
    actor->trap_state = TRAP_FREE;
    const int16_t go = dir_index(actor->dir);
    put_image(actor->images[go < 0 ? 0 : first_image[go]], actor->x, actor->y, COPY_PUT);
}

void place_chasers() {
    for (int16_t i = 0; i < n_chasers; i++) {
        place_actor(&chasers[i]);
        chasers[i].trap_state = has_door != 0 ? TRAP_PEN : TRAP_FREE;
        mark_start_cell(&chasers[i]);
    }
}

void place_prey() {
    for (int16_t i = 0; i < n_prey; i++) {
        if (prey[i].trap_state == TRAP_GONE) continue;   // captured for the rest of the level
        place_actor(&prey[i]);
        mark_start_cell(&prey[i]);
    }
}

int16_t within_reach(const Actor* actor, int16_t n) {
    int dc = actor->col - player.col;
    int dr = actor->row - player.row;
    if (dc < 0) dc = -dc;
    if (dr < 0) dr = -dr;
    return dc + dr <= n ? 1 : 0;
}
