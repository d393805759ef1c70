// The bot's way through the maze: a cheapest-path search over the player's
// centre cells toward the nearest cell whose step eats a dot (or reaches a
// prey), where the cells near a chaser cost dear; and the choice to drop a
// bar when a chaser follows through the slot the player passed last.
//
// Moves are tested with the game's own player_can_move, so the bot never
// believes in a way the game would not allow; its answers are kept until a
// bar stands or falls.
#include "bot.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <queue>

#include "play/play.h"
#include "state/world.h"

namespace {

const int16_t dir_codes[4] = {DIR_UP, DIR_DOWN, DIR_LEFT, DIR_RIGHT};

enum { DANGER_DEPTH = 14, FAR = 1 << 20 };

int cols = 0, rows = 0;
std::vector<int> cost;            // cheapest cost found so far
std::vector<int> first;           // direction index of the first step on that path
std::vector<uint32_t> stamp;      // search generation that wrote cost/first
std::vector<int> danger;          // steps from the nearest chaser that can reach the cell
std::vector<uint32_t> danger_stamp;
uint32_t generation = 0;
// The game's answer for each centre cell and direction (-1: not asked yet),
// kept while the codes that can block the player stay as they were: walls,
// doors and standing bars (only bars come and go during play).
std::vector<int8_t> can_move;
std::vector<uint8_t> blocking;    // those codes as the answers were got, 0 elsewhere
std::vector<uint8_t> grid_seen;   // the grid's bytes when they were last looked at
long last_drop_frame = -1000;
int last_drop_col = -1, last_drop_row = -1;

int idx(int c, int r) { return r * cols + c; }

void ensure_size() {
    if (cols == maze_cols && rows == maze_rows && !cost.empty()) return;
    cols = maze_cols;
    rows = maze_rows;
    size_t n = static_cast<size_t>(cols) * rows;
    cost.assign(n, 0);
    first.assign(n, -1);
    stamp.assign(n, 0);
    danger.assign(n, FAR);
    danger_stamp.assign(n, 0);
    generation = 0;
    can_move.assign(n * 4, -1);
    blocking.assign(n, 0);
    grid_seen.assign(n, 0);
}

uint8_t blocking_code(uint8_t code) {
    return code == CELL_WALL || code == CELL_HDOOR || code == CELL_VDOOR || code == CELL_HBAR || code == CELL_VBAR
               ? code
               : 0;
}

// Forgets the kept answers when a bar has been dropped or has fallen since.
// Only the rows whose bytes changed (mostly by an eaten dot) are looked at.
void refresh_moves() {
    bool same = true;
    for (int r = 0; r < rows; r++) {
        uint8_t* seen = &grid_seen[static_cast<size_t>(r) * cols];
        if (std::memcmp(seen, maze[r], static_cast<size_t>(cols)) == 0) continue;
        std::memcpy(seen, maze[r], static_cast<size_t>(cols));
        for (int c = 0; c < cols; c++) {
            uint8_t b = blocking_code(seen[c]);
            if (b != blocking[static_cast<size_t>(idx(c, r))]) {
                blocking[static_cast<size_t>(idx(c, r))] = b;
                same = false;
            }
        }
    }
    if (!same) std::fill(can_move.begin(), can_move.end(), -1);
}

// Where one step from centre (c, r) leads, wrap-around included (as the
// game's steps do it).
void step_from(int c, int r, int d, int& nc, int& nr) {
    nc = c;
    nr = r;
    switch (d) {
    case 0: nr = r == 2 ? rows - 3 : r - 1; break;
    case 1: nr = r + 3 == rows ? 2 : r + 1; break;
    case 2: nc = c == 2 ? cols - 3 : c - 1; break;
    default: nc = c + 3 == cols ? 2 : c + 1; break;
    }
}

// The game's movement test for a player standing at (c, r). The player's
// position is put back before returning.
struct MoveTester {
    int16_t saved_col, saved_row;
    MoveTester() : saved_col(player.col), saved_row(player.row) {}
    ~MoveTester() {
        player.col = saved_col;
        player.row = saved_row;
    }
    bool can(int c, int r, int d) {
        int8_t& known = can_move[static_cast<size_t>(idx(c, r)) * 4 + static_cast<size_t>(d)];
        if (known < 0) {
            player.col = static_cast<int16_t>(c);
            player.row = static_cast<int16_t>(r);
            known = player_can_move(dir_codes[d]) != 0;
        }
        return known != 0;
    }
};

int manhattan(int c1, int r1, int c2, int r2) { return std::abs(c1 - c2) + std::abs(r1 - r2); }

bool eats_here(int c, int r) {
    return (maze_at(c, r) & 1) || (maze_at(c, r - 2) & 1) || (maze_at(c, r + 2) & 1) || (maze_at(c - 2, r) & 1) ||
           (maze_at(c + 2, r) & 1);
}

// Steps from each cell to the nearest chaser that can come for the player
// soon, over the same ways the player may take (a held chaser counts from
// the frame its bar falls).
void spread_danger(MoveTester& mt, uint32_t gen) {
    std::deque<int> queue;
    for (int i = 0; i < n_chasers; i++) {
        const Actor& ch = chasers[i];
        int start = 0;
        if (ch.trap_state == TRAP_HBAR || ch.trap_state == TRAP_VBAR) start = bar_life - ch.trap_count;
        if (start < 0) start = 0;
        if (start > DANGER_DEPTH) continue;
        if (ch.col < 2 || ch.row < 2 || ch.col > cols - 3 || ch.row > rows - 3) continue;
        int k = idx(ch.col, ch.row);
        if (danger_stamp[k] == gen && danger[k] <= start) continue;
        danger_stamp[k] = gen;
        danger[k] = start;
        queue.push_back(k);
    }
    while (!queue.empty()) {
        int k = queue.front();
        queue.pop_front();
        int c = k % cols, r = k / cols, d0 = danger[k];
        if (d0 >= DANGER_DEPTH) continue;
        for (int d = 0; d < 4; d++) {
            if (!mt.can(c, r, d)) continue;
            int nc, nr;
            step_from(c, r, d, nc, nr);
            int nk = idx(nc, nr);
            if (danger_stamp[nk] == gen && danger[nk] <= d0 + 1) continue;
            danger_stamp[nk] = gen;
            danger[nk] = d0 + 1;
            queue.push_back(nk);
        }
    }
}

int danger_at(int k, uint32_t gen) { return danger_stamp[k] == gen ? danger[k] : FAR; }

// What a cell costs to enter: 1, and much more close to a chaser (a free
// chaser catches the player three cells away after its move).
int penalty(int c, int r, int k, uint32_t gen) {
    int p = 0;
    int d = danger_at(k, gen);
    if (d <= 3) p += 5000;
    else if (d <= 5) p += 800;
    else if (d <= 7) p += 120;
    else if (d <= 10) p += 20;
    // A held chaser still catches the player that touches it.
    for (int i = 0; i < n_chasers; i++)
        if (manhattan(c, r, chasers[i].col, chasers[i].row) <= 2) p += 5000;
    return p;
}

bool prey_near(int c, int r) {
    for (int i = 0; i < n_prey; i++)
        if (prey[i].trap_state != TRAP_GONE && manhattan(c, r, prey[i].col, prey[i].row) <= 2) return true;
    return false;
}

}  // namespace

void brain_reset_level() {
    cols = rows = 0;
    cost.clear();
    last_drop_frame = -1000;
    last_drop_col = last_drop_row = -1;
}

BotMove brain_decide(long frame) {
    BotMove move{0, false};
    if (!maze) return move;
    ensure_size();
    refresh_moves();
    int pc = player.col, pr = player.row;
    if (pc < 2 || pr < 2 || pc > cols - 3 || pr > rows - 3) return move;

    MoveTester mt;
    uint32_t gen = ++generation;
    if (gen == 0) {  // the stamps wrapped: start them afresh
        std::fill(stamp.begin(), stamp.end(), 0);
        std::fill(danger_stamp.begin(), danger_stamp.end(), 0);
        gen = generation = 1;
    }
    spread_danger(mt, gen);

    // Cheapest path to the nearest cell whose step eats or reaches a prey.
    typedef std::pair<int, int> Entry;   // (cost, cell)
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    int start = idx(pc, pr);
    stamp[start] = gen;
    cost[start] = 0;
    first[start] = -1;
    open.push({0, start});
    int goal = -1;
    int best_escape = -1, best_escape_danger = -1;
    while (!open.empty()) {
        auto [cst, k] = open.top();
        open.pop();
        if (stamp[k] != gen || cst != cost[k]) continue;
        int c = k % cols, r = k / cols;
        if (k != start && (eats_here(c, r) || prey_near(c, r))) {
            goal = k;
            break;
        }
        if (k != start) {
            int d = danger_at(k, gen);
            if (d > best_escape_danger) {
                best_escape_danger = d;
                best_escape = k;
            }
        }
        for (int d = 0; d < 4; d++) {
            if (!mt.can(c, r, d)) continue;
            int nc, nr;
            step_from(c, r, d, nc, nr);
            int nk = idx(nc, nr);
            int ncost = cst + 1 + penalty(nc, nr, nk, gen);
            if (stamp[nk] == gen && cost[nk] <= ncost) continue;
            stamp[nk] = gen;
            cost[nk] = ncost;
            first[nk] = k == start ? d : first[k];
            open.push({ncost, nk});
        }
    }
    int target = goal >= 0 ? goal : best_escape;
    if (target >= 0 && first[target] >= 0) move.dir = dir_codes[first[target]];

    // A bar behind the player when a chaser comes through the slot after it.
    if (drop_col() != 0 && bars_out < bar_stock) {
        uint8_t code = maze_at(drop_col(), drop_row());
        bool standing = code == CELL_HBAR || code == CELL_VBAR;
        bool recent = drop_col() == last_drop_col && drop_row() == last_drop_row && frame - last_drop_frame < 40;
        if (!standing && !recent) {
            for (int i = 0; i < n_chasers; i++) {
                const Actor& ch = chasers[i];
                if (ch.trap_state != TRAP_FREE) continue;
                int to_slot = manhattan(ch.col, ch.row, drop_col(), drop_row());
                int to_player = manhattan(ch.col, ch.row, pc, pr);
                if (to_slot <= 6 && to_player >= 4 && to_player <= 14) {
                    move.drop = true;
                    last_drop_frame = frame;
                    last_drop_col = drop_col();
                    last_drop_row = drop_row();
                    break;
                }
            }
        }
    }
    return move;
}
