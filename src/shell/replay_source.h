// What a replay keeps of the game's state, for the executables (main and the
// headless runner) to register with the platform's replays.
#pragma once
#include "platform/replay.h"
#include "state/observer.h"
#include "state/world.h"

inline void game_replay_state(ReplayState* s) {
    const Tally& t = world.tally;
    s->score = t.score;
    s->lives = t.lives;
    s->level_number = t.level_number;
    s->file_number = t.file_number;
    s->dots_eaten = t.dots_eaten;
}

// The observer that tells the replays which rank a kept score took (the
// platform keeps the game that made the entry as a replay of that rank, and
// moves the replays of the entries below down), then passes every event on
// to the observer that was set before it.
inline GameObserver game_replay_next = nullptr;
inline void game_replay_observer(int16_t event, int32_t value) {
    if (event == GAME_EVENT_SCORE_KEPT) replay_score_kept(value);
    if (game_replay_next) game_replay_next(event, value);
}

// The state source, the score table as the player's own file (it travels
// inside a replay, so a game replays the same on another machine), and the
// observer above in front of the one set now.
inline void game_replay_register() {
    replay_set_state_source(game_replay_state);
    replay_add_player_file("score.scr");
    if (game_observer() != game_replay_observer) {
        game_replay_next = game_observer();
        game_observe(game_replay_observer);
    }
}
