// The game's main loop: start-up, the title, the menu and its six actions,
// and the exit box.
#include "platform/graphics.h"
#include "platform/replay.h"
#include "play/play.h"
#include "scores/scores.h"
#include "shell/shell.h"
#include "state/observer.h"
#include "ui/ui.h"

// Starts up, draws the title, then loops on the menu until the exit box is answered 'Y'. A new
// game reports its start to the observer and the replay before run_game, and its end with the
// score before end_game shows the score screens. Those screens clear the viewport, so the title is
// drawn again afterwards.
void game_main() {
    startup();
    draw_title();
    for (;;) {
        int16_t choice = main_menu();
        if (choice == MENU_NEW_GAME) {
            clearviewport();
            game_event(GAME_EVENT_GAME_START, 0);
            replay_game_started();
            run_game();
            game_event(GAME_EVENT_GAME_END, score);
            end_game();
            draw_title();
        } else if (choice == MENU_OPTIONS || choice == MENU_INSTRUCTIONS) {
            show_not_implemented();
        } else if (choice == MENU_HIGH_SCORES) {
            clearviewport();
            show_high_scores();
            draw_title();
        } else if (choice == MENU_CREDITS) {
            show_credits();
        } else if (choice == MENU_EXIT) {
            if (ask_yes_no(messages[MSG_EXIT]) == 'Y') break;
        }
    }
    show_exit_screen();
}
