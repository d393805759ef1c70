// Actors and monsters: steps and drawing, chasers, prey.
#pragma once
#include <cstdint>
#include "state/world.h"

// ---- Steps and drawing ----
// Draws the first image of the pair facing actor->dir at (x, y) with `op`
// (COPY_PUT or OR_PUT); nothing for a direction that is not one of the four.
void draw_actor(Actor* actor, int16_t op);
// One cell up / down / left / right: erases the strip left behind, repaints
// its dots, knocks down a bar the block runs into, wraps at the grid's edge
// and draws the next image (the player also eats and notes the slot passed).
void step_up(Actor* actor);
void step_down(Actor* actor);
void step_left(Actor* actor);
void step_right(Actor* actor);
// The step of `dir` for the player and chasers; nothing for another code.
void step_actor(Actor* actor, int16_t dir);
// The step of `dir` for a prey (its images run 0..7 whatever the direction).
void step_prey(Actor* actor, int16_t dir);
// Paints the dots of the five cells of row `row` centred on `col` (or of
// column `col` centred on `row`); the fill is left solid black.
void repaint_row_dots(int16_t col, int16_t row);
void repaint_column_dots(int16_t col, int16_t row);
// Puts the actor at its start (cell, pixel position, direction), frees it
// (TRAP_FREE, counters 0) and draws its image for the start direction.
void place_actor(Actor* actor);
// Places the first n_chasers chasers (TRAP_PEN when the level has a door)
// and marks their start cells; place_prey the same for the prey not yet
// captured.
void place_chasers();
void place_prey();
// 1 when the Manhattan distance between the actor's centre and the player's
// is at most n, else 0.
int16_t within_reach(const Actor* actor, int16_t n);

// ---- Chasers ----
// Chaser i's part of a frame: leaving the pen, a hold by a bar, its step and
// the catch. 1 when it caught the player (the death is shown), else 0.
int16_t update_chaser(int16_t i);
// Of the two ways a and b, the one a chaser at (col, row) takes: the one
// nearer the player, except about once in chase_odds choices (a coin toss).
int16_t chase_choice(int16_t col, int16_t row, int16_t a, int16_t b);
// Shows the death: the player drawn over the chaser, the death sound, 1 s.
void kill_player();

// ---- Prey ----
// Prey i's part of a frame: a hold by a bar, its step and its capture. 1
// when the player captured it in this frame, else 0 (also for a prey
// captured before).
int16_t update_prey(int16_t i);
// Of the two ways a and b, the one a prey at (col, row) takes: the one
// farther from the player about once in flee_odds choices, else a coin toss.
int16_t flee_choice(int16_t col, int16_t row, int16_t a, int16_t b);
// The capture: the prey is erased and gone (TRAP_GONE), its bar stands on
// under a timer, 100 points with a pop-up, one more bar in stock.
void capture_prey(Actor* actor);

// ---- What chasers and prey share (monsters.cpp) ----
// Fills exit_open for the 5x5 block centred on (col, row) (an exit at the
// grid's edge is open: the step wraps) and returns how many are open, 0..4.
// A block outside the grid is fatal.
int16_t count_exits(int16_t col, int16_t row);
// A coin toss between a and b with the game's generator (one draw).
int16_t coin_choice(int16_t a, int16_t b);
// 1 when a standing bar's code lies across the 5x5 block centred on
// (col, row), else 0.
int16_t touches_bar(int16_t col, int16_t row);
// Clears the code of the first bar found across the block (as touches_bar
// finds it); nothing when there is none.
void release_bar(int16_t col, int16_t row);
// The way-choice table shared by chasers and prey: the new direction code for
// a monster at (m->col, m->row) moving m->dir, from n = count_exits(...) and
// exit_open. `choose` weighs two ways (chase_choice or flee_choice); while
// `in_pen` is set the table's picks are plain coin tosses.
typedef int16_t (*WayChoiceFn)(int16_t col, int16_t row, int16_t a, int16_t b);
int16_t choose_way(const Actor* m, int16_t n, WayChoiceFn choose, int16_t in_pen);

// Pieces of a monster's frame shared by chasers and prey (`share` is the
// monster's part of trap_bonus: 1 for a chaser, 3 for a prey).
// The player's distance to the cell one step from (col, row) toward `dir`
// (no wrap-around).
int16_t distance_after_step(int16_t col, int16_t row, int16_t dir);
// 1 and the code cell of the first bar across the block in *bar_col,
// *bar_row; 0 when there is none (the outputs are then left alone).
int16_t find_bar_across(int16_t col, int16_t row, int16_t* bar_col, int16_t* bar_row);
// Draws the bar that holds m in `style`.
void draw_held_bar(const Actor* m, int16_t style);
// BAR_EXPIRING in the last 20 frames of m's hold, else BAR_STANDING.
int16_t held_bar_style(const Actor* m);
// The hold is over: the bar goes, its slot shows empty, it is back in the
// stock and `share` leaves the bonus.
void end_hold(Actor* m, int16_t share);
// A held monster whose bar has gone without its hold ending is free again
// and takes `share` out of the bonus.
void drop_lost_hold(Actor* m, int16_t share);
// The first frame of a hold: `share` joins the bonus and the score grows by
// 100 points per unit of it, shown as a pop-up where the monster stands.
void pay_hold(const Actor* m, int16_t share);
// Counts one held frame; the first takes the bar's kind and cell.
void count_hold(Actor* m);
// The hold part of a monster's frame: a lost hold let go, then, while a bar
// lies across the block, the hold paid on its first frame and counted.
// 1 when a bar holds m in this frame; 0 when m is free to move (a hold that
// reached bar_life has ended; trap_count is then 0). Inline: every monster
// runs it every frame.
int16_t hold_monster(Actor* m, int16_t share);
// A step's leading edge reached the code cell (col, row) of a standing bar
// (vertical or not): the bar falls (bar_fall) with a chomp. Nothing when the
// cell holds no such bar (the test every step makes, inline).
void knock_down_standing_bar(int16_t col, int16_t row, uint8_t vertical);
inline void knock_down_bar(int16_t col, int16_t row, uint8_t vertical) {
    if (maze_at(col, row) == (vertical ? CELL_VBAR : CELL_HBAR)) knock_down_standing_bar(col, row, vertical);
}
// A pop-up of `points` where the monster stands (the oldest pop-up is
// reused when every slot is in use).
void show_points(const Actor* m, int32_t points);

// ---- Inline definitions ----
inline int16_t hold_monster(Actor* m, int16_t share) {
    drop_lost_hold(m, share);
    if (touches_bar(m->col, m->row)) {
        if (m->trap_count == bar_life) {
            end_hold(m, share);
        } else {
            if (m->trap_count == 0) pay_hold(m, share);
            count_hold(m);
            return 1;
        }
    }
    m->trap_count = 0;
    return 0;
}
