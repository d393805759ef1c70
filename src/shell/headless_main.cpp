// zumpek-headless: the game with virtual time, scripted keys, screenshots,
// state dumps and a sound log, for scripted checks and replays.
#include <string>
#include <sys/stat.h>

#include "platform/headless/runner.h"
#include "platform/options.h"
#include "shell/cmdline.h"
#include "shell/replay_source.h"
#include "shell/shell.h"
#include "state/world_json.h"

// Where the install puts the data, relative to this program's directory
// (set by the install rules); a build tree has none, and --dir names it.
#ifndef ZP_DATA_FROM_BIN
#define ZP_DATA_FROM_BIN "../share/zumpek/data"
#endif

namespace {
// --config FILE: the game's own reading of zumpek.ini, of which a headless
// run takes the keys; a file that is not there is a mistake here.
int read_config(const char* path, std::string* problems) {
    struct stat st;
    if (stat(path, &st) != 0) {
        *problems = std::string("zumpek-headless: no config file ") + path + "\n";
        return 0;
    }
    PcOptions scratch = pc_options;
    return config_load(path, &scratch, problems) == 0;
}
}  // namespace

int main(int argc, char** argv) {
    game_replay_register();
    return hl_runner_main(argc, argv, game_main, world_json, ZP_DATA_FROM_BIN, read_config);
}
