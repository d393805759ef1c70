// Prey: the monsters that run from the player, are held by bars for three
// times a chaser's share of the bonus, and are captured for points and a bar.
#include "actors/actors.h"

#include "platform/dos.h"
#include "platform/graphics.h"
#include "board/board.h"
#include "sound/sfx.h"

// Runs from the player only about once in flee_odds choices, otherwise tosses
// a coin. The level loader refuses odds of 0; a world set up by hand with 0
// divides by nothing: every choice is then a toss.
int16_t flee_choice(int16_t col, int16_t row, int16_t a, int16_t b) {
    int16_t da = distance_after_step(col, row, a);
    int16_t db = distance_after_step(col, row, b);
    int r = dos_rand();
    if (flee_odds != 0 && r % flee_odds == 0) {
        if (da > db) return a;
        if (db > da) return b;
    }
    return (dos_rand() & 1) ? a : b;
}

void capture_prey(Actor* p) {
    bar(p->x, p->y, p->x + 34, p->y + 34);
    maze[p->row][p->col] &= 1;
    // The dots under the prey stay in the grid; show them again.
    for (int16_t r = p->row - 2; r <= p->row + 2; ++r) repaint_row_dots(p->col, r);

    if (p->trap_state == TRAP_VBAR || p->trap_state == TRAP_HBAR) {
        // The bar keeps standing for the rest of its life under a timer. A
        // bar that runs a timer of its own already keeps that one: a second
        // would let it fall, and come back to the stock, twice.
        const bool timed = bar_timer_running(p->trap_col, p->trap_row);
        int16_t k = timed ? -1 : free_bar_timer();
        if (timed) {
            draw_held_bar(p, BAR_STANDING);
        } else if (k >= 0) {
            bar_timers[k].active = 1;
            bar_timers[k].age = static_cast<int16_t>(p->trap_count + 1);
            bar_timers[k].col = p->trap_col;
            bar_timers[k].row = p->trap_row;
            bar_timers[k].vertical = (p->trap_state == TRAP_VBAR) ? 1 : 0;
            draw_held_bar(p, BAR_STANDING);
        } else {
            // Every timer is in use: the bar falls now, as its timer would
            // have let it fall, and is back in the player's hand.
            bar_fall(p->trap_col, p->trap_row, p->trap_state == TRAP_VBAR ? 1 : 0);
        }
        trap_bonus = static_cast<int16_t>(trap_bonus - 3);
    }
    p->trap_state = TRAP_GONE;
    sfx_chomp();
    sfx_chomp();

    bar_stock = static_cast<int16_t>(bar_stock + 1);
    draw_stock_bar(1, static_cast<int16_t>(bars_out + 1));
    score += 100;
    show_points(p, 100);
    show_score(score);
}

int16_t update_prey(int16_t i) {
    Actor* p = &prey[i];
    const int16_t share = 3;

    if (p->trap_state == TRAP_GONE) return 0;

    if (hold_monster(p, share)) {
        if (within_reach(p, 1)) {
            capture_prey(p);
            return 1;
        }
        // A held prey goes on animating where it stands.
        if (p->images[p->anim])
            putimage(p->x, p->y, p->images[p->anim], within_reach(p, 3) ? OR_PUT : COPY_PUT);
        p->anim = static_cast<int16_t>((p->anim + 1) % 8);
        draw_held_bar(p, held_bar_style(p));
        return 0;
    }

    if (within_reach(p, 2)) {
        capture_prey(p);
        return 1;
    }

    int16_t n = count_exits(p->col, p->row);
    p->dir = choose_way(p, n, flee_choice, 0);
    if (n == 0) return 0;
    maze[p->row][p->col] &= 1;
    step_prey(p, p->dir);
    maze[p->row][p->col] = static_cast<uint8_t>((maze[p->row][p->col] & 1) + CELL_ACTOR);

    if (within_reach(p, 3)) {
        capture_prey(p);
        return 1;
    }
    if (within_reach(p, 4)) draw_actor(&player, OR_PUT);
    return 0;
}
