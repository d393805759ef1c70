// zumpek-headless: the game with virtual time, scripted keys, screenshots,
// state dumps and a sound log, for scripted checks and replays.
#include "platform/headless/runner.h"
#include "shell/replay_source.h"
#include "shell/shell.h"
#include "state/world_json.h"

int main(int argc, char** argv) {
    game_replay_register();
    return hl_runner_main(argc, argv, game_main, world_json);
}
