// Small data files written by the tests themselves: image files, sprite sets
// and level files built field by field, through the game's own codecs
// (files/codec.h), faulty fields included.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "files/codec.h"
#include "files/files.h"
#include "state/world.h"

namespace fixture {

inline std::string as_string(const uint8_t* bytes, size_t n) { return std::string(reinterpret_cast<const char*>(bytes), n); }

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
    const ImageHead head{static_cast<int16_t>(first), static_cast<int16_t>(second), static_cast<int16_t>(size_word)};
    uint8_t bytes[IMAGE_HEAD_BYTES];
    image_head_encode(&head, bytes);
    return as_string(bytes, sizeof bytes) + block;
}

// A sprite-set file with header words as given and the blocks back to back.
inline std::string sprite_file(int width, int height, int size_word, int count,
                               const std::vector<std::string>& blocks) {
    const SpriteHead head{static_cast<int16_t>(width), static_cast<int16_t>(height), static_cast<int16_t>(size_word),
                          static_cast<int16_t>(count)};
    uint8_t bytes[SPRITE_HEAD_BYTES];
    sprite_head_encode(&head, bytes);
    std::string f = as_string(bytes, sizeof bytes);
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

    // The codec writes the count words as given and, of the lists, as many
    // monsters as they count (at most MAX_MONSTERS): a count it refuses
    // stops the loader before any monster is read.
    std::string bytes() const {
        auto w = [](int v) { return static_cast<int16_t>(v); };
        LevelRecord r{};
        r.tag = w(tag);
        r.tile = wall.c_str();
        r.cols = w(cols);
        r.rows = w(rows);
        r.n_chasers = w(chaser_count == -1000 ? int(chasers.size()) : chaser_count);
        r.n_prey = w(prey_count == -1000 ? int(prey.size()) : prey_count);
        for (size_t i = 0; i < chasers.size() && i < MAX_MONSTERS; ++i)
            r.chasers[i] = LevelStart{chasers[i].sprite.c_str(), w(chasers[i].col), w(chasers[i].row),
                                      static_cast<uint8_t>(chasers[i].dir)};
        for (size_t i = 0; i < prey.size() && i < MAX_MONSTERS; ++i)
            r.prey[i] = LevelStart{prey[i].sprite.c_str(), w(prey[i].col), w(prey[i].row),
                                   static_cast<uint8_t>(prey[i].dir)};
        r.player = LevelStart{nullptr, w(player_col), w(player_row), static_cast<uint8_t>(player_dir)};
        r.start_slot = w(start_slot_horizontal);
        r.bar_stock = w(bar_stock);
        r.chase_odds = w(chase_odds);
        r.flee_odds = w(flee_odds);
        r.bar_life = w(bar_life);
        r.door = w(has_door);
        r.outline = w(wall_outline_color);
        r.grid = nullptr;   // the head alone: the grid follows as the test gives it
        size_t room = 64 + wall.size() + 2 * MAX_MONSTERS * 6;   // the words, the NULs, every monster's place
        for (const auto* list : {&chasers, &prey})
            for (const Monster& m : *list) room += m.sprite.size();
        std::vector<uint8_t> head(room);
        const uint32_t n = level_encode(&r, head.data(), static_cast<uint32_t>(room));
        if (n == 0) std::abort();   // the room above is too small: a fixture bug
        std::string f = as_string(head.data(), n);
        if (keep == 0) return f;
        f += grid_bytes() + trailing;
        return keep > 0 ? f.substr(0, static_cast<size_t>(keep)) : f;
    }

    std::string file_name() const { return "nivel" + std::to_string(number) + ".bin"; }
};

}  // namespace fixture
