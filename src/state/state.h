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
    MSG_COUNT = 9
};
extern const char* const messages[MSG_COUNT];

// Ends the program from wherever it is: leaves graphics mode, prints `text`
// as one line on standard output and exits with status 1. Never returns.
[[noreturn]] void fatal_error(const char* text);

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
