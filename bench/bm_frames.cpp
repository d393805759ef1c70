// Frames per second of the whole frame loop (keyboard pass, player, monsters,
// door, bars, pop-ups, drawing) on the headless backend: one long life per
// iteration on a fixture level, ended by Esc and Yes. Virtual time costs
// nothing real, so the figure is the game's own work per frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench_world.h"
#include "files/files.h"
#include "level_format.h"
#include "picture_format.h"
#include "play/play.h"
#include "scores/scores.h"
#include "shell/shell.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"

namespace {

constexpr int FRAMES = 20000;

void write_bytes(const std::string& name, const std::string& bytes) {
    FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

std::string grab(int w, int h, const std::function<void()>& draw) {
    clearviewport();
    draw();
    std::string block(imagesize(0, 0, w - 1, h - 1), '\0');
    getimage(0, 0, w - 1, h - 1, block.data());
    clearviewport();
    return block;
}

void write_sprites(const std::string& name, int colour) {
    std::vector<std::string> blocks;
    for (int k = 0; k < 8; k++) {
        blocks.push_back(grab(35, 35, [&] {
            setfillstyle(SOLID_FILL, colour);
            bar(2, 2, 32, 32);
            setfillstyle(SOLID_FILL, BLACK);
            bar(10 + k, 10, 14 + k, 14);
        }));
    }
    write_bytes(name, sprite_set_bytes(35, 35, blocks));
}

void write_image(const std::string& name, int w, int h, int colour) {
    std::string block = grab(w, h, [&] {
        setfillstyle(SOLID_FILL, colour);
        bar(0, 0, w - 1, h - 1);
    });
    write_bytes(name, image_file_bytes(w, h, block));
}

struct Start { int col, row, dir; };

// A level file: `map` rows in the level sources' alphabet, the player's
// start, the monsters.
void write_level(const std::vector<std::string>& map, Start player_start, const std::vector<Start>& chasers_at,
                 const std::vector<Start>& prey_at) {
    LevelData l = level_from_map(map);
    l.tag = LEVEL_TAG_FACTOR;
    l.tile = "wall.cim";
    auto monster = [](const char* sprite, const Start& m) {
        return LevelMonster{sprite, static_cast<int16_t>(m.col), static_cast<int16_t>(m.row), static_cast<uint8_t>(m.dir)};
    };
    for (const Start& m : chasers_at) l.chasers.push_back(monster("chaser.c8", m));
    for (const Start& m : prey_at) l.prey.push_back(monster("prey.c8", m));
    l.player_col = static_cast<int16_t>(player_start.col);
    l.player_row = static_cast<int16_t>(player_start.row);
    l.player_dir = static_cast<uint8_t>(player_start.dir);
    l.start_slot = 1;
    l.bar_stock = 5;
    l.chase_odds = 4;
    l.flee_odds = 3;
    l.bar_life = 100;
    l.door = 0;
    l.outline = 9;
    write_bytes("nivel1.bin", write_level_bin(l));
}

// The working directory with the data files, made once.
struct DataDir {
    std::string path;
    DataDir() {
        char tmpl[] = "/tmp/zumpek-bench-XXXXXX";
        path = mkdtemp(tmpl);
        if (chdir(path.c_str()) != 0) std::abort();
        hl_reset();
        gfx_open_vga();
        write_sprites("sprites.c8", YELLOW);
        write_sprites("chaser.c8", LIGHTRED);
        write_sprites("prey.c8", LIGHTGREEN);
        write_image("wall.cim", 7, 7, BROWN);
        write_image("tablero.cim", 80, 480, CYAN);
        bench_world_start();
    }
};

DataDir& data_dir() {
    static DataDir d;
    return d;
}

// Runs one life of FRAMES frames of level file 1 and returns its result.
int16_t one_life() {
    bench_level_start();
    hl_script_add(18 + FRAMES, 27, 1);
    hl_script_add(18 + FRAMES + 3, 'Y', 0);
    score = 0;
    setup_level(1, 1);
    trap_bonus = 0;
    show_lives(9);
    int16_t r = play_level();
    world_free_level();
    dos_free(panel_image);
    panel_image = nullptr;
    return r;
}

void report(benchmark::State& state, int16_t last) {
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(FRAMES) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    if (last != PLAY_ABANDONED) {
        std::fprintf(stderr, "life ended with %d at tick %d\n", last, static_cast<int>(bios_clock()));
        state.SkipWithError("the life did not last to its end");
    }
}

// The player runs along a row of a board full of dots, round and round
// through the wrap-around, eating on its first lap; no monsters.
void BM_FramesPlayerOnly(benchmark::State& state) {
    data_dir();
    std::vector<std::string> map(60, std::string(70, '.'));
    for (int r = 0; r < 60; r += 10)
        for (int c = 0; c < 70; c++) map[static_cast<size_t>(r)][static_cast<size_t>(c)] = (c % 20 < 12) ? '#' : '.';
    write_level(map, Start{10, 5, DIR_RIGHT}, {}, {});
    int16_t last = -1;
    for (auto _ : state) last = one_life();
    report(state, last);
}
BENCHMARK(BM_FramesPlayerOnly)->Unit(benchmark::kMillisecond);

// Ten chasers and ten prey roam a board with walls; the player stands
// walled in a pocket, out of their reach, so the life lasts.
void BM_FramesTwentyMonsters(benchmark::State& state) {
    data_dir();
    std::vector<std::string> map(60, std::string(70, '.'));
    // The pocket lies away from the edges: a monster wrapping round an edge
    // appears there without any wall test.
    for (int i = 7; i <= 13; i++) {
        map[7][static_cast<size_t>(i)] = map[13][static_cast<size_t>(i)] = '#';
        map[static_cast<size_t>(i)][7] = map[static_cast<size_t>(i)][13] = '#';
    }
    for (int c = 20; c < 50; c++) map[30][static_cast<size_t>(c)] = '#';
    for (int r = 22; r < 45; r++) map[static_cast<size_t>(r)][35] = '#';
    std::vector<Start> chasers_at, prey_at;
    for (int i = 0; i < 10; i++) {
        chasers_at.push_back(Start{18 + 5 * i, 18, i % 2 ? DIR_LEFT : DIR_DOWN});
        prey_at.push_back(Start{18 + 5 * i, 50, i % 2 ? DIR_RIGHT : DIR_UP});
    }
    write_level(map, Start{10, 10, DIR_RIGHT}, chasers_at, prey_at);
    int16_t last = -1;
    for (auto _ : state) last = one_life();
    report(state, last);
}
BENCHMARK(BM_FramesTwentyMonsters)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
