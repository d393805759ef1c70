// Small fixture levels and data files for play and whole-game tests: level
// files in the game's binary layout, sprite sets and pictures made with
// getimage from drawn pixels, and per-frame snapshots taken on the headless
// backend's virtual clock.
#pragma once
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "files/files.h"
#include "level_format.h"
#include "picture_format.h"
#include "play/play.h"
#include "shell/shell.h"
#include "state/state.h"
#include "platform/conio.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "support/harness.h"
#include "scores/scores.h"
#include "ui/ui.h"
#include <gtest/gtest.h>

namespace fx {

struct Monster {
    std::string sprite;
    int col, row, dir;
};

// A level in the form of its file. Map characters: the level sources'
// alphabet (level_cell_code: ' ' empty, '.' dot, '|' vertical slot, '-'
// horizontal slot, 'v' standing vertical bar code, 'h' standing horizontal
// bar code, '#' wall, '=' horizontal door, '"' vertical door) and 'm', a
// monster's mark (CELL_ACTOR).
struct Level {
    std::string tile = "wall.cim";
    std::vector<std::string> map;
    std::vector<Monster> chasers, prey;
    int player_col = 2, player_row = 2, player_dir = DIR_RIGHT;
    int start_slot_horizontal = 1, bar_stock = 5, chase_odds = 1000, flee_odds = 1000;
    int bar_life = 100, has_door = 0, outline = LIGHTBLUE;
};

inline uint8_t cell_code(char ch) {
    if (ch == 'm') return CELL_ACTOR;
    int code = level_cell_code(ch);
    return static_cast<uint8_t>(code < 0 ? CELL_EMPTY : code);
}

// A blank map of `cols` x `rows` with a dot in cell (0, 0): no player centre
// ever eats that cell, so the level is not won unless a test wants it.
inline std::vector<std::string> open_map(int cols, int rows, bool keep_alive = true) {
    std::vector<std::string> m(static_cast<size_t>(rows), std::string(static_cast<size_t>(cols), ' '));
    if (keep_alive) m[0][0] = '.';
    return m;
}

inline std::string level_bytes(int number, const Level& lv) {
    LevelData d = level_from_map(lv.map, "m", {CELL_ACTOR});
    d.tag = static_cast<int16_t>(number * LEVEL_TAG_FACTOR);
    d.tile = lv.tile;
    for (const Monster& m : lv.chasers)
        d.chasers.push_back({m.sprite, static_cast<int16_t>(m.col), static_cast<int16_t>(m.row), static_cast<uint8_t>(m.dir)});
    for (const Monster& m : lv.prey)
        d.prey.push_back({m.sprite, static_cast<int16_t>(m.col), static_cast<int16_t>(m.row), static_cast<uint8_t>(m.dir)});
    d.player_col = static_cast<int16_t>(lv.player_col);
    d.player_row = static_cast<int16_t>(lv.player_row);
    d.player_dir = static_cast<uint8_t>(lv.player_dir);
    d.start_slot = static_cast<int16_t>(lv.start_slot_horizontal);
    d.bar_stock = static_cast<int16_t>(lv.bar_stock);
    d.chase_odds = static_cast<int16_t>(lv.chase_odds);
    d.flee_odds = static_cast<int16_t>(lv.flee_odds);
    d.bar_life = static_cast<int16_t>(lv.bar_life);
    d.door = static_cast<int16_t>(lv.has_door);
    d.outline = static_cast<int16_t>(lv.outline);
    return write_level_bin(d);
}

inline void write_level(int number, const Level& lv) {
    write_file("nivel" + std::to_string(number) + ".bin", level_bytes(number, lv));
}

// Draws with `draw` in the top-left corner of a cleared screen and takes the
// w x h rectangle as an image block; the screen is cleared again afterwards.
inline std::string grab(int w, int h, const std::function<void()>& draw) {
    setviewport(0, 0, GFX_W - 1, GFX_H - 1, 1);
    clearviewport();
    draw();
    unsigned size = imagesize(0, 0, w - 1, h - 1);
    std::string block(size, '\0');
    getimage(0, 0, w - 1, h - 1, block.data());
    clearviewport();
    setfillstyle(SOLID_FILL, BLACK);
    return block;
}

inline void write_image_file(const std::string& name, int w, int h, const std::function<void()>& draw) {
    std::string block = grab(w, h, draw);
    write_file(name, image_file_bytes(w, h, block));
}

// Eight 35x35 pictures: a body of colour `body` with a mark on the side the
// picture faces (right, down, left, up, two frames each; frame 1 has a larger
// mark), so direction and frame can be told apart on screen.
inline void write_sprite_set(const std::string& name, int body, int mark) {
    std::vector<std::string> blocks;
    for (int k = 0; k < 8; k++) {
        blocks.push_back(grab(35, 35, [&] {
            setfillstyle(SOLID_FILL, body);
            bar(2, 2, 32, 32);
            setfillstyle(SOLID_FILL, mark);
            int m = (k & 1) ? 6 : 3;
            switch (k / 2) {
            case 0: bar(32 - m, 17 - m, 32, 17 + m); break;   // right
            case 1: bar(17 - m, 32 - m, 17 + m, 32); break;   // down
            case 2: bar(2, 17 - m, 2 + m, 17 + m); break;     // left
            default: bar(17 - m, 2, 17 + m, 2 + m); break;    // up
            }
        }));
    }
    write_file(name, sprite_set_bytes(35, 35, blocks));
}

// The sprite sets, the wall tile and the two pictures every level and the
// start-up need. Needs graphics mode (fresh_graphics).
inline void write_data_files() {
    write_sprite_set("sprites.c8", YELLOW, BLACK);
    write_sprite_set("chaser.c8", LIGHTRED, WHITE);
    write_sprite_set("prey.c8", LIGHTGREEN, BLUE);
    write_image_file("wall.cim", 7, 7, [] {
        setfillstyle(SOLID_FILL, BROWN);
        bar(0, 0, 6, 6);
        putpixel(3, 3, DARKGRAY);
    });
    write_image_file("tablero.cim", 80, 480, [] {
        setfillstyle(SOLID_FILL, DARKGRAY);
        bar(0, 0, 79, 479);
        setfillstyle(SOLID_FILL, CYAN);
        bar(4, 4, 75, 475);
    });
    write_image_file("gameover.cim", 257, 68, [] {
        setfillstyle(SOLID_FILL, RED);
        bar(0, 0, 256, 67);
        setcolor(WHITE);
        rectangle(3, 3, 253, 64);
    });
}

// What a test looks at after a frame: the world's counters (the Tally,
// copied whole) and the player's place.
struct Snap : Tally {
    int32_t tick = 0;
    int16_t col = 0, row = 0, dir = 0;
    int16_t dropc = 0, dropr = 0, sound = 0;
    int keys_waiting = 0;
    int cols = 0;
    int timers_active = 0;
    std::vector<uint8_t> grid;      // maze row by row, empty when no level is loaded
    std::vector<uint8_t> pixels;    // the screen, when asked for
    uint8_t cell(int col, int row) const {
        return grid[static_cast<size_t>(row) * static_cast<size_t>(cols) + static_cast<size_t>(col)];
    }
    uint8_t px(int x, int y) const { return pixels[static_cast<size_t>(y) * GFX_W + static_cast<size_t>(x)]; }
};

inline Snap take_snap(bool with_pixels) {
    Snap s;
    s.tick = 0;   // set by the caller: reading the clock here would disturb the frame loop
    s.col = player.col;
    s.row = player.row;
    s.dir = player.dir;
    static_cast<Tally&>(s) = world.tally;
    s.dropc = drop_col();
    s.dropr = drop_row();
    s.sound = sound_on;
    s.keys_waiting = kb_count();
    for (const BarTimer& b : bar_timers) s.timers_active += b.active ? 1 : 0;
    s.cols = maze_cols;
    if (maze)
        for (int r = 0; r < maze_rows; r++) s.grid.insert(s.grid.end(), maze[r], maze[r] + maze_cols);
    if (with_pixels) s.pixels.assign(gfx_pixels(), gfx_pixels() + GFX_W * GFX_H);
    return s;
}

// Records a snapshot at every BIOS tick from `first` to `last`. The frame
// loop's end-of-frame wait reaches tick t0 + 1, so with a life starting at
// tick 0 (a 1000 ms pause, ending in tick 18), the snapshot of tick 18 + j
// shows the state after frame j.
struct Recorder {
    struct Call { Recorder* rec; int32_t tick; bool pixels; };
    std::vector<Snap> snaps;
    std::deque<Call> calls;
    std::function<void(int32_t)> on_tick;   // optional action after each snapshot
    // Snapshots at every tick from `first` to `last`, with the screen or not.
    void arm(int32_t first, int32_t last, bool with_pixels = false) {
        for (int32_t t = first; t <= last; t++) {
            calls.push_back(Call{this, t, with_pixels});
            hl_at_tick(t, &Recorder::fire, &calls.back());
        }
    }
    static void fire(void* arg) {
        auto* call = static_cast<Call*>(arg);
        Recorder* rec = call->rec;
        rec->snaps.push_back(take_snap(call->pixels));
        rec->snaps.back().tick = call->tick;
        if (rec->on_tick) rec->on_tick(call->tick);
    }
    const Snap& at(int32_t tick) const {
        for (const Snap& s : snaps)
            if (s.tick == tick) return s;
        static Snap none;
        return none;
    }
    bool has(int32_t tick) const {
        for (const Snap& s : snaps)
            if (s.tick == tick) return true;
        return false;
    }
};

// The tick whose snapshot shows the state after frame j of a life that
// started at tick 0.
constexpr int32_t after_frame(int j) { return 18 + j; }
// The tick at which a scripted key is read by frame j of such a life.
constexpr int32_t key_for_frame(int j) { return 17 + j; }

// Builds the grid of `map` straight into the world state (as the level
// loader would), for tests that call the play routines without a level file.
inline void make_grid(const std::vector<std::string>& map) {
    maze_rows = static_cast<int16_t>(map.size());
    maze_cols = static_cast<int16_t>(map[0].size());
    maze = static_cast<uint8_t**>(dos_alloc(static_cast<long>(sizeof(uint8_t*)) * maze_rows));
    maze_start = static_cast<uint8_t**>(dos_alloc(static_cast<long>(sizeof(uint8_t*)) * maze_rows));
    for (int r = 0; r < maze_rows; r++) {
        maze[r] = static_cast<uint8_t*>(dos_alloc(maze_cols));
        maze_start[r] = static_cast<uint8_t*>(dos_alloc(maze_cols));
        for (int c = 0; c < maze_cols; c++) maze[r][c] = maze_start[r][c] = cell_code(map[static_cast<size_t>(r)][static_cast<size_t>(c)]);
    }
}

// A pixel rectangle as it is on screen, for comparing with a reference.
inline std::vector<uint8_t> region(int x1, int y1, int x2, int y2) {
    std::vector<uint8_t> out;
    const uint8_t* p = gfx_pixels();
    for (int y = y1; y <= y2; y++)
        for (int x = x1; x <= x2; x++) out.push_back(p[y * GFX_W + x]);
    return out;
}
inline int count_colour(const std::vector<uint8_t>& px, int x1, int y1, int x2, int y2, int colour) {
    int n = 0;
    for (int y = y1; y <= y2; y++)
        for (int x = x1; x <= x2; x++) n += px[static_cast<size_t>(y) * GFX_W + static_cast<size_t>(x)] == colour;
    return n;
}

// The world every play test starts from: a scratch directory with the data
// files, graphics on, the world reset, the pop-up buffers and the score
// table as start-up leaves them, sound and retrace waits off (they cost
// virtual time).
class World : public ::testing::Test {
protected:
    ScratchDir dir;
    void SetUp() override {
        fresh_graphics();
        hl_sound_log_keep(1);   // the play tests listen to the speaker
        write_data_files();
        ASSERT_EQ(alloc_popup_texts(), 1);
        clear_popups();
        clear_bar_timers();
        sound_on = 0;
        vsync_on = 0;
        panel_image = load_image("tablero.cim");
        ASSERT_EQ(alloc_scores(), 1);
        ASSERT_EQ(load_scores("score.scr"), 0);
        score = 0;
        lives = 9;
        level_number = 1;
        file_number = 1;
        trap_bonus = 0;
    }
    void TearDown() override {
        world_free();
        pc_faults_clear();
        sound_on = 1;
        vsync_on = 1;
    }
    // One life of level file 1 (written from `lv`), ended by the tick limit,
    // Esc and Yes, or the level's end. Returns how it ended.
    RunResult life(const Level& lv, int32_t max_tick, int16_t* result = nullptr) {
        write_level(1, lv);
        if (max_tick > 0) hl_set_max_ticks(max_tick);
        return run_catching([&] {
            setup_level(1, 1);
            trap_bonus = 0;
            show_lives(lives);
            int16_t r = play_level();
            if (result) *result = r;
        });
    }
    static void key(int32_t tick, const char* name) { ASSERT_TRUE(hl_script_add_name(tick, name)) << name; }
};

}  // namespace fx
