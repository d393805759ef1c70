// One life of a level: the frame loop, the keyboard pass and the player's
// movement rules (which way it may go, which dots a step eats).
#include "play/play.h"
#include "actors/actors.h"
#include "state/state.h"
#include "state/observer.h"
#include "ui/ui.h"
#include "platform/conio.h"
#include "platform/dos.h"
#include "platform/graphics.h"

enum : int16_t { KEY_SPACE = 32, KEY_ESC = 27, KEY_SOUND = 83, KEY_RETRACE = 82, KEY_PAUSE = 87 };

int16_t is_arrow_key(int16_t code) {
    int16_t low = static_cast<int16_t>(code & 0xFF);
    return low == DIR_UP || low == DIR_LEFT || low == DIR_RIGHT || low == DIR_DOWN;
}

namespace {

// The player's test of one line of cells across its way: a line of a
// vertical move (`vertical`) is the row t of cells c - 2 .. c + 2, blocked by
// a wall or a horizontal door in it, or by a horizontal bar's code in its
// cell c + 2; a line of a sideways move is the column t of cells r - 2 ..
// r + 2, blocked by a wall, a vertical door or a vertical bar's code in its
// cell r + 2.
bool line_blocks_player(bool vertical, int16_t t, int16_t c, int16_t r) {
    if (vertical) {
        if (maze_at(c + 2, t) == CELL_HBAR) return true;
        for (int16_t i = c - 2; i <= c + 2; i++) {
            uint8_t code = maze_at(i, t);
            if (code == CELL_WALL || code == CELL_HDOOR) return true;
        }
    } else {
        if (maze_at(t, r + 2) == CELL_VBAR) return true;
        for (int16_t i = r - 2; i <= r + 2; i++) {
            uint8_t code = maze_at(t, i);
            if (code == CELL_WALL || code == CELL_VDOOR) return true;
        }
    }
    return false;
}

// A step at the edge wraps the player whole to the other side: every line of
// the block it lands on, centred on (c, r) there, must let the player in.
bool far_block_blocks_player(bool vertical, int16_t c, int16_t r) {
    for (int16_t k = -2; k <= 2; k++) {
        if (vertical ? line_blocks_player(true, static_cast<int16_t>(r + k), c, r)
                     : line_blocks_player(false, static_cast<int16_t>(c + k), c, r))
            return true;
    }
    return false;
}

}  // namespace

// The player covers the 5x5 cells around its centre; a move is tested on the
// line of cells just beyond that block, clamped (not wrapped) to the grid.
// At the edge, where the step wraps, the block the player lands on at the
// other side must let it in as well.
int16_t player_can_move(int16_t dir) {
    const int16_t c = player.col, r = player.row;
    const int16_t last_col = static_cast<int16_t>(maze_cols - 3), last_row = static_cast<int16_t>(maze_rows - 3);
    int16_t t;
    bool blocked;
    switch (dir) {
    case DIR_UP:
        t = static_cast<int16_t>(r - 3 < 0 ? 0 : r - 3);
        blocked = line_blocks_player(true, t, c, r) || (r == 2 && far_block_blocks_player(true, c, last_row));
        break;
    case DIR_DOWN:
        t = static_cast<int16_t>(r + 3 > maze_rows - 1 ? maze_rows - 1 : r + 3);
        blocked = line_blocks_player(true, t, c, r) || (r == last_row && far_block_blocks_player(true, c, 2));
        break;
    case DIR_LEFT:
        t = static_cast<int16_t>(c - 3 < 0 ? 0 : c - 3);
        blocked = line_blocks_player(false, t, c, r) || (c == 2 && far_block_blocks_player(false, last_col, r));
        break;
    case DIR_RIGHT:
        t = static_cast<int16_t>(c + 3 > maze_cols - 1 ? maze_cols - 1 : c + 3);
        blocked = line_blocks_player(false, t, c, r) || (c == last_col && far_block_blocks_player(false, 2, r));
        break;
    default:
        return 0;
    }
    return blocked ? 0 : 1;
}

static void eat_cell(int16_t col, int16_t row) {
    if (!maze || col < 0 || row < 0 || col >= maze_cols || row >= maze_rows) return;
    if (maze[row][col] & 1) {
        maze[row][col]--;
        dots_eaten++;
        ate_dot = 1;
    }
}

// Eats the centre of the player's next position and the cells two away from
// it in the four directions; the position wraps as the step will.
void eat_dots_around(int16_t dcol, int16_t drow) {
    ate_dot = 0;
    int16_t c = player.col + dcol;
    if (c < 2) c = maze_cols - 3;
    if (c > maze_cols - 3) c = 2;
    int16_t r = player.row + drow;
    if (r < 2) r = maze_rows - 3;
    if (r > maze_rows - 3) r = 2;
    eat_cell(c, r - 2);
    eat_cell(c, r);
    eat_cell(c, r + 2);
    eat_cell(c - 2, r);
    eat_cell(c + 2, r);
}

static void move_player() {
    switch (player.dir) {
    case DIR_UP:
        eat_dots_around(0, -1);
        step_up(&player);
        break;
    case DIR_DOWN:
        eat_dots_around(0, 1);
        step_down(&player);
        break;
    case DIR_LEFT:
        eat_dots_around(-1, 0);
        step_left(&player);
        break;
    case DIR_RIGHT:
        eat_dots_around(1, 0);
        step_right(&player);
        break;
    default:
        return;
    }
    if (ate_dot) {
        score += 10;
        show_score(score);
    }
}

int16_t play_level() {
    // Starting a life.
    for (int16_t i = 0; i < bar_stock - bars_out; i++)
        draw_stock_bar(1, static_cast<int16_t>(bar_stock - i));
    place_actor(&player);
    slot_col = 0;
    slot_row = 0;
    drop_col() = 0;
    drop_row() = 0;
    slot_horizontal = start_slot_horizontal;
    place_chasers();
    place_prey();
    setfillstyle(SOLID_FILL, BLACK);
    int16_t wanted_dir = player.dir;
    int16_t drop_pending = 0;
    delay(1000);

    for (;;) {
        int32_t t0 = bios_clock();

        // Keyboard: a run of the same key counts as one press, and only the
        // last key read acts (an arrow or Space before it still counts).
        if (kbhit()) {
            int16_t k1 = read_key();
            if (k1 == KEY_SPACE) drop_pending = 1;
            int16_t k = k1;
            while (kbhit()) {
                k = read_key();
                if (k != k1) break;
            }
            if (is_arrow_key(k))
                wanted_dir = k;
            else if (is_arrow_key(k1))
                wanted_dir = k1;
            switch (k) {
            case KEY_SPACE:
                drop_pending = 1;
                break;
            case KEY_SOUND:
                sound_on = !sound_on;
                break;
            case KEY_RETRACE:
                vsync_on = !vsync_on;
                break;
            case KEY_PAUSE:
                pause_game();
                break;
            case KEY_ESC:
                if (ask_yes_no(messages[MSG_ABANDON]) == 'Y') return PLAY_ABANDONED;
                break;
            default:
                break;
            }
        }

        if (drop_pending) drop_pending = drop_bar();

        if (is_arrow_key(wanted_dir) && player_can_move(wanted_dir)) {
            player.dir = wanted_dir;
            move_player();
        } else if (player_can_move(player.dir)) {
            move_player();
        } else {
            draw_actor(&player, OR_PUT);
        }

        for (int16_t i = 0; i < n_chasers; i++)
            if (update_chaser(i)) return PLAY_DIED;
        repair_door();
        for (int16_t i = 0; i < n_prey; i++) update_prey(i);
        age_bar_timers();
        tick_popups();
        drop_col() = slot_col;
        drop_row() = slot_row;

        while (bios_clock() - t0 < 1) {
        }
        game_frame_ended();
        if (dots_eaten == dots_total) return PLAY_WON;
    }
}
