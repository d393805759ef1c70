// The level designer's C++ half, compiled to WebAssembly: the level being
// drawn, held as the level codec's LevelData; its proof by the checker of
// zumpek-level; its text source and level file by the codec; and its board
// drawn by the game's own board code, in the game's colours. The page
// (editor.js) owns the drawing, undo and storage, and hands the level in
// after every change.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include <emscripten/emscripten.h>

#include "board/board.h"
#include "files/files.h"
#include "level_check.h"
#include "level_format.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "state/world.h"

namespace {

const char DATA_DIR[] = "/data";   // the shipped data, preloaded
enum { PLAY_COLS = 79, PLAY_ROWS = 67, MIN_SIDE = 5, SPRITE_PX = 35 };

LevelData level;                   // the level as drawn
std::string out_text;              // the last answer handed to the page
std::string out_bytes;

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string json_string(const std::string& s) {
    std::string o = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            o += '\\';
            o += static_cast<char>(c);
        } else if (c < 0x20) {
            char b[8];
            std::snprintf(b, sizeof b, "\\u%04x", c);
            o += b;
        } else {
            o += static_cast<char>(c);
        }
    }
    return o + "\"";
}

// ---- The shipped data ----

struct Shipped {
    std::vector<std::string> tiles, sprites, levels;
};

// A file's first two 16-bit words: the picture's width and height.
bool picture_size(const std::string& path, int& w, int& h) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    unsigned char b[4];
    bool ok = std::fread(b, 1, 4, f) == 4;
    std::fclose(f);
    w = b[0] | (b[1] << 8);
    h = b[2] | (b[3] << 8);
    return ok;
}

// Wall tiles are the 7x7 images, sprite sets the sets of 35x35 pictures.
const Shipped& shipped() {
    static Shipped s;
    static bool done = false;
    if (done) return s;
    done = true;
    std::vector<std::string> names;
    if (DIR* d = opendir(DATA_DIR)) {
        while (dirent* e = readdir(d)) names.emplace_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        std::string path = std::string(DATA_DIR) + "/" + n, ext = n.size() > 4 ? lower(n.substr(n.size() - 4)) : "";
        int w = 0, h = 0;
        if (ext == ".cim" && picture_size(path, w, h) && w == CELL_PX && h == CELL_PX) s.tiles.push_back(n);
        bool set = n.size() > 3 && lower(n.substr(n.size() - 3)) == ".c8";
        if (set && picture_size(path, w, h) && w == SPRITE_PX && h == SPRITE_PX) s.sprites.push_back(n);
        if (ext == ".bin" && lower(n).compare(0, 5, "nivel") == 0) s.levels.push_back(n);
    }
    return s;
}

bool is_shipped(const std::vector<std::string>& list, const std::string& name) {
    for (const std::string& n : list)
        if (lower(n) == lower(name)) return true;
    return false;
}

std::string list_text(const std::vector<std::string>& list) {
    std::string o;
    for (const std::string& n : list) o += (o.empty() ? "" : ", ") + n;
    return o;
}

// Why the designer cannot take a level that the codec read, or "".
std::string refusal(const LevelData& l) {
    if (l.cols > PLAY_COLS)
        return "the level is " + std::to_string(l.cols) + " columns wide: the play area holds at most " +
               std::to_string(PLAY_COLS);
    if (l.rows > PLAY_ROWS)
        return "the level is " + std::to_string(l.rows) + " rows high: the play area holds at most " +
               std::to_string(PLAY_ROWS) + " above the stock strip";
    if (l.cols < MIN_SIDE || l.rows < MIN_SIDE)
        return "the level is " + std::to_string(l.cols) + "x" + std::to_string(l.rows) +
               " cells: an actor's 5x5 block needs at least 5x5";
    const Shipped& s = shipped();
    if (!is_shipped(s.tiles, l.tile))
        return "the wall tile " + l.tile + " is not one of the shipped tiles (" + list_text(s.tiles) + ")";
    for (const auto* list : {&l.chasers, &l.prey})
        for (const LevelMonster& m : *list)
            if (!is_shipped(s.sprites, m.sprite))
                return "the sprite set " + m.sprite + " is not one of the shipped sets (" + list_text(s.sprites) +
                       ")";
    return "";
}

std::string monsters_json(const std::vector<LevelMonster>& list) {
    std::string o = "[";
    for (size_t i = 0; i < list.size(); i++)
        o += (i ? "," : "") + std::string("[") + json_string(list[i].sprite) + "," + std::to_string(list[i].col) +
             "," + std::to_string(list[i].row) + "," + std::to_string(list[i].dir) + "]";
    return o + "]";
}

std::string level_json(const LevelData& l) {
    std::string o = "{\"tag\":" + std::to_string(l.tag) + ",\"tile\":" + json_string(l.tile) +
                    ",\"cols\":" + std::to_string(l.cols) + ",\"rows\":" + std::to_string(l.rows) +
                    ",\"outline\":" + std::to_string(l.outline) + ",\"start_slot\":" + std::to_string(l.start_slot) +
                    ",\"bar_stock\":" + std::to_string(l.bar_stock) + ",\"chase_odds\":" +
                    std::to_string(l.chase_odds) + ",\"flee_odds\":" + std::to_string(l.flee_odds) +
                    ",\"bar_life\":" + std::to_string(l.bar_life) + ",\"door\":" + std::to_string(l.door) +
                    ",\"player\":[" + std::to_string(l.player_col) + "," + std::to_string(l.player_row) + "," +
                    std::to_string(l.player_dir) + "],\"chasers\":" + monsters_json(l.chasers) +
                    ",\"prey\":" + monsters_json(l.prey) + ",\"grid\":[";
    for (size_t i = 0; i < l.grid.size(); i++) o += (i ? "," : "") + std::to_string(l.grid[i]);
    return o + "]}";
}

// ---- Drawing with the game's board code ----

struct LoadFailed { int status; };
void load_exit_hook(int status) { throw LoadFailed{status}; }

// An image or sprite set of the shipped data, loaded once by the game's loader.
unsigned char* tile_image(const std::string& name) {
    static std::map<std::string, unsigned char*> cache;
    auto it = cache.find(lower(name));
    if (it != cache.end()) return it->second;
    unsigned char* img = nullptr;
    if (is_shipped(shipped().tiles, name)) {
        pc_set_exit_hook(load_exit_hook);
        try {
            img = load_image(name.c_str());
        } catch (const LoadFailed&) {
            img = nullptr;
        }
        pc_set_exit_hook(nullptr);
    }
    cache[lower(name)] = img;
    return img;
}

unsigned char** sprite_images(const std::string& name) {
    static std::map<std::string, std::vector<unsigned char*>> cache;
    auto it = cache.find(lower(name));
    if (it != cache.end()) return it->second.empty() ? nullptr : it->second.data();
    std::vector<unsigned char*> images(8, nullptr);
    if (is_shipped(shipped().sprites, name)) {
        pc_set_exit_hook(load_exit_hook);
        try {
            load_sprite_set(images.data(), name.c_str());
        } catch (const LoadFailed&) {
            images.clear();
        }
        pc_set_exit_hook(nullptr);
    } else {
        images.clear();
    }
    auto& kept = cache[lower(name)] = images;
    return kept.empty() ? nullptr : kept.data();
}

std::vector<uint8_t> rgba(GFX_W * GFX_H * 4);

// The screen's colour numbers in (x, y, w, h) as RGBA, into `rgba` row by
// row at the rectangle's own width.
void take_rgba(int x0, int y0, int w, int h) {
    uint32_t pal[16];
    gfx_palette(pal);
    const uint8_t* px = gfx_pixels();
    size_t o = 0;
    for (int y = y0; y < y0 + h; y++)
        for (int x = x0; x < x0 + w; x++) {
            uint32_t c = pal[px[y * GFX_W + x] & 15];
            rgba[o++] = static_cast<uint8_t>(c >> 16);
            rgba[o++] = static_cast<uint8_t>(c >> 8);
            rgba[o++] = static_cast<uint8_t>(c);
            rgba[o++] = 255;
        }
}

// The screen, opened again when a loader's refusal closed it.
void open_screen() {
    if (!gfx_active()) gfx_open_vga();
    setviewport(0, 0, GFX_W - 1, GFX_H - 1, 1);
    clearviewport();
}

}  // namespace

extern "C" {

// Once, before anything else: the platform as the game's tools start it,
// the screen open, and the shipped data as the working directory, where the
// game's loaders look for bare names.
EMSCRIPTEN_KEEPALIVE int ed_init() {
    hl_reset();
    if (gfx_open_vga() != grOk) return 0;
    return chdir(DATA_DIR) == 0;
}

// The shipped tiles, sprite sets and levels, as JSON lists.
EMSCRIPTEN_KEEPALIVE const char* ed_shipped() {
    const Shipped& s = shipped();
    auto list = [](const std::vector<std::string>& v) {
        std::string o = "[";
        for (size_t i = 0; i < v.size(); i++) o += (i ? "," : "") + json_string(v[i]);
        return o + "]";
    };
    out_text = "{\"tiles\":" + list(s.tiles) + ",\"sprites\":" + list(s.sprites) + ",\"levels\":" + list(s.levels) +
               ",\"cell_px\":" + std::to_string(CELL_PX) + ",\"play_cols\":" + std::to_string(PLAY_COLS) +
               ",\"play_rows\":" + std::to_string(PLAY_ROWS) + ",\"tag_factor\":" +
               std::to_string(LEVEL_TAG_FACTOR) + "}";
    return out_text.c_str();
}

// A level from a text source (is_text 1) or a level file: JSON of the level,
// or {"error": why} when it is no level or not one the designer can take.
// The level being drawn is left as it was: the page hands it in again.
EMSCRIPTEN_KEEPALIVE const char* ed_import(const char* bytes, int len, int is_text) {
    std::string in(bytes, static_cast<size_t>(len)), error;
    LevelData l;
    bool ok = is_text ? parse_level_source(in, l, error) : read_level_bin(in, l, error);
    if (!ok) {
        out_text = "{\"error\":" + json_string(std::string(is_text ? "not a level source: " : "not a level file: ") +
                                               error) + "}";
        return out_text.c_str();
    }
    std::string why = refusal(l);
    out_text = why.empty() ? level_json(l) : "{\"error\":" + json_string(why) + "}";
    return out_text.c_str();
}

// The page hands the level in: its size (the grid to fill comes back), then
// the header, the tile and the monsters.
EMSCRIPTEN_KEEPALIVE uint8_t* ed_begin(int cols, int rows) {
    level = LevelData();
    level.cols = static_cast<int16_t>(cols);
    level.rows = static_cast<int16_t>(rows);
    level.grid.assign(static_cast<size_t>(cols) * rows, CELL_EMPTY);
    return level.grid.data();
}

EMSCRIPTEN_KEEPALIVE void ed_header(int tag, int outline, int start_slot, int bar_stock, int chase_odds,
                                    int flee_odds, int bar_life, int door, int player_col, int player_row,
                                    int player_dir) {
    level.tag = static_cast<int16_t>(tag);
    level.outline = static_cast<int16_t>(outline);
    level.start_slot = static_cast<int16_t>(start_slot);
    level.bar_stock = static_cast<int16_t>(bar_stock);
    level.chase_odds = static_cast<int16_t>(chase_odds);
    level.flee_odds = static_cast<int16_t>(flee_odds);
    level.bar_life = static_cast<int16_t>(bar_life);
    level.door = static_cast<int16_t>(door);
    level.player_col = static_cast<int16_t>(player_col);
    level.player_row = static_cast<int16_t>(player_row);
    level.player_dir = static_cast<uint8_t>(player_dir);
}

EMSCRIPTEN_KEEPALIVE void ed_tile(const char* name) { level.tile = name; }

// kind 0 a chaser, 1 a prey
EMSCRIPTEN_KEEPALIVE void ed_monster(int kind, const char* sprite, int col, int row, int dir) {
    LevelMonster m;
    m.sprite = sprite;
    m.col = static_cast<int16_t>(col);
    m.row = static_cast<int16_t>(row);
    m.dir = static_cast<uint8_t>(dir);
    (kind == 0 ? level.chasers : level.prey).push_back(m);
}

// The checker's failures for the level as the game would load it as level
// file `number`: JSON [[col, row, text], ...].
EMSCRIPTEN_KEEPALIVE const char* ed_check(int number) {
    std::vector<LevelProblem> problems;
    check_level_bytes(write_level_bin(level), "nivel" + std::to_string(number) + ".bin", DATA_DIR, problems);
    out_text = "[";
    for (size_t i = 0; i < problems.size(); i++)
        out_text += (i ? "," : "") + std::string("[") + std::to_string(problems[i].col) + "," +
                    std::to_string(problems[i].row) + "," + json_string(problems[i].text) + "]";
    out_text += "]";
    return out_text.c_str();
}

// The level file, with the tag of level file `number` when it is 1 .. 5
// (0 keeps the level's own): its bytes stay until the next call.
EMSCRIPTEN_KEEPALIVE const char* ed_bin(int number) {
    LevelData l = level;
    if (number >= 1 && number <= 5) l.tag = static_cast<int16_t>(number * LEVEL_TAG_FACTOR);
    out_bytes = write_level_bin(l);
    return out_bytes.data();
}
EMSCRIPTEN_KEEPALIVE int ed_bin_size() { return static_cast<int>(out_bytes.size()); }

// The canonical text source, or "" when the grid cannot be written as one.
EMSCRIPTEN_KEEPALIVE const char* ed_source() {
    std::string error;
    if (!write_level_source(level, out_text, error)) out_text.clear();
    return out_text.c_str();
}

// The board as the game draws it at the start of the level (walls with the
// tile and outline, dots, slots, bars, the door), without the actors:
// cols*7 x rows*7 RGBA pixels.
EMSCRIPTEN_KEEPALIVE const uint8_t* ed_render() {
    open_screen();
    std::vector<uint8_t*> rows(static_cast<size_t>(level.rows));
    for (int r = 0; r < level.rows; r++) rows[static_cast<size_t>(r)] = level.grid.data() + static_cast<size_t>(r) * level.cols;
    maze_cols = level.cols;
    maze_rows = level.rows;
    maze = rows.data();
    maze_start = rows.data();
    wall_tile = tile_image(level.tile);
    wall_outline_color = level.outline;
    has_door = level.door;
    draw_board();
    maze = maze_start = nullptr;
    wall_tile = nullptr;
    int w = level.cols * CELL_PX, h = level.rows * CELL_PX;
    take_rgba(0, 0, w < GFX_W ? w : GFX_W, h < GFX_H ? h : GFX_H);
    return rgba.data();
}

// Picture `k` (0 .. 7) of a shipped sprite set as 35x35 RGBA, black as
// transparent; nullptr for a set that is not shipped.
EMSCRIPTEN_KEEPALIVE const uint8_t* ed_sprite(const char* name, int k) {
    unsigned char** images = sprite_images(name);
    if (!images || k < 0 || k > 7) return nullptr;
    open_screen();
    putimage(0, 0, images[k], COPY_PUT);
    take_rgba(0, 0, SPRITE_PX, SPRITE_PX);
    const uint8_t* px = gfx_pixels();
    for (int y = 0; y < SPRITE_PX; y++)
        for (int x = 0; x < SPRITE_PX; x++)
            if (px[y * GFX_W + x] == BLACK) rgba[static_cast<size_t>(y * SPRITE_PX + x) * 4 + 3] = 0;
    return rgba.data();
}

}  // extern "C"
