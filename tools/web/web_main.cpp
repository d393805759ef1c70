// The browser program's entry: the player's files and replays set up, the
// game, then the platform's one way out, so that the page shows the end of
// the run as a terminal would (the game leaves through pc_exit itself on
// "Exit Game" and on fatal errors).
#include "platform/dos.h"
#include "platform/web/web_store.h"
#include "shell/replay_source.h"
#include "shell/shell.h"

int main() {
    game_replay_register();
    web_store_start();
    game_main();
    pc_exit(0);
}
