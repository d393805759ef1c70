// The game executable's entry: the game takes no arguments.
#include "shell/shell.h"

int main() {
    game_main();
    return 0;
}
