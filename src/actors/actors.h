// Actors and monsters: steps and drawing, chasers, prey.
#pragma once
#include <cstdint>
#include "play/world.h"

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
