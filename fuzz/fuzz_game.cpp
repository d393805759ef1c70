// The whole game on the headless backend, driven by a random key stream over
// the real data files: the title, the menu and its boxes, play, the bars,
// the game-over and high-score screens and the name entry all meet keys in
// any order and at any time.
//
// Input: pairs of bytes (tick delta, key). The delta (0 .. 63 BIOS ticks)
// moves the time of the next keystroke on; the key byte picks one of the
// keys the game reacts to (arrows, Enter, Esc, Space, the play and answer
// letters, the text field's editing keys) or, beyond that table, is typed
// as that raw byte. The run is bounded by a tick limit. Outcomes that are
// ordinary: the game returns after its exit box (the player chose Exit Game
// and Yes), or the headless backend ends it with status 3 (waiting for a key
// after the stream ran out) or 4 (the tick limit). Anything else, an exit
// with an error line included, is a finding: the data is sound, so the game
// has no business refusing it.
//
// The data come from the build's data directory, or from the directory that
// the environment variable ZP_FUZZ_DATA names.
//
// Run with -close_fd_mask=2: the backend's line at status 3 and 4 goes to
// standard error for every input, while libFuzzer and the sanitizers keep
// their own copy of it.
#include <cstring>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include "fuzz_common.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "play/play.h"
#include "state/world.h"
#include "scores/scores.h"
#include "shell/shell.h"
#include "state/state.h"

#ifndef ZP_FUZZ_DATA_DIR
#error "ZP_FUZZ_DATA_DIR names the built data directory"
#endif

namespace {

enum { MAX_TICKS = 2000, DELTA_MASK = 0x3F };

struct Key { int ascii, scan; };
const Key keys[] = {
    {0, 72}, {0, 80}, {0, 75}, {0, 77},    // Up Down Left Right
    {13, 28}, {27, 1}, {' ', 57},          // Enter Esc Space
    {'y', 21}, {'n', 49}, {'Y', 21}, {'N', 49},
    {'s', 31}, {'r', 19}, {'w', 17},
    {8, 14}, {9, 15},                      // Backspace Tab
    {0, 71}, {0, 79}, {0, 83}, {0, 82},    // Home End Del Ins
    {0, 73}, {0, 81}, {0, 59},             // PgUp PgDn F1
};
const int n_keys = sizeof keys / sizeof keys[0];

// Every block of the game's heap, tracked through the platform's heap watch
// (pc_set_heap_watch). A run the backend stops in
// the middle of a box leaves that box's saved pixels behind in a local of
// the abandoned stack: memory the real program hands back to the system at
// its end. The fuzzer hands it back after each run. A run that ends through
// the exit box must have freed everything but the pop-up text buffers, so
// a block the game forgets shows there.
std::unordered_set<void*>& live_blocks() {
    static std::unordered_set<void*> blocks;
    return blocks;
}

void watch_alloc(void* block) { live_blocks().insert(block); }

void watch_free(void* block) {
    if (live_blocks().erase(block) == 0) {
        std::fprintf(stderr, "fuzz_game: dos_free of a block that is not live\n");
        std::abort();
    }
}

// What the world holds goes back through world_free; what is left (the
// saved pixels of a box the run was stopped in) is freed here.
void release_run() {
    world_free();
    std::vector<void*> left(live_blocks().begin(), live_blocks().end());
    for (void* b : left) dos_free(b);
    live_blocks().clear();
}

// The built data directory, or another one named by ZP_FUZZ_DATA.
void copy_data() {
    namespace fs = std::filesystem;
    const char* dir = std::getenv("ZP_FUZZ_DATA");
    if (!dir || !*dir) dir = ZP_FUZZ_DATA_DIR;
    int copied = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
        if (!e.is_regular_file() || e.path().filename() == "score.scr") continue;
        fs::copy_file(e.path(), fs::path(fuzz::scratch()) / e.path().filename(),
                      fs::copy_options::overwrite_existing);
        copied++;
    }
    if (copied == 0) {
        std::fprintf(stderr, "fuzz_game: no data files in %s (build the data target)\n", dir);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::init(argc, argv);
    copy_data();
    pc_set_heap_watch(watch_alloc, watch_free);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Every run starts as a fresh program in a directory without a score
    // file, so an input always plays the same way.
    std::remove("score.scr");
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(".", ec))   // temporary files of a save
        if (e.path().filename().string().rfind("score.scr.", 0) == 0) std::filesystem::remove(e.path(), ec);
    hl_reset();
    world_reset();
    hl_set_max_ticks(MAX_TICKS);

    int32_t tick = 0;
    for (size_t i = 0; i + 1 < size; i += 2) {
        tick += data[i] & DELTA_MASK;
        if (tick >= MAX_TICKS) break;
        uint8_t k = data[i + 1];
        if (k < n_keys)
            hl_script_add(tick, keys[k].ascii, keys[k].scan);
        else
            hl_script_add(tick, k, 0);
    }

    int status = fuzz::run([] { game_main(); });

    if (std::getenv("FUZZ_GAME_VERBOSE"))
        std::fprintf(stderr, "fuzz_game: %d keys, status %d, tick %ld, score %ld, level %d, lives %d\n",
                     int(size / 2), status, long(bios_clock()), long(score), int(level_number), int(lives));
    if (status != -1 && status != 0 && status != 3 && status != 4) {
        std::fprintf(stderr, "fuzz_game: the game ended with status %d: %s\n", status, fuzz::output().c_str());
        std::abort();
    }
    // Standard output carries the exit box at the end and nothing else.
    size_t lines = 0;
    for (char c : fuzz::output()) lines += c == '\n';
    fuzz::check(status == 3 || status == 4 ? fuzz::output().empty() : lines == 8,
                "standard output holds the exit box of a finished run and nothing else");
    // After the exit box only the pop-up text buffers are left: start-up
    // allocates them for the whole run and nothing frees them.
    if (status == -1) {
        fuzz::check(!panel_image && !gameover_image && !scores, "the exit screen freed the run's resources");
        size_t popup_buffers = 0;
        for (const PopupSlot& p : popups) popup_buffers += live_blocks().count(p.text);
        fuzz::check(popup_buffers == N_POPUPS && live_blocks().size() == N_POPUPS,
                    "after the exit box only the pop-up buffers are left");
    }
    release_run();
    return 0;
}
