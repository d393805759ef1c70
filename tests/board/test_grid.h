// Small grids and images made by the tests themselves: a maze of given size
// wired into the world state, 7x7 and 35x35 images taken from drawn pixels.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "level_format.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "state/world.h"

// A cols x rows grid of `fill` installed as `maze` (and `maze_start`) for the
// object's lifetime.
struct TestGrid {
    std::vector<std::vector<uint8_t>> cells, start;
    std::vector<uint8_t*> rows_ptr, start_ptr;

    TestGrid(int cols, int rows, uint8_t fill = CELL_EMPTY)
        : cells(rows, std::vector<uint8_t>(cols, fill)), start(rows, std::vector<uint8_t>(cols, fill)) {
        for (auto& r : cells) rows_ptr.push_back(r.data());
        for (auto& r : start) start_ptr.push_back(r.data());
        maze = rows_ptr.data();
        maze_start = start_ptr.data();
        maze_cols = static_cast<int16_t>(cols);
        maze_rows = static_cast<int16_t>(rows);
    }
    ~TestGrid() {
        maze = nullptr;
        maze_start = nullptr;
        maze_cols = maze_rows = 0;
    }
    uint8_t& at(int col, int row) { return cells[row][col]; }
    // Rows of text, one character per cell, in the level sources' alphabet
    // (level_cell_code), or a digit for the codes 0..9 (so '3' is code 3).
    void paint(int col0, int row0, const std::vector<std::string>& text) {
        for (size_t r = 0; r < text.size(); r++) {
            for (size_t c = 0; c < text[r].size(); c++) {
                char ch = text[r][c];
                int code = level_cell_code(ch);
                if (code < 0) code = ch - '0';
                at(col0 + static_cast<int>(c), row0 + static_cast<int>(r)) = static_cast<uint8_t>(code);
            }
        }
        for (size_t r = 0; r < cells.size(); r++) start[r] = cells[r];
    }
};

// An image block of the w x h rectangle at the screen's top-left, after
// `draw` has drawn it there; the rectangle is cleared again afterwards.
template <class Draw>
unsigned char* capture_image(int w, int h, Draw draw) {
    setfillstyle(SOLID_FILL, BLACK);
    bar(0, 0, w - 1, h - 1);
    draw();
    unsigned size = imagesize(0, 0, w - 1, h - 1);
    auto* block = static_cast<unsigned char*>(dos_alloc(static_cast<long>(size)));
    getimage(0, 0, w - 1, h - 1, block);
    setfillstyle(SOLID_FILL, BLACK);
    bar(0, 0, w - 1, h - 1);
    return block;
}

// A 35x35 sprite filled with one colour, with a white pixel at its top-left
// corner so that a wrongly placed image shows.
inline unsigned char* solid_sprite(int color) {
    return capture_image(ACTOR_PX, ACTOR_PX, [color] {
        setfillstyle(SOLID_FILL, color);
        bar(0, 0, ACTOR_PX - 1, ACTOR_PX - 1);
        putpixel(0, 0, WHITE);
    });
}

// Whether every pixel of the rectangle has colour `color`; `where` gets the
// first one that does not.
inline bool rect_is(int x1, int y1, int x2, int y2, unsigned color, std::string* where = nullptr) {
    for (int y = y1; y <= y2; y++) {
        for (int x = x1; x <= x2; x++) {
            unsigned got = getpixel(x, y);
            if (got != color) {
                if (where) *where = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + std::to_string(got);
                return false;
            }
        }
    }
    return true;
}
