// The game's own switches and texts, the one exit for fatal errors, and the
// reset of everything the game keeps in globals. The bottom of the game:
// every other folder may include this; it includes only the platform.
#pragma once
#include <cstdint>

#include "state/world.h"

// ---- Switches (both on at the start of every run, never saved) ----
inline int16_t& sound_on = world.sound_on;        // speaker effects are played (S during play)
inline int16_t& vsync_on = world.vsync_on;        // wait for the retrace before flicker-prone drawing (R)
inline int16_t& script_font = world.script_font;  // font number of the triplex script font (set at start-up)

// ---- The nine message texts, by number ----
enum : int16_t {
    MSG_CORRUPTED = 0,        // "Error: Program is corrupted\n"
    MSG_NO_MEMORY = 1,        // "Error: Out of memory\n"
    MSG_BAD_SCORES = 2,       // "Error: Score.scr bad format\n"
    MSG_IMPOSSIBLE = 3,       // "Error: imposible event occur\n"
    MSG_MEMORY_ACCESS = 4,    // "Error: Memory access error\n"
    MSG_BAD_FILE = 5,         // "Error: Bad format in file %s\n" (a printf format)
    MSG_ABANDON = 6,          // "Do you want to abandon game? "
    MSG_BEST_SCORES = 7,      // "B E S T   S C O R E S"
    MSG_EXIT = 8,             // "Do you want to exit game? "
    // The fatal texts of the boxes, the monsters and the picture loaders:
    MSG_OUT_OF_MEMORY = 9,    // "Fuera de memoria\n" (a box's line or background)
    MSG_NO_MEMORY_BOX = 10,   // "Error: Out of memory" (a notice's background; no line end)
    MSG_IMPOSSIBLE_MOVE = 11, // "Evento imposible...\n" (a monster's block left the grid)
    MSG_BAD_PICTURE = 12,     // "Error al leer archivo %s. Instale de nuevo el juego.\n" (a printf format)
    MSG_COUNT = 13
};
extern const char* const messages[MSG_COUNT];

// The one exit for errors the game does not recover from, from wherever it
// is: leaves graphics mode, prints `text` as it is (one line) on standard
// output and exits with status 1. Never returns. Every fatal text is an
// entry of `messages`; a message that names a file is built first into one
// line by fatal_file_line.
[[noreturn]] void fatal_error(const char* text);
// The same with exit status `status` (255 for a picture that cannot be read).
[[noreturn]] void fatal_error_status(const char* text, int status);
// Room for a fatal line that names a file.
enum { FATAL_LINE_BYTES = 4200 };
// Builds message `format` (MSG_BAD_FILE, MSG_BAD_PICTURE) with `name` for
// its %s into `line`, cut short to fit.
void fatal_file_line(char line[FATAL_LINE_BYTES], int16_t format, const char* name);

// ---- Freeing what the world owns: the one home of every free ----
// Each frees the heap blocks named, sets their pointers to null and keeps
// every other value (counts, sizes) as it is. Memory a caller lent to the
// world (a grid or an image it owns) must be taken back (pointer set to
// null) before.
// A level: both grids (rows not yet allocated are null), every actor's
// sprite images (all slots, not only the counted ones), the wall tile.
void world_free_level();
// The side-panel and game-over pictures.
void world_free_pictures();
// The score table and its records.
void world_free_scores();
// All of the above and the pop-up text buffers.
void world_free();
// world_free(), then the whole record back to `World{}`, the values the
// program starts with (world.h): counters, level parameters, actors,
// tables, switches, the door at -1.
void world_reset();
// The ten pop-up text buffers of POPUP_TEXT_BYTES each, allocated for the
// whole run. 1 on success; 0 when memory ran out (the buffers already
// allocated stay, for world_free).
int16_t alloc_popup_texts();
