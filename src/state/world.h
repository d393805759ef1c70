// The state the whole game shares: geometry, the cell grid, the actors,
// pop-ups, bar timers, counters, level parameters, pictures, the score table
// and the switches, as one record (`World`) under the game's own names.
#pragma once
#include <cstdint>

// ---- Directions: the scan codes of the arrow keys (also H, P, K, M) ----
enum : int16_t { DIR_UP = 72, DIR_DOWN = 80, DIR_LEFT = 75, DIR_RIGHT = 77 };
// The one direction table. A direction index runs 0 up, 1 down, 2 left,
// 3 right: index ^ 1 is the way back, index ^ 2 and ^ 3 the two sides.
extern const char dir_letters[5];   // "HPKM": direction index -> code
inline constexpr int8_t dir_dcol[4] = {0, 0, -1, 1};   // a step's column change, by index
inline constexpr int8_t dir_drow[4] = {-1, 1, 0, 0};   // and its row change
// The direction index of a code (its low byte): -1 for any other code.
constexpr int16_t dir_index(int16_t dir) {
    switch (dir & 0xFF) {
    case DIR_UP: return 0;
    case DIR_DOWN: return 1;
    case DIR_LEFT: return 2;
    case DIR_RIGHT: return 3;
    default: return -1;
    }
}

// ---- Geometry ----
enum { CELL_PX = 7, ACTOR_PX = 35, MAZE_MAX = 100, MAX_MONSTERS = 10 };

// ---- Cell codes ----
enum : uint8_t {
    CELL_EMPTY = 0, CELL_DOT = 1, CELL_VSLOT = 2, CELL_HSLOT = 4,
    CELL_VBAR = 6, CELL_HBAR = 8, CELL_WALL = 10, CELL_ACTOR = 12,
    CELL_ACTOR_DOT = 13, CELL_HDOOR = 14, CELL_VDOOR = 16
};

// ---- Trap states ----
enum : int16_t { TRAP_PEN = -1, TRAP_FREE = 0, TRAP_HBAR = 1, TRAP_VBAR = 2, TRAP_GONE = 3 };

// ---- Results of a life ----
enum : int16_t { PLAY_WON = 0, PLAY_DIED = 1, PLAY_ABANDONED = 2 };

struct Actor {
    unsigned char* images[8];   // sprite set: player/chasers 0-1 right, 2-3 down, 4-5 left, 6-7 up
    int16_t col, row;           // centre cell
    int16_t x, y;               // top-left pixel of the image: 7*col-14, 7*row-14
    int16_t dir;                // direction code in the low byte
    char sprite_file[13];       // NUL-terminated sprite-set file name
    int16_t start_col, start_row;
    uint8_t start_dir;
    int16_t trap_col, trap_row; // monsters: the holding bar's cell; player: drop_col/drop_row
    int16_t trap_state;
    int16_t trap_count;         // frames held by the current bar
    int16_t anim;               // chasers 0/1, prey 0..7
    bool operator==(const Actor&) const = default;
};

// A pop-up's text buffer holds at most five characters and the NUL.
enum { POPUP_TEXT_BYTES = 6 };

struct PopupSlot {
    int16_t x, y;
    uint8_t active;
    int16_t age;
    char* text;                 // POPUP_TEXT_BYTES buffer, allocated once at start-up
    bool operator==(const PopupSlot&) const = default;
};

struct BarTimer {
    int16_t col, row;           // the cell holding the bar's code
    uint8_t active;
    uint8_t vertical;           // 1 vertical, 0 horizontal
    int16_t age;                // frames since the drop
    bool operator==(const BarTimer&) const = default;
};

// ---- The world record ----
// Everything the game keeps between two calls, in one record whose start
// values are written here once: the program starts with `World{}`, and
// world_reset (state.h) frees what the record owns and assigns a fresh one.
// The game reads and writes it through the names below, references into
// the one `world`, so game code reads as plain globals.

enum { N_POPUPS = 10, N_BAR_TIMERS = 10 };
// ---- High-score table: SCORE_COUNT stored records, best first (scores/) ----
enum { SCORE_COUNT = 10 };

// The actors of a level: what a snapshot of their places copies whole.
struct Cast {
    Actor player{};
    Actor chasers[MAX_MONSTERS]{};
    Actor prey[MAX_MONSTERS]{};
    int16_t n_chasers = 0, n_prey = 0;
    bool operator==(const Cast&) const = default;
};

// The counters a game shows and a snapshot keeps (the JSON dump, a
// replay's state, the tests' frames, the bot's report).
struct Tally {
    int32_t score = 0;
    int16_t lives = 0;
    int16_t level_number = 1;       // level counter shown on the panel
    int16_t file_number = 1;        // level file to load next, 1 .. 5
    int16_t dots_total = 0, dots_eaten = 0;
    int16_t ate_dot = 0;
    int16_t bar_stock = 0, bars_out = 0;
    int16_t trap_bonus = 0;
    int32_t frames_played = 0;      // frames of play since world_reset (state/observer.h)
    bool operator==(const Tally&) const = default;
};

struct World {
    // Screen (set at start-up)
    int16_t max_x = 639, max_y = 479;
    // Switches (both on at the start of every run, never saved; state.h)
    int16_t sound_on = 1, vsync_on = 1, script_font = 0;
    // Grid: maze[row][col], the current grid and the grid as loaded
    int16_t maze_cols = 0, maze_rows = 0;
    uint8_t** maze = nullptr;
    uint8_t** maze_start = nullptr;
    // Actors
    Cast cast{};
    // Pop-ups and bar timers
    PopupSlot popups[N_POPUPS]{};
    BarTimer bar_timers[N_BAR_TIMERS]{};
    // Counters
    Tally tally{};
    int16_t slot_col = 0, slot_row = 0, slot_horizontal = 0;
    uint8_t exit_open[4] = {0, 0, 0, 0};   // up, down, left, right (written by count_exits)
    // Level parameters
    int16_t chase_odds = 1, flee_odds = 1, bar_life = 0, has_door = 0, wall_outline_color = 0;
    int16_t start_slot_horizontal = 0;
    // Door: door_col and door_row are -1 while the level has drawn none
    int16_t door_col = -1, door_row = -1, door_horizontal = 0;
    // Images
    unsigned char* wall_tile = nullptr;
    unsigned char* panel_image = nullptr;
    unsigned char* gameover_image = nullptr;
    // High-score table (SCORE_COUNT records)
    uint8_t** scores = nullptr;

    bool operator==(const World&) const = default;
};

extern World world;

// ---- Screen (set at start-up) ----
inline int16_t& max_x = world.max_x;
inline int16_t& max_y = world.max_y;

// ---- Grid ----
inline int16_t& maze_cols = world.maze_cols;
inline int16_t& maze_rows = world.maze_rows;
inline uint8_t**& maze = world.maze;              // current grid: maze[row][col]
inline uint8_t**& maze_start = world.maze_start;  // the grid as loaded

// ---- Actors ----
inline Actor& player = world.cast.player;
inline Actor (&chasers)[MAX_MONSTERS] = world.cast.chasers;
inline Actor (&prey)[MAX_MONSTERS] = world.cast.prey;
inline int16_t& n_chasers = world.cast.n_chasers;
inline int16_t& n_prey = world.cast.n_prey;

// ---- Pop-ups and bar timers ----
inline PopupSlot (&popups)[N_POPUPS] = world.popups;
inline BarTimer (&bar_timers)[N_BAR_TIMERS] = world.bar_timers;

// ---- Counters ----
inline int32_t& score = world.tally.score;
inline int16_t& lives = world.tally.lives;
inline int16_t& dots_total = world.tally.dots_total;
inline int16_t& dots_eaten = world.tally.dots_eaten;
inline int16_t& ate_dot = world.tally.ate_dot;
inline int16_t& bar_stock = world.tally.bar_stock;
inline int16_t& bars_out = world.tally.bars_out;
inline int16_t& trap_bonus = world.tally.trap_bonus;
inline int16_t& slot_col = world.slot_col;
inline int16_t& slot_row = world.slot_row;
inline int16_t& slot_horizontal = world.slot_horizontal;
// Where Space drops a bar: kept in the player's trap_col/trap_row.
inline int16_t& drop_col() { return player.trap_col; }
inline int16_t& drop_row() { return player.trap_row; }
inline uint8_t (&exit_open)[4] = world.exit_open;

// ---- Level parameters ----
inline int16_t& chase_odds = world.chase_odds;
inline int16_t& flee_odds = world.flee_odds;
inline int16_t& bar_life = world.bar_life;
inline int16_t& has_door = world.has_door;
inline int16_t& wall_outline_color = world.wall_outline_color;
inline int16_t& start_slot_horizontal = world.start_slot_horizontal;

// ---- Door ----
inline int16_t& door_col = world.door_col;
inline int16_t& door_row = world.door_row;
inline int16_t& door_horizontal = world.door_horizontal;

// ---- Images ----
inline unsigned char*& wall_tile = world.wall_tile;
inline unsigned char*& panel_image = world.panel_image;
inline unsigned char*& gameover_image = world.gameover_image;

// ---- High-score table ----
inline uint8_t**& scores = world.scores;

// ---- Levels and lives ----
inline int16_t& file_number = world.tally.file_number;
inline int16_t& level_number = world.tally.level_number;
inline int32_t& frames_played = world.tally.frames_played;

// Safe read of a grid cell: a cell outside the grid holds nothing (0).
static inline uint8_t maze_at(int col, int row) {
    if (col < 0 || row < 0 || col >= maze_cols || row >= maze_rows || !maze) return 0;
    return maze[row][col];
}
