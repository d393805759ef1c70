// What the game tells an observer while it runs: a bot that plays it, a
// fuzzer, a recorder of replays. One observer at a time; without one the
// game reports nothing and runs exactly as it does for the player.
#pragma once
#include <cstdint>

enum : int16_t {
    GAME_EVENT_GAME_START = 0,   // "New Game" was chosen; value 0
    GAME_EVENT_GAME_END = 1,     // the game's levels are over, before its end screens; value: the score
    GAME_EVENT_LIFE_START = 2,   // a life begins, before the actors are placed; value: the lives left
    GAME_EVENT_FRAME_END = 3,    // a frame of play ended (after its clock wait); value: frames of play since
                                 //   world_reset, this one included
    GAME_EVENT_LIFE_END = 4,     // a life ended; value: PLAY_WON, PLAY_DIED or PLAY_ABANDONED
    GAME_EVENT_SCREEN = 5,       // a menu, box or screen is drawn and now waits for keys; value: SCREEN_*
    GAME_EVENT_KEY_READ = 6,     // read_key returned a key (keys a flush discards included); value: its code
    GAME_EVENT_SCORE_KEPT = 7    // a new entry is in the score file, now written; value: its rank (1 = best)
};

// The screens of GAME_EVENT_SCREEN. Each is reported after it has discarded
// the keys typed before it, so a key given now is the first it reads.
enum : int16_t {
    SCREEN_MAIN_MENU = 0,     // the main menu
    SCREEN_QUESTION = 1,      // a Yes/No question (abandon game, exit game)
    SCREEN_NOTICE = 2,        // a box that any key closes (not implemented, credits)
    SCREEN_PAUSE = 3,         // play paused (W): any key goes on
    SCREEN_GAME_OVER = 4,     // the game-over picture
    SCREEN_HIGH_SCORES = 5,   // the high-score table
    SCREEN_NAME_ENTRY = 6     // the name field of a new high score
};

typedef void (*GameObserver)(int16_t event, int32_t value);

// Sets the observer (nullptr: none). world_reset keeps it.
void game_observe(GameObserver observer);
// The observer set now (nullptr: none), for one that passes events on.
GameObserver game_observer();
// Reports an event to the observer, if there is one.
void game_event(int16_t event, int32_t value);
// Frames of play since world_reset (the value of the last GAME_EVENT_FRAME_END).
int32_t game_frames();
// Counts one frame of play and reports GAME_EVENT_FRAME_END.
void game_frame_ended();
