// What a replay keeps of the game's state, for the executables (main and the
// headless runner) to register with the platform's replays.
#pragma once
#include "platform/replay.h"
#include "state/world.h"

inline void game_replay_state(ReplayState* s) {
    const Tally& t = world.tally;
    s->score = t.score;
    s->lives = t.lives;
    s->level_number = t.level_number;
    s->file_number = t.file_number;
    s->dots_eaten = t.dots_eaten;
}

// The state source, and the score table as the player's own file (it
// travels inside a replay, so a game replays the same on another machine).
inline void game_replay_register() {
    replay_set_state_source(game_replay_state);
    replay_add_player_file("score.scr");
}
