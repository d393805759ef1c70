// Level files in two forms: the binary file the game loads ("nivelN.bin"),
// read and written through the game's own level codec (src/files/codec.h),
// and the text source the levels are written in, which only the tools read.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "files/codec.h"

struct LevelMonster {
    std::string sprite;      // sprite-set file name
    int16_t col = 0, row = 0;
    uint8_t dir = 0;         // direction code
};

struct LevelData {
    int16_t tag = 0;         // level file number times LEVEL_TAG_FACTOR
    std::string tile;        // wall tile image file
    int16_t cols = 0, rows = 0;
    std::vector<LevelMonster> chasers, prey;
    int16_t player_col = 0, player_row = 0;
    uint8_t player_dir = 0;
    int16_t start_slot = 0, bar_stock = 0, chase_odds = 0, flee_odds = 0;
    int16_t bar_life = 0, door = 0, outline = 0;
    std::vector<uint8_t> grid;   // rows * cols codes, row 0 first
    size_t trailing = 0;         // bytes after the grid (the game ignores them)

    uint8_t at(int col, int row) const { return grid[static_cast<size_t>(row) * cols + col]; }
};

// The format's limits, as the codec has them.
enum { TILE_NAME_MAX = LEVEL_TILE_MAX, SPRITE_NAME_MAX = LEVEL_SPRITE_MAX, GRID_MAX = LEVEL_GRID_MAX };

// The binary file, exactly as the game reads it. Reading refuses what the
// format itself forbids (early end, names too long, more than 10 monsters of
// a kind, a grid of more than 100 or fewer than 1 columns or rows) and says
// which field; `error` gets the reason.
bool read_level_bin(const std::string& bytes, LevelData& out, std::string& error);
std::string write_level_bin(const LevelData& level);

// The text source. Parsing says the line (or map row) and the reason.
bool parse_level_source(const std::string& text, LevelData& out, std::string& error);
// The canonical source of a level; fails only when the grid holds more
// different codes than there are characters to write them with.
bool write_level_source(const LevelData& level, std::string& out, std::string& error);

// The map alphabet of level sources and test fixtures: ' ' empty, '.' dot,
// '|' vertical slot, '-' horizontal slot, 'v' standing vertical bar code,
// 'h' standing horizontal bar code, '#' wall, '=' horizontal door, '"'
// vertical door. The cell code of a character, or -1 for one outside it;
// the character of a code, or -1.
int level_cell_code(char ch);
int level_cell_char(uint8_t code);

// A level in the fixtures' short form: its map rows in the alphabet above
// (`extra` maps more characters to codes, e.g. 'm' for a monster's mark) and
// everything else as in LevelData. Characters outside both are empty cells.
LevelData level_from_map(const std::vector<std::string>& map, const std::string& extra_chars = "",
                         const std::vector<uint8_t>& extra_codes = {});

// "Up", "Down", "Left", "Right" for the four direction codes, else the number.
std::string direction_name(uint8_t dir);
