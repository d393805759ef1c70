// What chasers and prey share: the exits open around a monster, the
// way-choice table and its coin, the bars that lie across a block, the hold
// of a monster by a bar (its pay, its count, its end), the knock-down of a
// bar by a step, and the points pop-up of a hold or a capture.
#include "actors/actors.h"

#include "platform/dos.h"
#include "platform/graphics.h"
#include "board/board.h"
#include "state/state.h"
#include "sound/sfx.h"

namespace {

// A cell a monster may move into: empty or a dot.
inline bool cell_free(uint8_t code) { return code == CELL_EMPTY || code == CELL_DOT; }

// A cell of a test line: free, or the mover's own centre (own_col, own_row),
// which never stands in its own way.
struct Own { int16_t col, row; };
const Own NOBODY = {-1, -1};

inline uint8_t code_for(int16_t c, int16_t r, Own own) {
    return (c == own.col && r == own.row) ? static_cast<uint8_t>(CELL_EMPTY) : maze[r][c];
}

// The line of five cells beyond the block: the corner cell may also hold the
// slot code of an empty slot lying exactly across the way.
bool line_open_h(int16_t col, int16_t row, Own own = NOBODY) {
    uint8_t corner = code_for(static_cast<int16_t>(col - 2), row, own);
    if (!cell_free(corner) && corner != CELL_HSLOT) return false;
    for (int16_t c = col - 1; c <= col + 2; ++c)
        if (!cell_free(code_for(c, row, own))) return false;
    return true;
}

bool line_open_v(int16_t col, int16_t row, Own own = NOBODY) {
    uint8_t corner = code_for(col, static_cast<int16_t>(row - 2), own);
    if (!cell_free(corner) && corner != CELL_VSLOT) return false;
    for (int16_t r = row - 1; r <= row + 2; ++r)
        if (!cell_free(code_for(col, r, own))) return false;
    return true;
}

int16_t manhattan_to_player(int16_t col, int16_t row) {
    int16_t dc = static_cast<int16_t>(col - player.col);
    int16_t dr = static_cast<int16_t>(row - player.row);
    return static_cast<int16_t>((dc < 0 ? -dc : dc) + (dr < 0 ? -dr : dr));
}

}  // namespace

// Distance from the player to the cell one step from (col, row) toward dir,
// without wrap-around. Shared with the prey's fleeing.
int16_t distance_after_step(int16_t col, int16_t row, int16_t dir) {
    const int16_t d = dir_index(dir);
    if (d >= 0) {
        col = static_cast<int16_t>(col + dir_dcol[d]);
        row = static_cast<int16_t>(row + dir_drow[d]);
    }
    return manhattan_to_player(col, row);
}

namespace {

// The block a step at the edge wraps to, centred on (col, row) on the other
// side: every line of it must pass the test of an ordinary exit line, since
// the monster shows there whole. The mover's own centre does not count
// against it, for a grid so small that the two blocks overlap.
bool far_block_open(int16_t col, int16_t row, bool vertical_step, Own own) {
    for (int16_t k = -2; k <= 2; ++k) {
        bool open = vertical_step ? line_open_h(col, static_cast<int16_t>(row + k), own)
                                  : line_open_v(static_cast<int16_t>(col + k), row, own);
        if (!open) return false;
    }
    return true;
}

}  // namespace

// Fills exit_open for the block centred on (col, row). At an edge the step
// wraps, and the exit is open when the block on the other side is free. A
// block that has left the grid is an event that cannot happen in a sound
// level, and ends the program before any cell outside the grid is read.
int16_t count_exits(int16_t col, int16_t row) {
    if (!maze || row < 2 || col < 2 || row + 3 > maze_rows || col + 3 > maze_cols)
        fatal_error(messages[MSG_IMPOSSIBLE_MOVE]);
    const int16_t last_row = static_cast<int16_t>(maze_rows - 3), last_col = static_cast<int16_t>(maze_cols - 3);
    const Own own = {col, row};
    exit_open[0] = (row == 2) ? far_block_open(col, last_row, true, own)
                              : line_open_h(col, static_cast<int16_t>(row - 3));
    exit_open[1] = (row == last_row) ? far_block_open(col, 2, true, own)
                                     : line_open_h(col, static_cast<int16_t>(row + 3));
    exit_open[2] = (col == 2) ? far_block_open(last_col, row, false, own)
                              : line_open_v(static_cast<int16_t>(col - 3), row);
    exit_open[3] = (col == last_col) ? far_block_open(2, row, false, own)
                                     : line_open_v(static_cast<int16_t>(col + 3), row);
    return static_cast<int16_t>(exit_open[0] + exit_open[1] + exit_open[2] + exit_open[3]);
}

int16_t coin_choice(int16_t a, int16_t b) {
    int r = dos_rand();
    return (r % 32000 >= 16001) ? a : b;
}

int16_t choose_way(const Actor* m, int16_t n, WayChoiceFn choose, int16_t in_pen) {
    const int16_t col = m->col, row = m->row;
    const uint8_t* open = exit_open;
    auto code = [](int idx) { return static_cast<int16_t>(dir_letters[idx]); };
    auto pick = [&](int16_t a, int16_t b) { return in_pen ? coin_choice(a, b) : choose(col, row, a, b); };

    int16_t f = dir_index(m->dir);
    if (f < 0) {
        // A start direction that names no way: take the first open exit, or
        // keep the byte while none is open.
        for (int idx = 0; idx < 4; ++idx)
            if (open[idx]) return code(idx);
        return m->dir;
    }
    const int r = f ^ 1, s1 = f ^ 2, s2 = f ^ 3;
    const int16_t F = code(f), S1 = code(s1), S2 = code(s2);

    if (n == 1) {
        for (int idx = 0; idx < 4; ++idx)
            if (open[idx]) return code(idx);
        return m->dir;
    }
    if (n == 2) {
        if (open[f] && open[r]) return F;
        if (open[f]) return choose(col, row, F, open[s1] ? S1 : S2);
        if (!open[r]) {
            // Both sides open: in the order up, down, left, right.
            return (f < 2) ? pick(code(2), code(3)) : pick(code(0), code(1));
        }
        return open[s1] ? S1 : S2;
    }
    if (n == 3) {
        if (open[f] && open[r]) return pick(open[s1] ? S1 : S2, F);
        if (open[f]) {
            int16_t inner = pick(S2, F);
            return pick(S1, inner);
        }
        return pick(S1, S2);
    }
    // Four exits, or none at all (the direction is chosen but not taken).
    int16_t inner = pick(F, S2);
    return pick(S1, inner);
}

int16_t touches_bar(int16_t col, int16_t row) {
    for (int16_t r = row - 2; r <= row + 2; ++r)
        if (maze_at(col + 2, r) == CELL_HBAR) return 1;
    for (int16_t c = col - 2; c <= col + 2; ++c)
        if (maze_at(c, row + 2) == CELL_VBAR) return 1;
    return 0;
}

// The first bar code found by touches_bar; 0 when there is none.
int16_t find_bar_across(int16_t col, int16_t row, int16_t* bar_col, int16_t* bar_row) {
    for (int16_t r = row - 2; r <= row + 2; ++r)
        if (maze_at(col + 2, r) == CELL_HBAR) {
            *bar_col = static_cast<int16_t>(col + 2);
            *bar_row = r;
            return TRAP_HBAR;
        }
    for (int16_t c = col - 2; c <= col + 2; ++c)
        if (maze_at(c, row + 2) == CELL_VBAR) {
            *bar_col = c;
            *bar_row = static_cast<int16_t>(row + 2);
            return TRAP_VBAR;
        }
    return 0;
}

void release_bar(int16_t col, int16_t row) {
    int16_t bc, br;
    if (find_bar_across(col, row, &bc, &br)) maze[br][bc] = CELL_EMPTY;
}

void draw_held_bar(const Actor* m, int16_t style) {
    draw_bar(m->trap_col, m->trap_row, m->trap_state == TRAP_VBAR ? 1 : 0, style);
}

// The last frame of a hold is over: the bar goes, its slot shows empty, it is
// back in the player's stock and the monster's share leaves the bonus.
void end_hold(Actor* m, int16_t share) {
    if (m->trap_state != TRAP_HBAR && m->trap_state != TRAP_VBAR) {
        // A bar life of 0 ends the hold before it began: no share was added,
        // and the trap cell is the bar found across the block.
        int16_t kind = find_bar_across(m->col, m->row, &m->trap_col, &m->trap_row);
        m->trap_state = kind ? kind : static_cast<int16_t>(TRAP_HBAR);
        share = 0;
    }
    // The bar that goes is the monster's own, at its trap cells: a second bar
    // dropped across it while it was held stays. (A hold whose own bar has
    // gone was let go by drop_lost_hold before it could end here.)
    // A captured prey may have handed this bar to a timer; the bar goes now,
    // so bar_fall stops that timer before it takes the bar away (and out of
    // bars_out) a second time.
    bar_fall(m->trap_col, m->trap_row, m->trap_state == TRAP_VBAR ? 1 : 0);
    m->trap_state = TRAP_FREE;
    trap_bonus = static_cast<int16_t>(trap_bonus - share);
}

// A held monster whose own bar has gone without its hold ending (another
// monster held by the same bar was let go first, or a passing actor knocked
// it down) is free again and takes its share out of the bonus. A second bar
// that still lies across it then holds it afresh.
void drop_lost_hold(Actor* m, int16_t share) {
    if (m->trap_state != TRAP_HBAR && m->trap_state != TRAP_VBAR) return;
    const uint8_t own = (m->trap_state == TRAP_VBAR) ? CELL_VBAR : CELL_HBAR;
    if (maze_at(m->trap_col, m->trap_row) == own) return;
    m->trap_state = TRAP_FREE;
    m->trap_count = 0;
    trap_bonus = static_cast<int16_t>(trap_bonus - share);
}

// The first frame of a hold pays 100 points per unit of the bonus and shows
// them where the monster stands.
void pay_hold(const Actor* m, int16_t share) {
    trap_bonus = static_cast<int16_t>(trap_bonus + share);
    int32_t points = 100 * static_cast<int32_t>(trap_bonus);
    score += points;
    show_points(m, points);
    show_score(score);
}

// Counts a held frame (a bar lies across the block). The first one takes the
// bar's kind and code cell from the bar found across the block. In play that
// is the bar just dropped at the drop cell across the monster's way; a bar
// dropped along its way at a crossing, or a level's own bar, is then still
// drawn, and its slot emptied, where it really is.
void count_hold(Actor* m) {
    m->trap_count = static_cast<int16_t>(m->trap_count + 1);
    if (m->trap_state == TRAP_FREE) {
        int16_t kind = find_bar_across(m->col, m->row, &m->trap_col, &m->trap_row);
        if (kind) m->trap_state = kind;
    }
}

int16_t held_bar_style(const Actor* m) {
    return (bar_life - m->trap_count <= 20) ? BAR_EXPIRING : BAR_STANDING;
}

// A bar knocked down by a step falls as its timer would let it fall, with a
// chomp; its timer, if it had one, stops with it.
void knock_down_standing_bar(int16_t col, int16_t row, uint8_t vertical) {
    bar_fall(col, row, vertical);
    sfx_chomp();
}

void show_points(const Actor* m, int32_t points) {
    int16_t k = alloc_popup();
    popups[k].active = 1;
    popups[k].age = 0;
    popups[k].x = m->x;
    popups[k].y = m->y;
    popup_text(popups[k].text, points);
}
