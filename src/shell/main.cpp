// The game executable's entry.
#include <cstring>

#include "platform/options.h"
#include "shell/replay_source.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
    game_replay_register();
    // --record FILE / --replay FILE (the full command line is parsed elsewhere).
    for (int i = 1; i + 1 < argc; i++) {
        if (std::strcmp(argv[i], "--record") == 0) pc_options.record_path = argv[++i];
        else if (std::strcmp(argv[i], "--replay") == 0) pc_options.replay_path = argv[++i];
    }
    game_main();
    return 0;
}
