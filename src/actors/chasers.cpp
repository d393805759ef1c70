// Chasers: the monsters that hunt the player, leave the pen through its
// door and catch the player. What they share with the prey is in
// monsters.cpp.
#include "actors/actors.h"

#include "platform/dos.h"
#include "platform/graphics.h"
#include "board/board.h"
#include "state/state.h"
#include "sound/sfx.h"

// Follows the player except about once in chase_odds choices. The level
// loader refuses odds of 0; a world set up by hand with 0 divides by
// nothing: every choice is then a toss.
int16_t chase_choice(int16_t col, int16_t row, int16_t a, int16_t b) {
    int r = dos_rand();
    if (chase_odds != 0 && r % chase_odds != 0) {
        int16_t da = distance_after_step(col, row, a);
        int16_t db = distance_after_step(col, row, b);
        if (da < db) return a;
        if (db < da) return b;
    }
    return (dos_rand() & 1) ? a : b;
}

void kill_player() {
    draw_actor(&player, OR_PUT);
    sfx_death();
    delay(1000);
}

int16_t update_chaser(int16_t i) {
    Actor* c = &chasers[i];
    const int16_t share = 1;

    if (c->trap_state == TRAP_PEN) {
        // The door is found only at the corner of the line beyond the block,
        // that is, when the chaser stands exactly in line with it.
        int16_t way = 0;
        if (maze_at(c->col - 2, c->row + 3) == CELL_HDOOR) way = DIR_DOWN;
        else if (maze_at(c->col - 2, c->row - 3) == CELL_HDOOR) way = DIR_UP;
        else if (maze_at(c->col - 3, c->row - 2) == CELL_VDOOR) way = DIR_LEFT;
        else if (maze_at(c->col + 3, c->row - 2) == CELL_VDOOR) way = DIR_RIGHT;
        if (way) {
            // As every move: the cell left keeps its dot, the cell entered
            // is marked over the dot it may hold.
            maze[c->row][c->col] &= 1;
            c->trap_state = TRAP_FREE;
            step_actor(c, way);
            c->dir = way;
            maze[c->row][c->col] = static_cast<uint8_t>((maze[c->row][c->col] & 1) + CELL_ACTOR);
            goto after_move;
        }
    } else {
        if (hold_monster(c, share)) {
            if (within_reach(c, 1)) {
                kill_player();
                return 1;
            }
            if (within_reach(c, 4))
                draw_actor(c, OR_PUT);
            else if (c->trap_count % 4 == 0)
                draw_actor(c, COPY_PUT);
            draw_held_bar(c, held_bar_style(c));
            return 0;
        }
        // Not held.
        if (within_reach(c, 2)) {
            draw_actor(c, OR_PUT);
            kill_player();
            return 1;
        }
    }

    {
        int16_t n = count_exits(c->col, c->row);
        c->dir = choose_way(c, n, chase_choice, c->trap_state == TRAP_PEN);
        if (n == 0) return 0;
        maze[c->row][c->col] &= 1;
        step_actor(c, c->dir);
        maze[c->row][c->col] = static_cast<uint8_t>((maze[c->row][c->col] & 1) + CELL_ACTOR);
    }

after_move:
    if (within_reach(c, 3)) {
        kill_player();
        return 1;
    }
    if (within_reach(c, 4)) draw_actor(&player, OR_PUT);
    return 0;
}
