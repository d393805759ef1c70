// The state the whole game shares while a level is played: geometry, the
// cell grid, the actors, pop-ups, bar timers, counters and level parameters.
// Plain globals; the subsystems named beside each item read and write them.
#pragma once
#include <cstdint>

// ---- Directions: the scan codes of the arrow keys (also H, P, K, M) ----
enum : int16_t { DIR_UP = 72, DIR_DOWN = 80, DIR_LEFT = 75, DIR_RIGHT = 77 };
extern const char dir_letters[5];   // "HPKM": direction index -> code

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
};

// A pop-up's text buffer holds at most five characters and the NUL.
enum { POPUP_TEXT_BYTES = 6 };

struct PopupSlot {
    int16_t x, y;
    uint8_t active;
    int16_t age;
    char* text;                 // POPUP_TEXT_BYTES buffer, allocated once at start-up
};

struct BarTimer {
    int16_t col, row;           // the cell holding the bar's code
    uint8_t active;
    uint8_t vertical;           // 1 vertical, 0 horizontal
    int16_t age;                // frames since the drop
};

// ---- Screen (set at start-up) ----
extern int16_t max_x, max_y;

// ---- Grid ----
extern int16_t maze_cols, maze_rows;
extern uint8_t** maze;          // current grid: maze[row][col]
extern uint8_t** maze_start;    // the grid as loaded

// ---- Actors ----
extern Actor player;
extern Actor chasers[MAX_MONSTERS];
extern Actor prey[MAX_MONSTERS];
extern int16_t n_chasers, n_prey;

// ---- Pop-ups and bar timers ----
enum { N_POPUPS = 10, N_BAR_TIMERS = 10 };
extern PopupSlot popups[N_POPUPS];
extern BarTimer bar_timers[N_BAR_TIMERS];

// ---- Counters ----
extern int32_t score;
extern int16_t lives;
extern int16_t dots_total, dots_eaten;
extern int16_t ate_dot;
extern int16_t bar_stock, bars_out;
extern int16_t trap_bonus;
extern int16_t slot_col, slot_row, slot_horizontal;
// Where Space drops a bar: kept in the player's trap_col/trap_row.
inline int16_t& drop_col() { return player.trap_col; }
inline int16_t& drop_row() { return player.trap_row; }
extern uint8_t exit_open[4];    // up, down, left, right (written by count_exits)

// ---- Level parameters ----
extern int16_t chase_odds, flee_odds, bar_life, has_door, wall_outline_color;
extern int16_t start_slot_horizontal;

// ---- Door (door_col and door_row are -1 while the level has drawn none) ----
extern int16_t door_col, door_row, door_horizontal;

// ---- Images ----
extern unsigned char* wall_tile;
extern unsigned char* panel_image;
extern unsigned char* gameover_image;

// ---- High-score table: SCORE_COUNT stored records, best first (scores/) ----
enum { SCORE_COUNT = 10 };
extern uint8_t** scores;

// ---- Levels and lives ----
extern int16_t file_number;     // level file to load next, 1 .. 5
extern int16_t level_number;    // level counter shown on the panel
extern int32_t frames_played;   // frames of play since world_reset (state/observer.h)

// Safe read of a grid cell: a cell outside the grid holds nothing (0).
static inline uint8_t maze_at(int col, int row) {
    if (col < 0 || row < 0 || col >= maze_cols || row >= maze_rows || !maze) return 0;
    return maze[row][col];
}
