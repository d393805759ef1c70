// Whole-game runs for the tests: zumpek-headless plays a fixture level under
// a key script in a scratch copy of the data directory, with a state dump
// and a screenshot at every tick of a window, and the tests read back the
// dumps, the screenshots and the sound log.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The part of JSON the dumps use: objects, arrays and integers.
struct Json {
    enum Kind { NUMBER, OBJECT, ARRAY } kind = NUMBER;
    long number = 0;
    std::map<std::string, Json> members;
    std::vector<Json> items;

    // A member or item by path, e.g. "score" or "chasers.0.trap_state".
    // A missing path is a test failure (reported by the caller) and -9999.
    long at(const std::string& path) const;
    bool has(const std::string& path) const;
};
bool parse_json(const std::string& text, Json* out, std::string* error);

// A screenshot as colour numbers (0 .. 15), mapped back through the palette
// the game starts with; -1 for a colour outside it.
struct Shot {
    int w = 0, h = 0;
    std::vector<int8_t> colour;
    int at(int x, int y) const { return colour[static_cast<size_t>(y) * w + x]; }
};
bool read_shot(const std::string& path, Shot* out, std::string* error);

struct RunPlan {
    std::string fixture;   // file name in tests/fixtures, built as nivel1.bin
    std::string keys;      // key script text
    int32_t first_tick;    // a dump and a screenshot at every tick of
    int32_t last_tick;     //   first_tick .. last_tick
    int32_t max_ticks;     // the run ends there (status 4)
};

struct GameRun {
    std::string dir;                   // scratch directory of this run
    int status = -1;                   // the runner's exit status
    std::string output;                // what it printed (both streams)
    std::map<int32_t, Json> dumps;     // by tick
    std::string sound_log;

    GameRun() = default;
    GameRun(const GameRun&) = delete;
    GameRun& operator=(const GameRun&) = delete;
    ~GameRun();   // removes the scratch directory

    std::string shot_path(int32_t tick) const;
    std::string dump_path(int32_t tick) const;
    // The screenshot at `tick`; an empty Shot (w = 0) when it cannot be read.
    Shot shot(int32_t tick) const;
};

// Builds the fixture, copies the data directory, runs the game. Returns
// false with a reason when the run could not be made or read back.
bool run_game(const RunPlan& plan, GameRun* run, std::string* error);

// Whole file as bytes ("" when missing).
std::string file_bytes(const std::string& path);

// The pixels that `text` covers when drawn with the default font at size 1
// from (0, 0): (dx, dy) pairs.
std::vector<std::pair<int, int>> text_pixels(const char* text);

// Manhattan distance between two actors of a dump ("player", "chasers.0").
long distance(const Json& dump, const std::string& a, const std::string& b);

// The sound log's lines "MS HZ".
struct Tone { double ms; unsigned hz; };
std::vector<Tone> parse_sound_log(const std::string& text);

// The map rows of a fixture's source, character for character.
std::vector<std::string> fixture_map(const std::string& fixture);

// A second run of the same plan wrote byte for byte the same dumps,
// screenshots and sound log as `first` (gtest expectations).
void expect_same_run(const GameRun& first, const RunPlan& plan);
