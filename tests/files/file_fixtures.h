// Small data files written by the tests themselves: image files, sprite sets
// and level files built field by field.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "files/files.h"
#include "state/world.h"

namespace fixture {

inline void word(std::string& out, int v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

inline void name(std::string& out, const std::string& s) {
    out += s;
    out += '\0';
}

// An image block of `size` bytes with a recognisable pattern (seeded so
// blocks differ). From 5 bytes up it begins with the header of a picture one
// pixel row high that the block holds whole (two pixels to a byte), as the
// loaders ask of every block; shorter ones are the pattern alone.
inline std::string block_bytes(int size, int seed) {
    std::string b;
    for (int i = 0; i < size; ++i) b += static_cast<char>((i * 7 + seed * 31 + 3) & 0xFF);
    if (size >= 5) {
        int width = 2 * (size - 4);
        if (width > 60000) width = 60000;
        b[0] = static_cast<char>((width - 1) & 0xFF);
        b[1] = static_cast<char>(((width - 1) >> 8) & 0xFF);
        b[2] = b[3] = 0;
    }
    return b;
}

// A sprite block: a 35x35 picture (header 34, 34) followed by the pattern up
// to `size` bytes.
inline std::string sprite_block(int size, int seed) {
    std::string b = block_bytes(size, seed);
    const char header[4] = {34, 0, 34, 0};
    for (int i = 0; i < 4 && i < size; ++i) b[static_cast<size_t>(i)] = header[i];
    return b;
}

// An image file: two free words, the size word, then the block.
inline std::string image_file(int size_word, const std::string& block, int first = 6, int second = 6) {
    std::string f;
    word(f, first);
    word(f, second);
    word(f, size_word);
    return f + block;
}

// A sprite-set file with header words as given and the blocks back to back.
inline std::string sprite_file(int width, int height, int size_word, int count,
                               const std::vector<std::string>& blocks) {
    std::string f;
    word(f, width);
    word(f, height);
    word(f, size_word);
    word(f, count);
    for (const std::string& b : blocks) f += b;
    return f;
}

struct Monster {
    std::string sprite = "chaser.c8";
    int col = 5, row = 5;
    int dir = DIR_LEFT;
};

// Every field of a level file; the defaults make a valid 12x10 level.
struct Level {
    int number = 3;
    int tag = 3 * LEVEL_TAG_FACTOR;
    std::string wall = "wall.cim";
    int cols = 12, rows = 10;
    int chaser_count = -1000, prey_count = -1000;   // -1000: the sizes of the lists
    std::vector<Monster> chasers = {Monster{}};
    std::vector<Monster> prey = {Monster{"prey.c8", 8, 6, DIR_UP}};
    int player_col = 3, player_row = 7, player_dir = DIR_RIGHT;
    int start_slot_horizontal = 1, bar_stock = 4, chase_odds = 3, flee_odds = 5;
    int bar_life = 90, has_door = 0, wall_outline_color = 9;
    std::string grid;        // empty: cols*rows bytes made from the position
    std::string trailing;    // bytes after the grid
    int keep = -1;           // >= 0: the file is cut after this many bytes (0: before the grid)

    std::string grid_bytes() const {
        if (!grid.empty()) return grid;
        std::string g;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                static const uint8_t codes[] = {CELL_WALL, CELL_DOT, CELL_EMPTY, CELL_HSLOT, CELL_DOT};
                g += static_cast<char>(codes[(r * 3 + c) % 5]);
            }
        return g;
    }

    std::string bytes() const {
        std::string f;
        word(f, tag);
        name(f, wall);
        word(f, cols);
        word(f, rows);
        word(f, chaser_count == -1000 ? int(chasers.size()) : chaser_count);
        word(f, prey_count == -1000 ? int(prey.size()) : prey_count);
        for (const auto* list : {&chasers, &prey})
            for (const Monster& m : *list) {
                name(f, m.sprite);
                word(f, m.col);
                word(f, m.row);
                f += static_cast<char>(m.dir);
            }
        word(f, player_col);
        word(f, player_row);
        f += static_cast<char>(player_dir);
        for (int v : {start_slot_horizontal, bar_stock, chase_odds, flee_odds, bar_life, has_door,
                      wall_outline_color})
            word(f, v);
        if (keep == 0) return f;
        f += grid_bytes() + trailing;
        return keep > 0 ? f.substr(0, static_cast<size_t>(keep)) : f;
    }

    std::string file_name() const { return "nivel" + std::to_string(number) + ".bin"; }
};

}  // namespace fixture
