// The game with the platform's start-up choices set from the command line,
// for looking at them and measuring them on a branch where the game's own
// command line is not there yet:
//
//   sdl_game [--fullscreen] [--fill] [--scale N] [--nosound] [--no-focus-pause]
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/options.h"
#include "shell/shell.h"

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; i++) {
        if (!std::strcmp(argv[i], "--fullscreen")) pc_options.fullscreen = 1;
        else if (!std::strcmp(argv[i], "--fill")) pc_options.fill = 1;
        else if (!std::strcmp(argv[i], "--nosound")) pc_options.sound = 0;
        else if (!std::strcmp(argv[i], "--no-focus-pause")) pc_options.pause_on_focus_loss = 0;
        else if (!std::strcmp(argv[i], "--scale") && i + 1 < argc) pc_options.scale = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr, "usage: sdl_game [--fullscreen] [--fill] [--scale N] [--nosound] [--no-focus-pause]\n");
            return 2;
        }
    }
    game_main();
    return 0;
}
