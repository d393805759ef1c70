// The game's switches and texts, the fatal-error exit, and the reset of the
// whole world state.
#include "state/state.h"

#include <cstdio>

#include "platform/dos.h"
#include "platform/graphics.h"
#include "state/world.h"

// Supplies the game's message texts, ends the program on fatal errors and frees the memory held by
// the world's pointers. The texts are indexed by the MSG_ values, so their order must match that
// enum. Blocks are released through free_block, which nulls the pointer, so the world_free
// functions can run twice or on a partly filled world.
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
    "Fuera de memoria\n",
    "Error: Out of memory",
    "Evento imposible...\n",
    "Error al leer archivo %s. Instale de nuevo el juego.\n",
};

[[noreturn]] void fatal_error_status(const char* text, int status) {
    // Graphics mode closes first so that the text lands on the text screen. Printing through %s
    // keeps a percent sign in the text literal.
    closegraph();
    dos_printf("%s", text);
    pc_exit(status);
}

[[noreturn]] void fatal_error(const char* text) { fatal_error_status(text, 1); }

void fatal_file_line(char line[FATAL_LINE_BYTES], int16_t format, const char* name) {
    std::snprintf(line, FATAL_LINE_BYTES, messages[format], name);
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
    // Rows go before the table, which holds the pointers to them.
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

void world_free_level() {
    // One row count serves both grids, so maze_rows must stay unchanged until both are freed.
    free_grid(maze, maze_rows);
    free_grid(maze_start, maze_rows);
    free_actor_images(player);
    for (Actor& a : chasers) free_actor_images(a);
    for (Actor& a : prey) free_actor_images(a);
    free_block(wall_tile);
}

void world_free_pictures() {
    free_block(panel_image);
    free_block(gameover_image);
}

void world_free_scores() {
    if (!scores) return;
    for (int i = 0; i < SCORE_COUNT; ++i) free_block(scores[i]);
    free_block(scores);
}

void world_free() {
    world_free_level();
    world_free_pictures();
    world_free_scores();
    for (PopupSlot& p : popups) free_block(p.text);
}

void world_reset() {
    world_free();
    // This nulls every pointer in the record, so a block not freed by now would leak. The record
    // is assigned in place, which keeps the global references into it valid.
    world = World{};
}
