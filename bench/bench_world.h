// The game's world for the benchmarks that play, on the headless screen.
#pragma once
#include "files/files.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "scores/scores.h"
#include "state/state.h"
#include "state/world.h"

// As start-up leaves it: every global reset, the pop-up texts and the score
// table allocated, the table read from "score.scr" in the working directory.
inline void bench_world_start() {
    world_reset();
    alloc_popup_texts();
    alloc_scores();
    load_scores("score.scr");
}

// Before a level is set up: a fresh screen and clock, no sound and no
// retrace waits (they only cost time here), the panel picture loaded.
inline void bench_level_start() {
    hl_reset();
    gfx_open_vga();
    sound_on = 0;
    vsync_on = 0;
    panel_image = load_image("tablero.cim");
}
