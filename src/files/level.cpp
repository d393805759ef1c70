// Level files "nivelX.bin": read whole, decoded by the level codec
// (files/codec.h), checked, then copied into the world state, with both
// cell grids allocated here and the wall tile loaded last.
//
// A level file is outside input. Besides the format's own rules the loader
// refuses every value that would make the game write or read outside its
// tables and grids, or open a file outside the game's directory.
#include "files/files.h"
#include "files/codec.h"

#include <cstring>

#include "platform/dos.h"
#include "platform/file_notes.h"
#include "platform/graphics.h"
#include "state/world.h"
#include "state/state.h"

namespace {

enum { MAZE_MIN = 5 };   // an actor's 5x5 block must fit

const char level_template[] = "nivelX.bin";

// Ends the program through fatal_error (status 1), the file closed first.
[[noreturn]] void level_fail(int file, const char* text) {
    if (file >= 0) dos_close(file);
    fatal_error(text);
}

[[noreturn]] void bad_format(int file, const char* name) {
    char line[FATAL_LINE_BYTES];
    fatal_file_line(line, MSG_BAD_FILE, name);
    pc_note_file_refused(name);
    level_fail(file, line);
}

// A name is printed in error lines and used as a file name: control bytes,
// the 8-bit ones (0x80-0x9F, among them the one-byte CSI) included, have no
// place in it; and it is only a bare file name, since the game opens its
// data in its own directory.
bool sound_name(const char* name) {
    for (const char* p = name; *p; ++p) {
        const auto c = static_cast<uint8_t>(*p);
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    }
    return name[0] != 0 && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0 && !std::strchr(name, '/') &&
           !std::strchr(name, '\\');
}

bool is_direction(uint8_t code) {
    return code == DIR_UP || code == DIR_DOWN || code == DIR_LEFT || code == DIR_RIGHT;
}

// A start cell and direction: its centre must keep the whole 5x5 block
// inside the grid.
bool sound_start(const LevelStart& s, int16_t cols, int16_t rows) {
    return s.col >= 2 && s.col <= cols - 3 && s.row >= 2 && s.row <= rows - 3 && is_direction(s.dir);
}

// What the game needs of a decoded level beyond the format itself.
bool playable(const LevelRecord& l, int16_t number) {
    if (l.tag != static_cast<int16_t>(number * LEVEL_TAG_FACTOR)) return false;
    if (!sound_name(l.tile)) return false;
    if (l.cols < MAZE_MIN || l.rows < MAZE_MIN) return false;
    for (int16_t i = 0; i < l.n_chasers; ++i)
        if (!sound_name(l.chasers[i].sprite) || !sound_start(l.chasers[i], l.cols, l.rows)) return false;
    for (int16_t i = 0; i < l.n_prey; ++i)
        if (!sound_name(l.prey[i].sprite) || !sound_start(l.prey[i], l.cols, l.rows)) return false;
    if (!sound_start(l.player, l.cols, l.rows)) return false;
    // The monsters' choices divide by the odds.
    return l.chase_odds != 0 && l.flee_odds != 0;
}

void copy_start(Actor& a, const LevelStart& s) {
    a.start_col = s.col;
    a.start_row = s.row;
    a.start_dir = s.dir;
}

void* level_alloc(long size) {
    void* p = dos_alloc(size);
    if (!p) level_fail(-1, messages[MSG_NO_MEMORY]);
    return p;
}

}  // namespace

void load_level(int16_t number) {
    char name[sizeof level_template];
    std::memcpy(name, level_template, sizeof level_template);
    name[5] = static_cast<char>('0' + number);
    dots_eaten = 0;

    // The whole file, as far as a level can reach (the game ignores what
    // follows the grid), then decoded and checked before the world changes.
    int file = dos_open(name);
    if (file < 0) bad_format(file, name);
    uint8_t bytes[LEVEL_BYTES_MAX];
    uint32_t size = 0;
    for (;;) {
        const int got = dos_read(file, bytes + size, static_cast<unsigned>(LEVEL_BYTES_MAX - size));
        if (got <= 0) break;
        size += static_cast<uint32_t>(got);
        if (size == LEVEL_BYTES_MAX) break;
    }
    if (dos_close(file) != 0) bad_format(-1, name);
    LevelRecord l;
    if (!level_decode(bytes, size, &l, nullptr) || !playable(l, number)) bad_format(-1, name);

    maze_cols = l.cols;
    maze_rows = l.rows;
    n_chasers = l.n_chasers;
    n_prey = l.n_prey;
    for (int16_t i = 0; i < n_chasers; ++i) {
        chasers[i].trap_state = TRAP_FREE;
        std::strcpy(chasers[i].sprite_file, l.chasers[i].sprite);
        copy_start(chasers[i], l.chasers[i]);
    }
    for (int16_t i = 0; i < n_prey; ++i) {
        prey[i].trap_state = TRAP_FREE;
        std::strcpy(prey[i].sprite_file, l.prey[i].sprite);
        copy_start(prey[i], l.prey[i]);
    }
    copy_start(player, l.player);
    start_slot_horizontal = l.start_slot;
    bar_stock = l.bar_stock;
    chase_odds = l.chase_odds;
    flee_odds = l.flee_odds;
    bar_life = l.bar_life;
    has_door = l.door;
    wall_outline_color = l.outline;
    std::strcpy(player.sprite_file, "sprites.c8");

    // Row tables start out empty so that a half-built grid never holds a
    // wild pointer.
    const int16_t rows = l.rows, cols = l.cols;
    maze = static_cast<uint8_t**>(level_alloc(long(sizeof(uint8_t*)) * rows));
    std::memset(maze, 0, sizeof(uint8_t*) * static_cast<size_t>(rows));
    maze_start = static_cast<uint8_t**>(level_alloc(long(sizeof(uint8_t*)) * rows));
    std::memset(maze_start, 0, sizeof(uint8_t*) * static_cast<size_t>(rows));
    for (int16_t r = 0; r < rows; ++r) {
        maze[r] = static_cast<uint8_t*>(level_alloc(cols));
        maze_start[r] = static_cast<uint8_t*>(level_alloc(cols));
        std::memcpy(maze[r], l.grid + r * cols, static_cast<size_t>(cols));
        std::memcpy(maze_start[r], maze[r], static_cast<size_t>(cols));
    }

    wall_tile = load_image(l.tile);
}
