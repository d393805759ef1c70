// Speaker effects. Each blocks until it ends and leaves the speaker silent;
// none touches the speaker while sound_on is 0.
#pragma once
#include <cstdint>

void sfx_sweep(int16_t start, int16_t end, int16_t step, int16_t tone_ms, int16_t repeats, int16_t gap_ms);
void sfx_death();
void sfx_chomp();
void sfx_bar_drop();
void sfx_restart();
