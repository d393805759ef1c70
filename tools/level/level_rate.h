// The difficulty meter: plays one level with the soak bot's brain, game
// after game, each from the level's start with nine lives, on fixed seeds,
// and sums up how the games went.
//
// A plain C-style interface, so that the same code serves the level tool and
// a level designer built for the browser (called from a worker there):
//   - the level comes in memory, as the bytes of its .bin file;
//   - the files it names (sprite sets, wall tile) and the side panel
//     (tablero.cim) are read from `data_dir`, through the game's own loaders;
//     the level itself is handed to the loader from a private scratch
//     directory (made under $TMPDIR or /tmp, removed before returning);
//   - nothing ends the process and nothing is printed: every failure comes
//     back as a status and a line in `error`.
// It uses the game's global state (the world, the headless screen and clock,
// the platform's file options): call it when no game runs in the process,
// from one thread. The world is left reset.
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    LEVEL_RATE_OK = 0,
    LEVEL_RATE_BAD_LEVEL = 1,     // not a level file, or the game's loader refuses it
    LEVEL_RATE_MISSING_FILE = 2,  // a file it needs is not in data_dir
    LEVEL_RATE_FAILED = 3,        // the game stopped by itself, or a scratch file could not be made
    LEVEL_RATE_CANCELLED = 4      // the progress callback asked to stop
};

enum { LEVEL_RATE_DEFAULT_GAMES = 200, LEVEL_RATE_MAX_GAMES = 100000, LEVEL_RATE_LIVES = 9 };

// A game stops unwon (and counts as lost) when no dot was eaten for this many
// frames, or when it has lasted this many frames in all.
enum { LEVEL_RATE_STALL_FRAMES = 3000, LEVEL_RATE_GAME_FRAMES = 60000 };

typedef struct LevelRating {
    int games;                  // games played
    int won;                    // games that ate the last dot
    int stalled;                // games stopped for no progress (counted as lost)
    long lives_lost;            // lives lost over all games (a lost game loses all nine)
    long frames;                // frames of play over all games
    long median_frames_won;     // median of the won games' frames (the lower middle
                                // of an even count); -1 when none was won
    double share_won;           // won / games
    double share_low;           // 95 % interval of the share (Wilson score)
    double share_high;
    double lives_lost_per_play; // lives_lost / games
} LevelRating;

// Called after every game with the games done so far; a non-zero answer
// stops the rating (LEVEL_RATE_CANCELLED, `out` holds the games done).
typedef int (*LevelRateProgress)(void* ctx, int done, int games);

// Rates the level `bin` (len bytes, a whole .bin file) with `games` games
// (1 .. LEVEL_RATE_MAX_GAMES). Game k (0-based) seeds the bot's random wrong
// turns with k + 1 and starts the game's own random numbers (k mod 1024) * 97
// draws after their start, so the same level gives the same figures on
// every run.
// `progress` may be null. `error` (may be null, `error_len` bytes) gets a
// one-line reason when the result is not LEVEL_RATE_OK.
int level_rate(const uint8_t* bin, size_t len, const char* data_dir, int games, LevelRating* out,
               LevelRateProgress progress, void* progress_ctx, char* error, size_t error_len);

#ifdef __cplusplus
}  // extern "C"
#endif
