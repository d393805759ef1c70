// Level files "nivelX.bin": read straight into the world state, with both
// cell grids allocated here and the wall tile loaded last.
//
// A level file is outside input. Besides the format's own rules the loader
// refuses every value that would make the game write or read outside its
// tables and grids, or open a file outside the game's directory.
#include "files/files.h"

#include <cstring>

#include "platform/dos.h"
#include "platform/graphics.h"
#include "state/world.h"
#include "state/state.h"

namespace {

enum {
    WALL_NAME_MAX = 13,     // characters before the NUL of the wall tile's name
    SPRITE_NAME_MAX = 12,   // characters before the NUL of a sprite-set name
    MAZE_MIN = 5            // an actor's 5x5 block must fit
};

const char level_template[] = "nivelX.bin";

struct LevelReader {
    int file;
    char name[sizeof level_template];
};

// Ends the program through fatal_error (status 1), the file closed first.
[[noreturn]] void level_fail(LevelReader& in, const char* text) {
    if (in.file >= 0) dos_close(in.file);
    fatal_error(text);
}

[[noreturn]] void bad_format(LevelReader& in) {
    char line[FATAL_LINE_BYTES];
    fatal_file_line(line, MSG_BAD_FILE, in.name);
    level_fail(in, line);
}

int16_t read_word(LevelReader& in) {
    unsigned char b[2];
    if (dos_read(in.file, b, 2) != 2) bad_format(in);
    return static_cast<int16_t>(static_cast<uint16_t>(b[0] | (b[1] << 8)));
}

uint8_t read_byte(LevelReader& in) {
    unsigned char b;
    if (dos_read(in.file, &b, 1) != 1) bad_format(in);
    return b;
}

// A name one byte at a time, up to and including its NUL, into `dest`
// (room for `max_chars` characters and the NUL). A longer name is refused
// before a byte lands past the field.
void read_name(LevelReader& in, char* dest, int max_chars) {
    for (int i = 0;; ++i) {
        uint8_t c = read_byte(in);
        if (i == max_chars && c != 0) bad_format(in);
        // A name is printed in error lines and used as a file name: control
        // bytes, the 8-bit ones (0x80-0x9F, among them the one-byte CSI)
        // included, have no place in it.
        if (c != 0 && (c < 0x20 || (c >= 0x7F && c <= 0x9F))) bad_format(in);
        dest[i] = static_cast<char>(c);
        if (c == 0) break;
    }
    // Only a bare file name: the game opens its data in its own directory.
    if (dest[0] == 0 || std::strcmp(dest, ".") == 0 || std::strcmp(dest, "..") == 0 ||
        std::strchr(dest, '/') || std::strchr(dest, '\\'))
        bad_format(in);
}

bool is_direction(uint8_t code) {
    return code == DIR_UP || code == DIR_DOWN || code == DIR_LEFT || code == DIR_RIGHT;
}

// Start cell and direction of an actor: its centre must keep the whole 5x5
// block inside the grid.
void read_start(LevelReader& in, Actor& a, int16_t cols, int16_t rows) {
    int16_t col = read_word(in);
    int16_t row = read_word(in);
    uint8_t dir = read_byte(in);
    if (col < 2 || col > cols - 3 || row < 2 || row > rows - 3 || !is_direction(dir))
        bad_format(in);
    a.start_col = col;
    a.start_row = row;
    a.start_dir = dir;
}

int16_t read_count(LevelReader& in) {
    int16_t n = read_word(in);
    if (n < 0 || n > MAX_MONSTERS) bad_format(in);
    return n;
}

void* level_alloc(LevelReader& in, long size) {
    void* p = dos_alloc(size);
    if (!p) level_fail(in, messages[MSG_NO_MEMORY]);
    return p;
}

}  // namespace

void load_level(int16_t number) {
    LevelReader in;
    std::memcpy(in.name, level_template, sizeof level_template);
    in.name[5] = static_cast<char>('0' + number);
    in.file = -1;
    dots_eaten = 0;

    in.file = dos_open(in.name);
    if (in.file < 0) bad_format(in);
    if (read_word(in) != static_cast<int16_t>(number * LEVEL_TAG_FACTOR)) bad_format(in);

    char wall_name[WALL_NAME_MAX + 1];
    read_name(in, wall_name, WALL_NAME_MAX);

    int16_t cols = read_word(in);
    int16_t rows = read_word(in);
    if (cols < MAZE_MIN || cols > MAZE_MAX || rows < MAZE_MIN || rows > MAZE_MAX) bad_format(in);
    maze_cols = cols;
    maze_rows = rows;
    n_chasers = read_count(in);
    n_prey = read_count(in);

    for (int16_t i = 0; i < n_chasers; ++i) {
        chasers[i].trap_state = TRAP_FREE;
        read_name(in, chasers[i].sprite_file, SPRITE_NAME_MAX);
        read_start(in, chasers[i], cols, rows);
    }
    for (int16_t i = 0; i < n_prey; ++i) {
        prey[i].trap_state = TRAP_FREE;
        read_name(in, prey[i].sprite_file, SPRITE_NAME_MAX);
        read_start(in, prey[i], cols, rows);
    }

    read_start(in, player, cols, rows);
    start_slot_horizontal = read_word(in);
    bar_stock = read_word(in);
    chase_odds = read_word(in);
    flee_odds = read_word(in);
    bar_life = read_word(in);
    has_door = read_word(in);
    wall_outline_color = read_word(in);
    std::strcpy(player.sprite_file, "sprites.c8");
    // The monsters' choices divide by the odds.
    if (chase_odds == 0 || flee_odds == 0) bad_format(in);

    // Row tables start out empty so that a half-built grid never holds a
    // wild pointer.
    maze = static_cast<uint8_t**>(level_alloc(in, long(sizeof(uint8_t*)) * rows));
    std::memset(maze, 0, sizeof(uint8_t*) * static_cast<size_t>(rows));
    maze_start = static_cast<uint8_t**>(level_alloc(in, long(sizeof(uint8_t*)) * rows));
    std::memset(maze_start, 0, sizeof(uint8_t*) * static_cast<size_t>(rows));
    for (int16_t r = 0; r < rows; ++r) {
        maze[r] = static_cast<uint8_t*>(level_alloc(in, cols));
        maze_start[r] = static_cast<uint8_t*>(level_alloc(in, cols));
        if (read_far_block(in.file, maze[r], cols) != cols) bad_format(in);
        std::memcpy(maze_start[r], maze[r], static_cast<size_t>(cols));
    }

    int file = in.file;
    in.file = -1;
    if (dos_close(file) != 0) bad_format(in);

    wall_tile = load_image(wall_name);
}
