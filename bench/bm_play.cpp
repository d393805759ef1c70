// Frames per second of full play on the game's own levels (the data
// directory of the build: nivel1..5.bin with every monster they place), on
// the headless backend. Each iteration plays one level for FRAMES ticks:
// the player is steered by a fixed pseudo-random stream of arrows and drops
// bars now and then; when a chaser catches it the board is rebuilt as after
// a death and the next life goes on, until Esc and Yes end the run. Only the
// lives are timed (not the loading or the rebuild after a death), and the
// frames are counted on the virtual clock: one BIOS tick each, less the
// second-long pauses at the start of every life and after every catch.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <time.h>
#include <unistd.h>

#include "bench_world.h"
#include "files/files.h"
#include "play/play.h"
#include "scores/scores.h"
#include "shell/shell.h"
#include "ui/ui.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"

namespace {

constexpr int32_t FRAMES = 20000;
constexpr int32_t LIFE_PAUSE_TICKS = 18;   // delay(1000) at the start of a life and after a catch

double now_s() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// A scratch working directory whose files are links to the build's data
// directory (the game opens everything by name in the current directory).
// Empty `error` when it is ready.
struct DataDir {
    std::string error;
    DataDir() {
        const std::string data = std::string(ZP_BINARY_DIR) + "/data";
        DIR* d = opendir(data.c_str());
        if (!d) {
            error = "no data directory at " + data + " (build the data target)";
            return;
        }
        char tmpl[] = "/tmp/zumpek-bench-play-XXXXXX";
        const char* made = mkdtemp(tmpl);
        if (!made || chdir(made) != 0) {
            closedir(d);
            error = "cannot make a scratch directory";
            return;
        }
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name == "." || name == ".." || name == "score.scr") continue;
            if (symlink((data + "/" + name).c_str(), name.c_str()) != 0) error = "cannot link " + name;
        }
        closedir(d);
        for (int n = 1; n <= 5; n++)
            if (access(("nivel" + std::to_string(n) + ".bin").c_str(), R_OK) != 0)
                error = "level file " + std::to_string(n) + " missing from " + data;
        hl_reset();
        gfx_open_vga();
        bench_world_start();
    }
};

DataDir& data_dir() {
    static DataDir d;
    return d;
}

// The player's keys: an arrow every few ticks, chosen by a fixed LCG, and a
// Space (a bar dropped where the player passed a slot) every so often.
void script_keys(int32_t last_tick) {
    static const char* const arrows[4] = {"Up", "Down", "Left", "Right"};
    uint32_t s = 2024;
    for (int32_t t = LIFE_PAUSE_TICKS; t < last_tick; t += 6) {
        s = s * 1103515245u + 12345u;
        hl_script_add_name(t, arrows[(s >> 16) & 3]);
        if (((s >> 20) & 7) == 0) hl_script_add_name(t + 3, "Space");
    }
}

struct Run {
    int32_t frames = 0;
    int lives = 0;
    double seconds = 0;
    int16_t last = -1;
};

// Level file `n` until tick FRAMES + 18 (Esc and Yes, or the first death
// after it), over as many lives as it takes; every life after the first
// spends its own pause of that time.
Run play_for(int16_t n) {
    bench_level_start();
    const int32_t end_tick = LIFE_PAUSE_TICKS + FRAMES;
    script_keys(end_tick);
    // Esc and Yes again and again: one pair may be read in the same frame as
    // an arrow (only the last key acts) or be flushed by a death.
    for (int32_t t = end_tick; t < end_tick + 600; t += 10) {
        hl_script_add(t, 27, 1);
        hl_script_add(t + 3, 'Y', 0);
    }
    score = 0;
    lives = 9;
    setup_level(n, n);
    Run run;
    for (;;) {
        const int32_t t_start = bios_clock();
        trap_bonus = 0;
        show_lives(lives);
        const double w0 = now_s();
        run.last = play_level();
        run.seconds += now_s() - w0;
        // Less the opening pause and, after a catch, the death pause (both
        // a second long): each is 18 or 19 ticks by where it starts, so the
        // count is right to within a frame or two per life.
        run.frames += bios_clock() - t_start - LIFE_PAUSE_TICKS - (run.last == PLAY_DIED ? LIFE_PAUSE_TICKS : 0);
        run.lives++;
        if (run.last != PLAY_DIED || bios_clock() >= end_tick) break;
        restart_level();
        erase_popups();
    }
    world_free_level();
    dos_free(panel_image);
    panel_image = nullptr;
    return run;
}

void BM_PlayLevel(benchmark::State& state) {
    if (!data_dir().error.empty()) {
        state.SkipWithError(data_dir().error.c_str());
        return;
    }
    const auto n = static_cast<int16_t>(state.range(0));
    double frames = 0;
    double lives_played = 0;
    int16_t last = -1;
    for (auto _ : state) {
        Run run = play_for(n);
        state.SetIterationTime(run.seconds);
        frames += run.frames;
        lives_played += run.lives;
        last = run.last;
    }
    state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["lives"] = benchmark::Counter(lives_played, benchmark::Counter::kAvgIterations);
    if (last != PLAY_ABANDONED && last != PLAY_DIED) state.SkipWithError("the level was won: too few frames played");
}
BENCHMARK(BM_PlayLevel)->DenseRange(1, 5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
