// zumpek-headless: the game with virtual time, scripted keys, screenshots,
// state dumps and a sound log, for scripted checks and replays.
#include "platform/headless/runner.h"
#include "shell/replay_source.h"
#include "shell/shell.h"
#include "state/world_json.h"

// Where the install puts the data, relative to this program's directory
// (set by the install rules); a build tree has none, and --dir names it.
#ifndef ZP_DATA_FROM_BIN
#define ZP_DATA_FROM_BIN "../share/zumpek/data"
#endif

int main(int argc, char** argv) {
    game_replay_register();
    return hl_runner_main(argc, argv, game_main, world_json, ZP_DATA_FROM_BIN);
}
