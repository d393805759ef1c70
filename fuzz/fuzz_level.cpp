// Level files through the real loader. A refused file is an ordinary
// outcome; a loaded one must keep every value inside the world's tables.
#include <cstring>

#include "files/files.h"
#include "fuzz_common.h"
#include "platform/dos.h"
#include "state/state.h"
#include "state/world.h"

namespace {

bool is_dir(uint8_t d) { return d == DIR_UP || d == DIR_DOWN || d == DIR_LEFT || d == DIR_RIGHT; }

bool start_inside(const Actor& a) {
    return a.start_col >= 2 && a.start_col <= maze_cols - 3 && a.start_row >= 2 &&
           a.start_row <= maze_rows - 3 && is_dir(a.start_dir);
}

bool bare(const char* name, size_t max) {
    size_t n = strnlen(name, max + 1);
    return n >= 1 && n <= max && !std::strchr(name, '/') && !std::strchr(name, '\\') &&
           std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::init(argc, argv);
    // The wall tile most seeds name: a 7x7 picture (four bytes a row).
    uint8_t tile[6 + 4 + 4 * 7] = {6, 0, 6, 0, 32, 0, 6, 0, 6, 0};
    for (size_t i = 10; i < sizeof tile; ++i) tile[i] = uint8_t(i * 0x11);
    fuzz::write_input("wall.cim", tile, sizeof tile);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::write_input("nivel1.bin", data, size);
    int status = fuzz::run([] { load_level(1); });
    if (status < 0) {
        fuzz::check(maze_cols >= 5 && maze_cols <= MAZE_MAX, "columns");
        fuzz::check(maze_rows >= 5 && maze_rows <= MAZE_MAX, "rows");
        fuzz::check(n_chasers >= 0 && n_chasers <= MAX_MONSTERS, "chaser count");
        fuzz::check(n_prey >= 0 && n_prey <= MAX_MONSTERS, "prey count");
        fuzz::check(start_inside(player), "player start");
        fuzz::check(std::strcmp(player.sprite_file, "sprites.c8") == 0, "player sprites");
        for (int i = 0; i < n_chasers; ++i) {
            fuzz::check(start_inside(chasers[i]), "chaser start");
            fuzz::check(bare(chasers[i].sprite_file, 12), "chaser sprite name");
            fuzz::check(chasers[i].trap_state == TRAP_FREE, "chaser trap state");
        }
        for (int i = 0; i < n_prey; ++i) {
            fuzz::check(start_inside(prey[i]), "prey start");
            fuzz::check(bare(prey[i].sprite_file, 12), "prey sprite name");
        }
        fuzz::check(chase_odds != 0 && flee_odds != 0, "odds");
        fuzz::check(wall_tile != nullptr && dots_eaten == 0, "tile, dots");
        for (int r = 0; r < maze_rows; ++r)
            fuzz::check(std::memcmp(maze[r], maze_start[r], size_t(maze_cols)) == 0, "grids differ");
    } else {
        // The level's own refusal names the level file; the wall tile it
        // names is refused by the image loader.
        const std::string& said = fuzz::output();
        if (status == 1)
            fuzz::check(said == "Error: Bad format in file nivel1.bin\n" || said == "Error: Out of memory\n",
                        "message of a refused level");
        else
            fuzz::check(status == 255 && fuzz::image_refusal(said), "message of a refused wall tile");
    }
    world_free_level();
    return 0;
}
