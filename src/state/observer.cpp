// The one observer of the game's events, and the count of frames played.
#include "state/observer.h"

#include "state/world.h"

namespace {
GameObserver g_observer = nullptr;
}  // namespace

void game_observe(GameObserver observer) { g_observer = observer; }

GameObserver game_observer() { return g_observer; }

void game_event(int16_t event, int32_t value) {
    if (g_observer) g_observer(event, value);
}

int32_t game_frames() { return frames_played; }

void game_frame_ended() {
    frames_played++;
    game_event(GAME_EVENT_FRAME_END, frames_played);
}
