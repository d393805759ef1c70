// Actors and monsters: steps and drawing, chasers, prey.
#pragma once
#include <cstdint>
#include "state/world.h"

// Steps and drawing
void draw_actor(Actor* actor, int16_t op);
void step_up(Actor* actor);
void step_down(Actor* actor);
void step_left(Actor* actor);
void step_right(Actor* actor);
void step_actor(Actor* actor, int16_t dir);
void step_prey(Actor* actor, int16_t dir);
void repaint_row_dots(int16_t col, int16_t row);
void repaint_column_dots(int16_t col, int16_t row);
void place_actor(Actor* actor);
void place_chasers();
void place_prey();
int16_t within_reach(const Actor* actor, int16_t n);

// Chasers
int16_t update_chaser(int16_t i);
int16_t count_exits(int16_t col, int16_t row);
int16_t dir_index(int16_t dir);
int16_t chase_choice(int16_t col, int16_t row, int16_t a, int16_t b);
int16_t coin_choice(int16_t a, int16_t b);
int16_t touches_bar(int16_t col, int16_t row);
void release_bar(int16_t col, int16_t row);
void kill_player();

// Prey
int16_t update_prey(int16_t i);
int16_t flee_choice(int16_t col, int16_t row, int16_t a, int16_t b);
void capture_prey(Actor* actor);

// The way-choice table shared by chasers and prey: the new direction code for
// a monster at (m->col, m->row) moving m->dir, from n = count_exits(...) and
// exit_open. `choose` weighs two ways (chase_choice or flee_choice); while
// `in_pen` is set the table's picks are plain coin tosses.
typedef int16_t (*WayChoiceFn)(int16_t col, int16_t row, int16_t a, int16_t b);
int16_t choose_way(const Actor* m, int16_t n, WayChoiceFn choose, int16_t in_pen);

// Pieces of a monster's frame shared by chasers and prey (`share` is the
// monster's part of trap_bonus: 1 for a chaser, 3 for a prey).
int16_t distance_after_step(int16_t col, int16_t row, int16_t dir);
int16_t find_bar_across(int16_t col, int16_t row, int16_t* bar_col, int16_t* bar_row);
void draw_held_bar(const Actor* m, int16_t style);
int16_t held_bar_style(const Actor* m);
void end_hold(Actor* m, int16_t share);
void drop_lost_hold(Actor* m, int16_t share);
void pay_hold(const Actor* m, int16_t share);
void count_hold(Actor* m);
