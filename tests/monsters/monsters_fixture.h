// Small hand-made grids and a clean world for the monster tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "state/world.h"

// The game's random generator, written out from its definition, to predict
// the numbers the monsters draw.
struct RandModel {
    uint32_t seed = 1;
    int next() {
        seed = seed * 22695477u + 1u;
        return static_cast<int>((seed >> 16) & 0x7FFF);
    }
    int nth(int k) {  // the k-th number from the start, counting from 1
        RandModel m;
        int v = 0;
        for (int i = 0; i < k; ++i) v = m.next();
        return v;
    }
};

// How many numbers dos_rand has given since the generator was reset
// (draws one more to find out).
int draws_so_far();

// A fresh screen and world: no actors, no pop-ups or timers, score and
// counters at 0, generator at its start, sound off.
void fresh_world();

// Builds the grid from a coarse map in which every character is a 5x5 block
// of cells, in the level sources' alphabet (level_cell_code): '#' wall,
// ' ' empty, '.' dots. A coarse block (cx, cy) has its
// centre cell at (5*cx + 2, 5*cy + 2). Outside the grid lie rows full of
// `outside_rows` and columns of `outside_cols`, so a read beyond the edge
// finds them.
// The grid build_grid made is the fixture's own memory: it leaves the world
// state here (every test calls it before it ends, or fresh_world does).
void take_back_grid();
void build_grid(const std::vector<std::string>& coarse, uint8_t outside_rows = CELL_WALL,
                uint8_t outside_cols = CELL_WALL);

// Puts a monster with its centre at (col, row), moving `dir`, its cell marked.
Actor* put_chaser(int col, int row, int16_t dir, int16_t state = TRAP_FREE);
Actor* put_prey(int col, int row, int16_t dir);
void put_player(int col, int row);

std::vector<uint8_t> screen_copy();
