// A whole game: the levels in turn, the lives of each level, the rebuild of
// the board after a death and the freeing of everything a level allocated
// (world_free_level, state.h).
#include "play/play.h"
#include "actors/actors.h"
#include "files/files.h"
#include "scores/scores.h"
#include "sound/sfx.h"
#include "state/observer.h"
#include "state/state.h"
#include "ui/ui.h"
#include "platform/dos.h"
#include "platform/graphics.h"

enum { MAX_LIVES = 9, LEVEL_FILES = 5 };

void run_game() {
    lives = MAX_LIVES;
    score = 0;
    file_number = 1;
    level_number = 1;
    for (;;) {
        setup_level(file_number, level_number);
        for (;;) {
            trap_bonus = 0;
            show_lives(lives);
            game_event(GAME_EVENT_LIFE_START, lives);
            int16_t r = play_level();
            game_event(GAME_EVENT_LIFE_END, r);
            if (r == PLAY_DIED) {
                lives--;
                if (lives == 0) {
                    world_free_level();
                    return;
                }
                restart_level();
                erase_popups();
                continue;
            }
            if (r == PLAY_ABANDONED) {
                world_free_level();
                return;
            }
            if (lives < MAX_LIVES) lives++;
            break;
        }
        world_free_level();
        clear_play_area();
        file_number = static_cast<int16_t>(file_number % LEVEL_FILES + 1);
        level_number++;
    }
}

void setup_level(int16_t file, int16_t level) {
    load_level(file);
    load_sprite_set(player.images, player.sprite_file);
    for (int16_t i = 0; i < n_chasers; i++) load_sprite_set(chasers[i].images, chasers[i].sprite_file);
    for (int16_t i = 0; i < n_prey; i++) load_sprite_set(prey[i].images, prey[i].sprite_file);
    draw_board();
    clear_bar_timers();
    clear_popups();
    putimage(max_x - 80, 0, panel_image, COPY_PUT);
    show_level_number(level);
    show_score(score);
    show_top_score(top_score());
}

static void erase_actor(const Actor* a) {
    bar(a->x, a->y, a->x + ACTOR_PX - 1, a->y + ACTOR_PX - 1);
}

void restart_level() {
    sfx_restart();

    // Take every moving thing off the board.
    setfillstyle(SOLID_FILL, BLACK);
    erase_actor(&player);
    for (int16_t i = 0; i < n_chasers; i++) erase_actor(&chasers[i]);
    for (int16_t i = 0; i < n_prey; i++)
        if (prey[i].trap_state != TRAP_GONE) erase_actor(&prey[i]);

    // Take the bars off the board.
    for (int16_t c = 0; c < maze_cols; c++)
        for (int16_t r = 0; r < maze_rows; r++) {
            if (maze[r][c] == CELL_VBAR)
                draw_bar(c, r, 1, BAR_SLOT);
            else if (maze[r][c] == CELL_HBAR)
                draw_bar(c, r, 0, BAR_SLOT);
        }

    // Rebuild the grid as loaded, except that eaten dots stay eaten.
    for (int16_t r = 0; r < maze_rows; r++)
        for (int16_t c = 0; c < maze_cols; c++) {
            uint8_t now = maze[r][c], first = maze_start[r][c];
            if (!(now & 1) && (first & 1))
                maze[r][c] = static_cast<uint8_t>(first - 1);
            else
                maze[r][c] = first;
        }

    // Redraw the dots, the empty slots and the level's own bars.
    bars_out = 0;
    for (int16_t c = 0; c < maze_cols; c++)
        for (int16_t r = 0; r < maze_rows; r++) draw_cell(c, r);

    // Clear the whole stock strip; the next life lights it again.
    setfillstyle(SOLID_FILL, BLACK);
    for (int16_t n = 1; n <= bar_stock; n++) draw_stock_bar(0, n);
    flush_keys();
    clear_bar_timers();
}
