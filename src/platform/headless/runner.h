// The zumpek-headless runner's command line, and the text of its sound log.
// Kept in the backend library so that tests can check them as functions.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless/headless.h"

struct HlTickFile { int32_t tick; std::string path; };

struct HlRunnerOptions {
    std::string dir;            // --dir: the game's data (and its own files, unless installed)
    bool keep_nothing = false;  // --keep-nothing: write into a temporary directory only
    std::string config;         // --config FILE: the player's settings (its [keys])
    std::string keys;           // --keys: key script file
    std::vector<HlTickFile> shots;   // --shot TICK:FILE.png
    std::vector<HlTickFile> dumps;   // --dump TICK:FILE.json
    std::string shot_at_exit;   // --shot-at-exit FILE.png
    std::string sound_log;      // --sound-log FILE
    int32_t max_ticks = 0;      // --max-ticks N (0 = no limit)
    std::string record;         // --record FILE: keep the run as a replay
    std::string replay;         // --replay FILE: play a replay back instead of keys
    std::string dump_at_exit;   // --dump-at-exit FILE.json
    bool help = false;          // --help
};

// Returns 1 when the arguments are good (options filled in), 0 with a
// reason in `error` otherwise. "--name VALUE" and "--name=VALUE" both work.
int hl_runner_parse(int argc, const char* const* argv, HlRunnerOptions* out, std::string* error);
const char* hl_runner_usage();

// The whole runner: parses the arguments and runs `entry` (the game's
// game_main) under the options; --dump files are written by `dump`
// (hl_set_dump). Usage errors return 2 (message and usage on
// standard error), --help returns 0 after printing the usage; otherwise the
// process ends with the program's own exit status, 3 when it waits for a
// key after the script ended, or 4 at the tick limit, after the shot at exit
// and the sound log have been written. A replay ends with 0 when the game
// ends in the recorded state, 5 when a field differs, 6 when a data file
// differs, and 1 (before the game starts) when the replay cannot be read.
//
// Directories: `installed_data` (the installed data's place relative to the
// program, as the build knows it; null for a program with no installed
// data) lets the runner find the game without --dir, and keeps it from
// writing into an installed data directory: the game then reads that
// directory with the player's own (hl_player_dir) over it and writes only
// into the player's. A --dir that is not installed data is a build's or a
// copy's: the game runs in it, reading and writing there. --keep-nothing
// sends every write into a temporary directory (holding copies of the
// player's files, so the run sees the same) that is removed at the end.
//
// --config FILE is read by `config` (the game's own config reader; null:
// the option is refused), which returns 1, or 0 with the problems in its
// string; a run never reads the player's zumpek.ini by itself.
typedef int (*HlConfigFn)(const char* path, std::string* problems);
int hl_runner_main(int argc, const char* const* argv, void (*entry)(), HlDumpFn dump = nullptr,
                   const char* installed_data = nullptr, HlConfigFn config = nullptr);

// The sound log kept in memory (hl_sound_log_keep) as text: one line "MS HZ"
// per speaker change (hl_sound_log_line). --sound-log writes the same lines.
std::string hl_sound_log_text();
