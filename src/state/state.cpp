// The game's switches and texts, the fatal-error exit, and the reset of the
// whole world state.
#include "state/state.h"

#include <cstring>

#include "platform/dos.h"
#include "platform/graphics.h"
#include "state/world.h"

const char* const messages[MSG_COUNT] = {
    "Error: Program is corrupted\n",
    "Error: Out of memory\n",
    "Error: Score.scr bad format\n",
    "Error: imposible event occur\n",
    "Error: Memory access error\n",
    "Error: Bad format in file %s\n",
    "Do you want to abandon game? ",
    "B E S T   S C O R E S",
    "Do you want to exit game? ",
};

int16_t sound_on = 1;
int16_t vsync_on = 1;
int16_t script_font = 0;

[[noreturn]] void fatal_error(const char* text) {
    closegraph();
    dos_printf("%s", text);
    pc_exit(1);
}

namespace {

enum { SPRITE_IMAGES = 8 };

template <class T>
void free_block(T*& block) {
    if (block) dos_free(block);
    block = nullptr;
}

// A grid table and its rows (rows not yet allocated are null).
void free_grid(uint8_t**& grid, int16_t rows) {
    if (!grid) return;
    for (int16_t r = 0; r < rows; ++r) free_block(grid[r]);
    free_block(grid);
}

void free_actor_images(Actor& a) {
    for (int k = 0; k < SPRITE_IMAGES; ++k) free_block(a.images[k]);
}

}  // namespace

int16_t alloc_popup_texts() {
    for (int i = 0; i < N_POPUPS; ++i) {
        popups[i].text = static_cast<char*>(dos_alloc(POPUP_TEXT_BYTES));
        if (!popups[i].text) return 0;
    }
    return 1;
}

void world_free() {
    free_grid(maze, maze_rows);
    free_grid(maze_start, maze_rows);
    free_actor_images(player);
    for (Actor& a : chasers) free_actor_images(a);
    for (Actor& a : prey) free_actor_images(a);
    free_block(wall_tile);
    free_block(panel_image);
    free_block(gameover_image);
    for (PopupSlot& p : popups) free_block(p.text);
    if (scores) {
        for (int i = 0; i < SCORE_COUNT; ++i) free_block(scores[i]);
        free_block(scores);
    }
}

void world_reset() {
    world_free();

    sound_on = 1;
    vsync_on = 1;
    script_font = 0;

    max_x = 639;
    max_y = 479;
    maze_cols = maze_rows = 0;

    player = Actor{};
    for (Actor& a : chasers) a = Actor{};
    for (Actor& a : prey) a = Actor{};
    n_chasers = n_prey = 0;

    for (PopupSlot& p : popups) p = PopupSlot{};
    for (BarTimer& t : bar_timers) t = BarTimer{};

    score = 0;
    lives = 0;
    dots_total = dots_eaten = 0;
    ate_dot = 0;
    bar_stock = bars_out = 0;
    trap_bonus = 0;
    slot_col = slot_row = slot_horizontal = 0;
    std::memset(exit_open, 0, sizeof exit_open);

    chase_odds = 1;
    flee_odds = 1;
    bar_life = 0;
    has_door = 0;
    wall_outline_color = 0;
    start_slot_horizontal = 0;

    door_col = door_row = door_horizontal = 0;

    file_number = 1;
    level_number = 1;
    frames_played = 0;
}
